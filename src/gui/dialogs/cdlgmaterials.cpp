// SPDX-License-Identifier: MIT
#include "dialogs/cdlgmaterials.h"

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <memory>

#include "doc/ctarnwickdoc.h"
#include "platform/text_edge.h"
#include "rules/entry_rules.h"
#include "text/number.h"

using platform::ControlKind;
using platform::kStatic;
using platform::ToQString;
using platform::ToText;

// Shows the plan's materials as a list and turns each change made there into an undoable command.
// The list is only a view: adding, removing and editing push a command to the document, and the
// rows follow when planChanged comes back, which also covers undo and redo. Rows and materials are
// matched by ID, never by kept pointers. While the dialog writes cells itself, filling_ is set so
// that its own writes are not taken for typing.
const platform::DialogTemplate kMaterialsTemplate{
    330, QStringLiteral("Materials"), 330, 236,
    {
        {CDLGMaterials::kMaterialList, ControlKind::ListView, QString(), 7, 7, 316, 150},
        {kStatic, ControlKind::Label, QStringLiteral("Name"), 7, 166, 30, 10},
        {CDLGMaterials::kNameEdit, ControlKind::Edit, QString(), 40, 164, 120, 14},
        {kStatic, ControlKind::Label, QStringLiteral("ID"), 168, 166, 12, 10},
        {CDLGMaterials::kIdEdit, ControlKind::Edit, QString(), 182, 164, 60, 14},
        {kStatic, ControlKind::Label, QStringLiteral("Price"), 7, 186, 30, 10},
        {CDLGMaterials::kPriceEdit, ControlKind::Edit, QString(), 40, 184, 60, 14},
        {kStatic, ControlKind::Label, QStringLiteral("Available Amount"), 110, 186, 68, 10},
        {CDLGMaterials::kAvailableEdit, ControlKind::Edit, QString(), 182, 184, 60, 14},
        {CDLGMaterials::kAddMaterial, ControlKind::DefPushButton, QStringLiteral("Add Material"), 250, 164, 73, 14},
        {CDLGMaterials::kRemoveMaterial, ControlKind::PushButton, QStringLiteral("Remove Material"), 250, 184, 73, 14},
        {platform::kIdCancel, ControlKind::PushButton, QStringLiteral("Close"), 140, 214, 50, 14},
    }};

namespace {

// Only the price and the available amount are edited in place.
class ValueColumnsDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Qt's editable flag belongs to a whole row, so the limit by column is made here: without an
    // editor the view opens none, and ID and name stay as they are.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (index.column() != CDLGMaterials::kPriceColumn && index.column() != CDLGMaterials::kAvailableColumn)
            return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
};

// Text for the price and available cells. An editor opens with this text and EditValue parses what
// comes back, so it has to stay in a form that CheckAmountEntry accepts.
QString Amount(float value) { return ToQString(tarnwick::FormatAmountNoPad(value)); }

// A material some production still needs is not removed; the message names them.
QString NeededByMessage(const tarnwick::Material& material, const tarnwick::Plan& plan) {
    QStringList names;
    int count = 0;
    for (const tarnwick::Production* p = plan.productions.head; p; p = p->next) {
        if (!p->ingredients.FindById(material.id)) continue;
        // The count goes on past ten while the names stop there: with 12 productions, ten are
        // named and "and 2 more" follows. Both texts go into one arg call, so a "%2" inside a name
        // is not taken for a placeholder.
        if (++count <= 10) names << QStringLiteral("%1 (ID %2)").arg(ToQString(p->name), ToQString(p->id));
    }
    // An empty message means that no production needs the material; RemoveMaterial takes it as
    // leave to go on.
    if (count == 0) return {};
    if (count > 10) names << QStringLiteral("and %1 more").arg(count - 10);
    // Names and IDs, as the solve result gives them: either alone can repeat or mislead.
    return QStringLiteral("Material %1 (ID %2) is needed by %3 and can not be removed.")
        .arg(ToQString(material.name), ToQString(material.id), names.join(QStringLiteral(", ")));
}

}  // namespace

