// SPDX-License-Identifier: MIT
#include "dialogs/resource_list.h"

#include <QHeaderView>
#include <QTreeWidget>

#include "dialogs/cdlgresourcedetail.h"
#include "dialogs/entry_message.h"
#include "platform/text_edge.h"
#include "rules/entry_rules.h"
#include "text/number.h"

// Keeps a production's ingredients and the list that shows them in step. FileNewResource takes the
// entries of the resource dialog, refuses a duplicate ID and otherwise adds both a row and an
// ingredient; RemoveSelectedResource takes both away again, matching them by the ID in the row.
// The column order set here, name, ID, required, available, is relied on by the functions that
// write and read rows.
void SetUpResourceList(QTreeWidget& list) {
    list.setSelectionMode(QAbstractItemView::SingleSelection);
    list.setSelectionBehavior(QAbstractItemView::SelectRows);
    list.setRootIsDecorated(false);
    list.setColumnCount(4);
    list.setHeaderLabels({QStringLiteral("Resource Name"), QStringLiteral("Resource ID"), QStringLiteral("Required"),
                          QStringLiteral("Available")});
    const int widths[] = {160, 100, 100, 100};
    for (int column = 0; column < 4; ++column) {
        list.setColumnWidth(column, widths[column]);
        list.headerItem()->setTextAlignment(column, Qt::AlignLeft | Qt::AlignVCenter);
    }
}

void AppendResourceRow(QTreeWidget& list, const QString& name, const QString& id, const QString& required,
                       const QString& available) {
    // The list takes ownership of the new row.
    list.addTopLevelItem(new QTreeWidgetItem(QStringList{name, id, required, available}));
}

QTreeWidgetItem* SelectedResourceRow(const QTreeWidget& list) {
    const QList<QTreeWidgetItem*> selected = list.selectedItems();
    // Single selection allows one row at most, so the first is the only one.
    return selected.isEmpty() ? nullptr : selected.constFirst();
}

tarnwick::Text ResourceRowId(const QTreeWidgetItem& row) { return platform::ToText(row.text(1)); }

// Turns the two amounts from text into numbers without checking them, so the entries should have
// passed CDLGResourceDetail::OnOK. The result is a bare new object that the caller must hand on.
tarnwick::Material* NewIngredient(const tarnwick::Text& name, const tarnwick::Text& id, const tarnwick::Text& required,
                                  const tarnwick::Text& available) {
    auto* ingredient = new tarnwick::Material;
    ingredient->name = name;
    ingredient->id = id;
    ingredient->amountPerUnit = tarnwick::ToAmount(required);
    ingredient->available = tarnwick::ToAmount(available);
    return ingredient;
}

void FileNewResource(QTreeWidget* list, tarnwick::MaterialList& ingredients, const CDLGResourceDetail& details) {
    // Checked before either side is touched, so a refusal leaves the list and the ingredients as
    // they were.
    const tarnwick::Text duplicate = tarnwick::CheckNewResource(ingredients, details.idText);
    if (!duplicate.empty()) {
        ShowEntryMessage(duplicate);
        return;
    }
    // The list may be null, and then only the ingredients change. The row shows the entries as
    // text, while the ingredient holds numbers.
    if (list)
        AppendResourceRow(*list, platform::ToQString(details.nameText), platform::ToQString(details.idText),
                          platform::ToQString(details.requiredText), platform::ToQString(details.availableText));
    ingredients.Add(NewIngredient(details.nameText, details.idText, details.requiredText, details.availableText));
}

void RemoveSelectedResource(QTreeWidget* list, tarnwick::MaterialList* ingredients) {
    QTreeWidgetItem* row = list ? SelectedResourceRow(*list) : nullptr;
    if (!row) return;
    // The ID comes from the row, so this has to happen before the row is deleted.
    if (ingredients) ingredients->RemoveById(ResourceRowId(*row));
    // Deleting an item also takes it out of its tree widget.
    delete row;
}

// A production "Bread" with minimum 2 and maximum 8 gives "Bread[2,8]".
tarnwick::Text ProductionLabel(const tarnwick::Production& production) {
    return production.name + u'[' + tarnwick::FormatCount(production.minimum) + u',' +
           tarnwick::FormatCount(production.maximum) + u']';
}
