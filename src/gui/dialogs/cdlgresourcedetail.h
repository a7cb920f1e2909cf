// SPDX-License-Identifier: MIT
#pragma once
// "Resource Details" (template 320): one resource that a production needs. Shown
// modally by the production dialogs' "Add Resource". While the user types, the name
// and the ID are looked up among the plan materials to fill in the available amount;
// with a target production the ID is also checked against its ingredients at once.
// On "Add" the four entries are checked and handed back trimmed, as text.
#include "model/production.h"
#include "platform/template_dialog.h"

extern const platform::DialogTemplate kResourceDetailTemplate;

class CDLGResourceDetail : public platform::TemplateDialog {
    Q_OBJECT
public:
    explicit CDLGResourceDetail(QWidget* parent = nullptr);

    // Where names and IDs are looked up; none until the tree view binds the plan.
    const tarnwick::MaterialList* planMaterials = nullptr;
    // Whose ingredients the ID lookup warns about; set for one run by the caller.
    const tarnwick::Production* targetProduction = nullptr;

    // The entries of the last run: untrimmed after a lookup, trimmed after "Add".
    tarnwick::Text nameText;
    tarnwick::Text idText;
    tarnwick::Text requiredText;
    tarnwick::Text availableText;

protected:
    void OnInitDialog() override;
    void OnOK() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LookUpName();
    void LookUpId();
    void SetAvailableText(const tarnwick::Text& text);

    // Lookups skipped because the focus went to "Cancel"; they run if the user
    // leaves "Cancel" for another control of the dialog instead of pressing it.
    bool nameLookupPending_ = false;
    bool idLookupPending_ = false;
};