// The document is held by reference and must outlive the dialog. The connection ends with the
// dialog, as Qt drops it when either side is destroyed.
CDLGMaterials::CDLGMaterials(CTarnwickDoc& document, QWidget* parent)
    : TemplateDialog(kMaterialsTemplate, parent), document_(document) {
    connect(&document_, &CTarnwickDoc::planChanged, this, &CDLGMaterials::OnPlanChanged);
}

void CDLGMaterials::OnInitDialog() {
    auto* list = ControlAs<QTreeWidget>(kMaterialList);
    if (!list) return;
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setRootIsDecorated(false);
    list->setColumnCount(4);
    // The order must match the texts that FillList gives each row and the column constants used to
    // read and write the cells.
    list->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Price"),
                           QStringLiteral("Available")});
    const int widths[] = {80, 200, 80, 80};
    for (int column = 0; column < 4; ++column) list->setColumnWidth(column, widths[column]);
    // setItemDelegate does not take ownership; the delegate is freed because the list is its
    // parent.
    list->setItemDelegate(new ValueColumnsDelegate(list));
    list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::SelectedClicked);
    // Handled once the editor has closed, so that a refusal's message box does not take
    // the focus from an editor that is still committing.
    connect(list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* row, int column) {
        if (filling_) return;
        // The ID is captured instead of the row: by the time the queued call runs, FillList may
        // have deleted the item. RowOf then finds the present row, or none, and the edit is
        // dropped. Cell text is taken now for the same reason.
        const tarnwick::Text id = ToText(row->text(kIdColumn));
        const QString text = row->text(column);
        QMetaObject::invokeMethod(this, [this, id, column, text] {
            if (QTreeWidgetItem* edited = RowOf(id)) EditValue(edited, column, text);
        }, Qt::QueuedConnection);
    });
    FillList();
}

// Rebuilds every row from the plan and keeps the current row by its ID. If that material is gone,
// no row is made current again.
void CDLGMaterials::FillList() {
    auto* list = ControlAs<QTreeWidget>(kMaterialList);
    if (!list) return;
    filling_ = true;
    // Read before clear(), which deletes the items.
    const QString selected = list->currentItem() ? list->currentItem()->text(kIdColumn) : QString();
    list->clear();
    QList<QTreeWidgetItem*> rows;
    for (const tarnwick::Material* m = document_.plan.materials.head; m; m = m->next) {
        auto* row = new QTreeWidgetItem({ToQString(m->id), ToQString(m->name), Amount(m->price), Amount(m->available)});
        row->setFlags(row->flags() | Qt::ItemIsEditable);
        rows.append(row);
    }
    list->addTopLevelItems(rows);
    for (QTreeWidgetItem* row : rows)
        if (row->text(kIdColumn) == selected) list->setCurrentItem(row);
    filling_ = false;
}

// Adding and removing rebuild the list; a changed material only has its two amounts rewritten.
// Other kinds of change do not concern this list.
void CDLGMaterials::OnPlanChanged(const PlanChange& change) {
    if (change.kind == PlanChange::Kind::MaterialAdded || change.kind == PlanChange::Kind::MaterialRemoved) {
        FillList();
    } else if (change.kind == PlanChange::Kind::MaterialChanged) {
        // In place: the change may come from the row's own editor, which must outlive it.
        if (QTreeWidgetItem* row = RowOf(change.material->id)) ShowValues(row, *change.material);
    }
}

// Compares the ID cell with the exact text and returns null when the list or the row is missing.
QTreeWidgetItem* CDLGMaterials::RowOf(const tarnwick::Text& id) const {
    auto* list = ControlAs<QTreeWidget>(kMaterialList);
    const QString key = ToQString(id);
    for (int i = 0; list && i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(kIdColumn) == key) return list->topLevelItem(i);
    return nullptr;
}

// Each setText emits itemChanged, so both stand inside filling_; otherwise a refresh would come
// back as an edit. The flag is a plain bool and is cleared at the end, so do not call this from
// code that still needs it set.
void CDLGMaterials::ShowValues(QTreeWidgetItem* row, const tarnwick::Material& material) {
    filling_ = true;
    row->setText(kPriceColumn, Amount(material.price));
    row->setText(kAvailableColumn, Amount(material.available));
    filling_ = false;
}

