// SPDX-License-Identifier: MIT
#pragma once
// "Materials" (template 330): every plan material with its ID, name, price and
// available amount. Price and available amount are edited in place; a new material is
// typed below the list and added; a material that no production needs can be removed.
// Each change is one undo step of the document.
#include "dialogs/entry_message.h"
#include "model/material.h"
#include "platform/template_dialog.h"

class CTarnwickDoc;
class QTreeWidgetItem;
struct PlanChange;

extern const platform::DialogTemplate kMaterialsTemplate;

class CDLGMaterials : public platform::TemplateDialog {
    Q_OBJECT
public:
    static constexpr int kMaterialList = 1040;
    static constexpr int kNameEdit = 1041;
    static constexpr int kIdEdit = 1042;
    static constexpr int kPriceEdit = 1043;
    static constexpr int kAvailableEdit = 1044;
    static constexpr int kAddMaterial = 1045;
    static constexpr int kRemoveMaterial = 1046;
    // Columns of the list.
    static constexpr int kIdColumn = 0;
    static constexpr int kNameColumn = 1;
    static constexpr int kPriceColumn = 2;
    static constexpr int kAvailableColumn = 3;

    explicit CDLGMaterials(CTarnwickDoc& document, QWidget* parent = nullptr);

    // Checks the entry of a price or available amount typed into a row and stores it;
    // false (and the row shows the stored value again) when it is refused.
    bool EditValue(QTreeWidgetItem* row, int column, const QString& text);

protected:
    void OnInitDialog() override;
    void OnCommand(int id) override;

private:
    void FillList();
    void AddMaterial();
    void RemoveMaterial();
    void OnPlanChanged(const PlanChange& change);
    QTreeWidgetItem* RowOf(const tarnwick::Text& id) const;
    void ShowValues(QTreeWidgetItem* row, const tarnwick::Material& material);

    CTarnwickDoc& document_;
    bool filling_ = false;
};