// Returns true when the entry was accepted, even if it equals the stored value, and false for
// another column, a missing material or a refused text.
bool CDLGMaterials::EditValue(QTreeWidgetItem* row, int column, const QString& text) {
    if (!row || (column != kPriceColumn && column != kAvailableColumn)) return false;
    tarnwick::Material* material = document_.plan.materials.FindById(ToText(row->text(kIdColumn)));
    if (!material) return false;
    const bool price = column == kPriceColumn;
    tarnwick::Text message;
    const std::optional<float> value = tarnwick::CheckAmountEntry(
        ToText(text), price ? tarnwick::kEmptyPriceMessage : tarnwick::kEmptyAvailableMessage,
        price ? tarnwick::kBadPriceMessage : tarnwick::kBadAvailableMessage, message);
    if (!value) {
        // Puts the stored amounts back before the message box opens, so the refused text is no
        // longer in the cell while the user reads it.
        ShowValues(row, *material);
        ShowEntryMessage(message);
        return false;
    }
    // Compares numbers, not text: typing 5.0 over 5 adds no undo step, but the cell is still
    // rewritten in the usual form. After a real change, OnPlanChanged refreshes the row.
    if (*value != (price ? material->price : material->available))
        document_.PushEdit(
            NewMaterialValueCommand(document_, *material, price ? MaterialField::Price : MaterialField::Available, *value));
    else ShowValues(row, *material);
    return true;
}

void CDLGMaterials::OnCommand(int id) {
    if (id == kAddMaterial) AddMaterial();
    else if (id == kRemoveMaterial) RemoveMaterial();
}

void CDLGMaterials::AddMaterial() {
    // Name and ID as the Resource Details dialog checks them, then the two amounts.
    const tarnwick::ResourceOutcome resource =
        tarnwick::CheckResource({ToText(ControlText(kNameEdit)), ToText(ControlText(kIdEdit)), u"0", u"0"});
    // The "0" texts above stand in for the amounts that CheckResource also expects; price and
    // available amount are checked further down with their own messages. Each later check runs
    // only while message is empty, so the user sees the first problem and no other.
    tarnwick::Text message = resource.message;
    if (message.empty() && document_.plan.materials.FindById(resource.id))
        message = tarnwick::DuplicateResourceMessage(resource.id);
    std::optional<float> price, available;
    if (message.empty())
        price = tarnwick::CheckAmountEntry(ToText(ControlText(kPriceEdit)), tarnwick::kEmptyPriceMessage,
                                           tarnwick::kBadPriceMessage, message);
    if (message.empty())
        available = tarnwick::CheckAmountEntry(ToText(ControlText(kAvailableEdit)), tarnwick::kEmptyAvailableMessage,
                                               tarnwick::kBadAvailableMessage, message);
    // Past this point both optionals hold a value, which the dereferences below rely on.
    if (!message.empty()) {
        ShowEntryMessage(message);
        return;
    }
    auto material = std::make_unique<tarnwick::Material>();
    material->name = resource.name;
    material->id = resource.id;
    material->price = *price;
    material->available = *available;
    // The command takes ownership, so material is empty afterwards. No row is added here: the
    // MaterialAdded change makes FillList do it.
    document_.PushEdit(NewAddMaterialCommand(document_, std::move(material)));
    // Reached only after a successful add; a refused one keeps the entries for correction.
    for (int edit : {kNameEdit, kIdEdit, kPriceEdit, kAvailableEdit}) SetControlText(edit, QString());
}

void CDLGMaterials::RemoveMaterial() {
    auto* list = ControlAs<QTreeWidget>(kMaterialList);
    QTreeWidgetItem* row = list ? list->currentItem() : nullptr;
    if (!row) return;
    tarnwick::Material* material = document_.plan.materials.FindById(ToText(row->text(kIdColumn)));
    if (!material) return;
    // Asked before the command is made, so a refusal leaves no undo step behind.
    const QString neededBy = NeededByMessage(*material, document_.plan);
    if (!neededBy.isEmpty()) {
        ShowEntryMessage(ToText(neededBy));
        return;
    }
    // The command gets the plan's own material, found by ID above, not a copy. The row goes when
    // MaterialRemoved arrives.
    document_.PushEdit(NewRemoveMaterialCommand(document_, *material));
}
