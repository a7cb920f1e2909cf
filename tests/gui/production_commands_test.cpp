// SPDX-License-Identifier: MIT
// The plan tree's production commands on the real application: "Add Production" and
// "Edit Production" from the context menus, the dialogs they open, and what the plan,
// the tree, the matrix, the detail page and the saved file show afterwards.
#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>

#include "app/command_ids.h"
#include "model/random_source.h"
#include "planfile/plan_file.h"
#include "platform/text_edge.h"
#include "support/app_fixture.h"
#include "support/message_recorder.h"
#include "views/matrix_view_constants.h"
#include "views/tree_view_constants.h"

using platform::ToQString;
using platform::ToText;
using tarnwick::Production;

namespace {

// Exercises adding and editing productions by working the real windows: right-click a tree item,
// choose from the popup menu, type into the dialog and press its buttons. OK in a production
// dialog does not change the plan itself; it posts a message to the tree view, which does the work
// once Pump lets the queue run. The tests therefore pump after OK, then compare plan, tree,
// matrix, detail page and undo state. The Fixture supplies the menu choice and the answers to the
// modal resource dialog, and both must be in place before the click that opens them.
void Type(const QWidget& dialog, int id, const QString& text) {
    platform::FindControlAs<QLineEdit>(&dialog, id)->setText(text);
}
QString TextOf(const QWidget& dialog, int id) { return platform::FindControlAs<QLineEdit>(&dialog, id)->text(); }
void Press(const QWidget& dialog, int id) { platform::FindControlAs<QAbstractButton>(&dialog, id)->click(); }

// The text to be typed into the resource dialog, kept as strings so that tests control the exact
// spelling of the numbers.
struct Resource {
    QString name, id, required, available;
};

// The matrix as its cells show it, row by row.
QStringList MatrixRow(CTarnwickView& view, int row) {
    QStringList cells;
    for (int column = 0; column < view.Matrix().columnCount(); ++column) cells << view.Matrix().CellText(row, column);
    return cells;
}

QStringList MatrixTitles(CTarnwickView& view) {
    QStringList titles;
    for (int column = 0; column < view.Matrix().columnCount(); ++column)
        titles << view.Matrix().headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    return titles;
}

// Lists direct children in displayed order, so comparisons also check the sorting.
QStringList ChildTexts(const QTreeWidgetItem& root) {
    QStringList texts;
    for (int i = 0; i < root.childCount(); ++i) texts << root.child(i)->text(0);
    return texts;
}

// A plan window with its commands reached as the user reaches them: a right click on
// a tree item and a choice from the popup menu that opens.
struct Fixture : AppFixture {
    // Collects over all right clicks of a test, so it is compared after the first one.
    QStringList menus;  // popup title and item, as shown

    // Hides the base class's pointer version and dereferences it, so a plan window must be open
    // before this or the two dialog accessors are used.
    CLeftView& Tree() const { return *AppFixture::Tree(); }
    CDLGAddProduction& AddDialog() const { return Tree().AddDialog(); }
    CDLGEditProduction& EditDialog() const { return Tree().EditDialog(); }
    tarnwick::Plan& Plan() const { return ActiveDoc()->plan; }

    // Passing 0 for the choice opens the menu and picks nothing.
    void RightClick(QTreeWidgetItem* item, int choose) {
        // Installed before the click because the menu is opened and answered while the click is
        // being handled.
        env.hooks->popupMenu = [this, choose](const platform::PopupMenuRequest& request) {
            for (QAction* action : request.menu->actions())
                menus << request.menu->title() + QStringLiteral("/") + action->text() + QStringLiteral("/") +
                             QString::number(action->data().toInt());
            return choose;
        };
        // Children of a collapsed item have no visible rectangle, so there would be no place to
        // click.
        Tree().expandItem(Tree().RootItem());
        const QRect where = Tree().visualItemRect(item);
        QVERIFY(where.isValid());
        QTest::mouseClick(Tree().viewport(), Qt::RightButton, {}, where.center());
        // From here on a popup menu is answered with no choice, so a later click cannot repeat
        // this command.
        env.hooks->popupMenu = [](const platform::PopupMenuRequest&) { return 0; };
    }

    QTreeWidgetItem* Item(const QString& text) const {
        // The recursive flag is needed because the productions lie below the root item.
        const QList<QTreeWidgetItem*> found = Tree().findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }

    void OpenAddDialog() { RightClick(Tree().RootItem(), ID_ADD_PRODUCTION); }

    void FillAdd(const QStringList& entries) {  // ID, name, minimum, maximum, price, cost
        // The control IDs follow the order of the entries, not of their numbers: name is 1015 but
        // comes second. Missing entries are typed as empty text.
        const int ids[] = {1010, 1015, 1011, 1012, 1013, 1014};
        for (int i = 0; i < 6; ++i) Type(AddDialog(), ids[i], entries.value(i));
    }

    void AddResource(QWidget& productionDialog, const Resource& r) {
        // Holds its own copy of the resource and is called when the button below opens the dialog.
        // The click on OK runs the dialog's checks, and its result is passed on.
        env.dialogAnswer = [r](QDialog& d) {
            Type(d, 1031, r.name);
            Type(d, 1028, r.id);
            Type(d, 1029, r.required);
            Type(d, 1030, r.available);
            Press(d, platform::kIdOk);
            return d.result();
        };
        Press(productionDialog, 1023);
        // Removed at once so that a later dialog is not filled with this resource by mistake.
        env.dialogAnswer = nullptr;
    }

    CTarnwickDoc* OpenSmallPlan(const QString& fileName = QStringLiteral("Small.tkw")) {
        const QString path = env.Path(fileName);
        WriteUtf16File(path, PlanFileText(2, 3));  // Prod1[1,1], Prod2[1,2]; R1..R3
        return OpenPlan(path);
    }
};

}  // namespace

// Each slot starts with a Fixture of its own, so plans, dialogs and recorded menus are not shared
// between tests.
class ProductionCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void addingAProductionFilesItIntoPlanTreeAndMatrix();
    void addedResourcesExtendThePlanMaterialsOnlyWhereNew();
    void databaseOptionCompletesTheProductionWithDemoValues();
    void reopeningAddProductionStartsEmpty();
    void cancelDiscardsEverything();
    void aDuplicateThatSlipsPastTheDialogIsRefusedSafely();
    void editingAProductionUpdatesPlanItemAndDetailPage();
    void refusedEditChangesNothing();
    void editedPlanComesBackAfterSaveAndOpen();
};

void ProductionCommandsTest::addingAProductionFilesItIntoPlanTreeAndMatrix() {
    Fixture f;
    QVERIFY(f.NewPlan());
    CTarnwickView& matrix = *f.Matrix();
    f.OpenAddDialog();
    QCOMPARE(f.menus, (QStringList{"Edit Plan/Add Production/32784", "Edit Plan/Materials.../32801"}));
    QVERIFY(f.AddDialog().isVisible());
    // The dialog is not modal, so the main window stays usable beside it. That is why the plan can
    // change, or the command be chosen again, while it is open.
    QVERIFY(!f.AddDialog().isModal());

    f.AddResource(f.AddDialog(), {"Steel", "S", "2.5", "900"});
    f.AddResource(f.AddDialog(), {"Coal", "C", "1", "10"});
    f.FillAdd({"W1", "Widget", "10", "50", "20", "12"});
    // Created after the entries are made, so what it records belongs to the OK click.
    MessageRecorder recorder;
    Press(f.AddDialog(), platform::kIdOk);
    QVERIFY(!f.AddDialog().isVisible());
    // The dialog is already closed at this point, but the tree view has yet to receive the posted
    // message.
    AppFixture::Pump();
    QVERIFY(f.env.messages.isEmpty());
    // 1134 is the value of WM_PRODUCTION_ADDED, and it arrives exactly once.
    QCOMPARE(recorder.handled, QStringList{"CLeftView:1134"});

    QCOMPARE(f.Plan().productions.count, 1);
    Production& widget = *f.Plan().productions.head;
    // The label is built from name, minimum and maximum, and the tree shows the same text.
    QCOMPARE(ToQString(widget.label), QStringLiteral("Widget[10,50]"));
    QCOMPARE(widget.price, 20.0f);
    QCOMPARE(widget.cost, 12.0f);
    // The production has passed from the dialog to the plan, so the dialog must no longer hold it.
    QVERIFY(!f.AddDialog().pendingProduction);
    QCOMPARE(ChildTexts(*f.Tree().RootItem()), QStringList{"Widget[10,50]"});
    QVERIFY(f.ActiveDoc()->IsModified());

    // The matrix shows the new column and the rows of the new resources at once.
    QVERIFY(!matrix.DetailWindow().isVisible());
    QCOMPARE(MatrixTitles(matrix), (QStringList{" ", "Widget", "Available Resources"}));
    // Unit profit is price less cost: 20 - 12 = 8. The last column is empty because a resource
    // total has no profit.
    QCOMPARE(MatrixRow(matrix, 0), (QStringList{"Unit Profit", " 8.00", ""}));
    // One profit row and one row for each of the two new materials.
    QCOMPARE(matrix.Matrix().rowCount(), 3);
    QCOMPARE(f.Plan().materials.count, 2);
    QCOMPARE(f.Plan().FindMaterial(u"S")->available, 900.0f);
    QCOMPARE(f.Plan().FindMaterial(u"C")->amountPerUnit, 1.0f);

    f.RightClick(f.Tree().RootItem(), 0);
    QCOMPARE(matrix.Matrix().rowCount(), 3);
    // Coal comes before Steel although Steel was entered first: the rows are in name order.
    QCOMPARE(MatrixRow(matrix, 1), (QStringList{"Coal", "1.00", "10.00"}));
    QCOMPARE(MatrixRow(matrix, 2), (QStringList{"Steel", "2.50", "900.00"}));

    // A second production is placed in the tree by its text.
    f.OpenAddDialog();
    // Steel is already a plan material, so this production brings a column but no new row.
    f.AddResource(f.AddDialog(), {"Steel", "S", "1", "900"});
    f.FillAdd({"A1", "Anvil", "1", "2", "3", "4"});
    Press(f.AddDialog(), platform::kIdOk);
    AppFixture::Pump();
    QCOMPARE(ChildTexts(*f.Tree().RootItem()), (QStringList{"Anvil[1,2]", "Widget[10,50]"}));
    QCOMPARE(MatrixTitles(matrix), (QStringList{" ", "Anvil", "Widget", "Available Resources"}));

    // Each addition is one step, with the plan materials it brought.
    f.Frame().UpdateCommandUi();
    QCOMPARE(f.Frame().ActionFor(ID_EDIT_UNDO)->text(), QStringLiteral("&Undo Add Production\tCtrl+Z"));
    f.Command(ID_EDIT_UNDO);
    f.Command(ID_EDIT_UNDO);
    QCOMPARE(f.Plan().productions.count, 0);
    // Undoing both additions also removes the materials that came with them, which leaves the plan
    // as empty as it began.
    QCOMPARE(f.Plan().materials.count, 0);
    QCOMPARE(ChildTexts(*f.Tree().RootItem()), QStringList{});
    QCOMPARE(MatrixTitles(matrix), (QStringList{" ", "Available Resources"}));
    f.Command(ID_EDIT_REDO);
    QCOMPARE(ChildTexts(*f.Tree().RootItem()), QStringList{"Widget[10,50]"});
    // One redo restores the Widget alone, with its two materials and the profit row.
    QCOMPARE(matrix.Matrix().rowCount(), 3);
}

void ProductionCommandsTest::addedResourcesExtendThePlanMaterialsOnlyWhereNew() {
    Fixture f;
    QVERIFY(f.OpenSmallPlan());
    QVERIFY(!f.ActiveDoc()->IsModified());
    f.OpenAddDialog();
    // The Resource Details dialog looks IDs up among this plan's materials.
    QString looked;
    f.env.dialogAnswer = [&](QDialog& d) {
        // Focus changes take effect in the active window, and the lookup depends on them, so the
        // test waits for activation and cancels if it does not come.
        QApplication::setActiveWindow(&d);
        if (!QTest::qWaitForWindowActive(&d)) return platform::kIdCancel;
        platform::FindControl(&d, 1028)->setFocus(Qt::TabFocusReason);
        // Typed in lower case although the plan has R2, so the lookup must ignore case.
        Type(d, 1028, QStringLiteral("r2"));
        // Moving on from the ID field is what triggers the lookup; the available amount is read
        // right after.
        platform::FindControl(&d, 1029)->setFocus(Qt::TabFocusReason);
        looked = TextOf(d, 1030);
        // Name and amount are overwritten with values that differ from the plan's, so the checks
        // below can tell whether the plan's own material was kept.
        Type(d, 1031, QStringLiteral("Other name"));
        Type(d, 1029, QStringLiteral("5"));
        Type(d, 1030, QStringLiteral("1"));
        Press(d, platform::kIdOk);
        return d.result();
    };
    Press(f.AddDialog(), 1023);
    QCOMPARE(looked, QStringLiteral("102.00"));
    f.AddResource(f.AddDialog(), {"Tin", "T", "4", "33"});
    f.FillAdd({"P9", "Ninth", "1", "1", "1", "1"});
    Press(f.AddDialog(), platform::kIdOk);
    AppFixture::Pump();
    QVERIFY(f.ActiveDoc()->IsModified());
    const tarnwick::MaterialList& materials = f.Plan().materials;
    // Three materials came from the file and Tin is new; R2 was already there and is not added
    // twice.
    QCOMPARE(materials.count, 4);
    // An existing plan material keeps its own values.
    QCOMPARE(ToQString(f.Plan().FindMaterial(u"R2")->name), QStringLiteral("Res2"));
    QCOMPARE(f.Plan().FindMaterial(u"R2")->available, 102.0f);
    QCOMPARE(f.Plan().FindMaterial(u"T")->available, 33.0f);
    // The resource dialog was given no price, so the new material starts at 0.
    QCOMPARE(f.Plan().FindMaterial(u"T")->price, 0.0f);
}

void ProductionCommandsTest::databaseOptionCompletesTheProductionWithDemoValues() {
    Fixture f;
    QVERIFY(f.NewPlan());  // no demo plan: nothing has drawn from the random source here
    // Restarts the shared sequence so the values drawn below are the same on each run. It must
    // happen before the production is completed.
    tarnwick::SharedRandomSource().Reset();
    f.OpenAddDialog();
    Press(f.AddDialog(), 1018);
    // Price and cost are left empty here and are filled in by the database option.
    f.FillAdd({"D1", "Demo", "0", "0", "", ""});
    Press(f.AddDialog(), platform::kIdOk);
    AppFixture::Pump();
    QVERIFY(f.env.messages.isEmpty());
    const Production& demo = *f.Plan().productions.FindByLabel(u"Demo[0,0]");
    QCOMPARE(demo.cost, 541.0f);
    QCOMPARE(demo.price, 1467.0f);
    QCOMPARE(demo.ingredients.count, 15);
    for (int i = 1; i <= 15; ++i) {
        // The generated materials have plain numbers as IDs and M followed by the same number as
        // names, so ID "7" is "M7".
        const tarnwick::Material* m = f.Plan().FindMaterial(ToText(QString::number(i)));
        QVERIFY(m);
        QCOMPARE(ToQString(m->name), QStringLiteral("M%1").arg(i));
    }
    QCOMPARE(f.Plan().materials.count, 15);
    QCOMPARE(MatrixTitles(*f.Matrix()), (QStringList{" ", "Demo", "Available Resources"}));
    // 1467 - 541 = 926.
    QCOMPARE(MatrixRow(*f.Matrix(), 0).value(1), QStringLiteral("926.00"));

    // The sequence goes on: the next completed production gets other values.
    f.OpenAddDialog();
    Press(f.AddDialog(), 1018);
    f.FillAdd({"D2", "Demo two", "1", "1", "", ""});
    Press(f.AddDialog(), platform::kIdOk);
    AppFixture::Pump();
    const Production& second = *f.Plan().productions.FindByLabel(u"Demo two[1,1]");
    // One differing value is enough, since two draws may agree by chance in one of them.
    QVERIFY(second.cost != 541.0f || second.price != 1467.0f);
    // The second production uses the same 15 materials, so the plan gains none.
    QCOMPARE(f.Plan().materials.count, 15);
}

void ProductionCommandsTest::reopeningAddProductionStartsEmpty() {
    Fixture f;
    QVERIFY(f.OpenSmallPlan());
    f.OpenAddDialog();
    f.AddResource(f.AddDialog(), {"Tin", "T", "4", "33"});
    Press(f.AddDialog(), 1018);
    f.FillAdd({"X", "Y", "1", "2", "3", "4"});
    // Opened again while it is still open: everything entered so far is gone.
    f.OpenAddDialog();
    CDLGAddProduction& dialog = f.AddDialog();
    QVERIFY(dialog.isVisible());
    QVERIFY(!platform::FindControlAs<QCheckBox>(&dialog, 1018)->isChecked());
    QVERIFY(!dialog.fromDatabase);
    // The database option was ticked before reopening, so this checks that none of these controls
    // is left disabled.
    for (int id : {1016, 1013, 1017, 1014, 1025, 1022, 1023, 1024})
        QVERIFY(platform::FindControl(&dialog, id)->isEnabled());
    for (int id : {1010, 1015, 1011, 1012, 1013, 1014}) QVERIFY(TextOf(dialog, id).isEmpty());
    QCOMPARE(platform::FindControlAs<QTreeWidget>(&dialog, 1022)->topLevelItemCount(), 0);
    // A pending production exists again, but a new one without the Tin added earlier.
    QVERIFY(dialog.pendingProduction && dialog.pendingProduction->ingredients.count == 0);
}

void ProductionCommandsTest::cancelDiscardsEverything() {
    Fixture f;
    QVERIFY(f.OpenSmallPlan());
    f.OpenAddDialog();
    f.AddResource(f.AddDialog(), {"Tin", "T", "4", "33"});
    f.FillAdd({"P9", "Ninth", "1", "1", "1", "1"});
    MessageRecorder recorder;
    Press(f.AddDialog(), platform::kIdCancel);
    AppFixture::Pump();
    // Cancel posts nothing, so neither the tree view nor the plan hears of the production.
    QVERIFY(recorder.handled.isEmpty());
    QVERIFY(!f.AddDialog().isVisible());
    QVERIFY(!f.AddDialog().pendingProduction);
    QCOMPARE(f.Plan().productions.count, 2);
    QCOMPARE(f.Plan().materials.count, 3);
    QCOMPARE(f.Tree().RootItem()->childCount(), 2);
    QVERIFY(!f.ActiveDoc()->IsModified());
}

void ProductionCommandsTest::aDuplicateThatSlipsPastTheDialogIsRefusedSafely() {
    Fixture f;
    QVERIFY(f.OpenSmallPlan());
    f.OpenAddDialog();
    f.AddResource(f.AddDialog(), {"Tin", "T", "4", "33"});
    f.FillAdd({"X1", "Tenth", "1", "1", "1", "1"});
    // There is deliberately no Pump here: the message is still waiting, so the plan can be changed
    // between the dialog's check and the tree view's.
    Press(f.AddDialog(), platform::kIdOk);
    // Before the tree view takes the production, the plan gains one with its ID.
    auto* rival = new Production;
    // Differs from the typed X1 just in case, so the second check must ignore case as well.
    rival->id = u"x1";
    rival->name = u"Rival";
    rival->label = u"Rival[0,0]";
    // Add takes over the allocated production; the test does not delete it.
    f.Plan().productions.Add(rival);
    AppFixture::Pump();
    QCOMPARE(f.env.messages, QStringList{"This production is already in the plan."});
    // Two from the file and the rival. The rival went straight into the plan, so the tree still
    // shows two.
    QCOMPARE(f.Plan().productions.count, 3);
    QCOMPARE(f.Tree().RootItem()->childCount(), 2);
    // Tin was not added either: a refused production must leave no materials behind.
    QCOMPARE(f.Plan().materials.count, 3);
    QVERIFY(!f.ActiveDoc()->IsModified());
    // The production is back in the dialog, with the entries as typed.
    QVERIFY(f.AddDialog().isVisible());
    QVERIFY(f.AddDialog().pendingProduction);
    QCOMPARE(f.AddDialog().pendingProduction->ingredients.count, 1);
    QCOMPARE(TextOf(f.AddDialog(), 1010), QStringLiteral("X1"));
    Type(f.AddDialog(), 1010, QStringLiteral("X2"));
    Press(f.AddDialog(), platform::kIdOk);
    AppFixture::Pump();
    // With a different ID the same pending production is accepted, and its Tin reaches the plan
    // now.
    QCOMPARE(f.Plan().productions.count, 4);
    QVERIFY(f.Item(QStringLiteral("Tenth[1,1]")));
    QCOMPARE(f.Plan().FindMaterial(u"T")->available, 33.0f);
}

void ProductionCommandsTest::editingAProductionUpdatesPlanItemAndDetailPage() {
    Fixture f;
    QVERIFY(f.OpenSmallPlan());
    QTreeWidgetItem* item = f.Item(QStringLiteral("Prod1[1,1]"));
    QVERIFY(item);
    f.RightClick(item, ID_EDIT_PRODUCTION);
    QCOMPARE(f.menus,
             (QStringList{"Edit Production/Edit Production/32785", "Edit Production/Delete Production/32800"}));
    CDLGEditProduction& dialog = f.EditDialog();
    QVERIFY(dialog.isVisible());
    Production* prod1 = f.Plan().productions.FindByLabel(u"Prod1[1,1]");
    // The dialog refers to the plan's own object, not to a copy, so the pointer stays valid for
    // the checks after OK.
    QCOMPARE(dialog.editProduction, prod1);
    QCOMPARE(TextOf(dialog, 1013), QStringLiteral("11.00"));
    CTkwView& detail = f.Matrix()->DetailWindow();
    QVERIFY(detail.isVisible());
    // Opening the edit dialog also brings up the detail page for the same production.
    QCOMPARE(detail.m_pProduction, prod1);

    Type(dialog, 1013, QStringLiteral("99.5"));
    Type(dialog, 1014, QStringLiteral("5"));
    Type(dialog, 1011, QStringLiteral("2"));
    Type(dialog, 1012, QStringLiteral("7"));
    f.AddResource(dialog, {"Tin", "T", "4", "33"});
    auto* list = platform::FindControlAs<QTreeWidget>(&dialog, 1022);
    list->topLevelItem(0)->setSelected(true);  // Res1
    Press(dialog, 1024);
    // Three ingredients from the file, plus Tin, less the removed Res1.
    QCOMPARE(list->topLevelItemCount(), 3);
    MessageRecorder recorder;
    Press(dialog, platform::kIdOk);
    QVERIFY(!dialog.isVisible());
    AppFixture::Pump();
    // 1139 is the value of WM_PRODUCTION_CHANGED, as opposed to 1134 for an addition.
    QCOMPARE(recorder.handled, QStringList{"CLeftView:1139"});
    QVERIFY(f.env.messages.isEmpty());

    QCOMPARE(prod1->price, 99.5f);
    QCOMPARE(prod1->cost, 5.0f);
    QCOMPARE(prod1->minimum, 2);
    QCOMPARE(prod1->maximum, 7);
    QCOMPARE(ToQString(prod1->label), QStringLiteral("Prod1[2,7]"));
    QVERIFY(!prod1->ingredients.FindById(u"R1"));
    QVERIFY(prod1->ingredients.FindById(u"T"));
    QCOMPARE(item->text(0), QStringLiteral("Prod1[2,7]"));
    // The item's text serves as the key for finding its production, so label and text must change
    // together.
    QCOMPARE(f.Plan().productions.FindByLabel(ToText(item->text(0))), prod1);
    QCOMPARE(detail.m_pProduction, prod1);
    QVERIFY(detail.isVisible());
    QCOMPARE(CTkwView::PageLines(*prod1).value(2), QStringLiteral("Production Price:  99.50"));
    QCOMPARE(f.Plan().FindMaterial(u"T")->available, 33.0f);
    QCOMPARE(f.Plan().FindMaterial(u"R1")->available, 101.0f);  // removal leaves the plan material
    // The three original materials, R1 included, and Tin.
    QCOMPARE(f.Plan().materials.count, 4);
    QVERIFY(f.ActiveDoc()->IsModified());

    // Opened again on the other production, the dialog shows that one.
    f.RightClick(f.Item(QStringLiteral("Prod2[1,2]")), ID_EDIT_PRODUCTION);
    QCOMPARE(TextOf(dialog, 1012), QStringLiteral("2"));
    // Tin was added to the other production alone, so this one still lists the three from the
    // file.
    QCOMPARE(list->topLevelItemCount(), 3);
}

void ProductionCommandsTest::refusedEditChangesNothing() {
    Fixture f;
    QVERIFY(f.OpenSmallPlan());
    QTreeWidgetItem* item = f.Item(QStringLiteral("Prod2[1,2]"));
    f.RightClick(item, ID_EDIT_PRODUCTION);
    CDLGEditProduction& dialog = f.EditDialog();
    Type(dialog, 1013, QStringLiteral("50"));
    // Minimum 9 with maximum 3 is the refused combination; the price typed above is valid by
    // itself.
    Type(dialog, 1011, QStringLiteral("9"));
    Type(dialog, 1012, QStringLiteral("3"));
    MessageRecorder recorder;
    Press(dialog, platform::kIdOk);
    AppFixture::Pump();
    QCOMPARE(f.env.messages, QStringList{"Maxmun can not be smaller than Mininum."});
    QVERIFY(recorder.handled.isEmpty());
    Production* prod2 = f.Plan().productions.FindByLabel(u"Prod2[1,2]");
    QVERIFY(prod2);
    // The price is unchanged although it was acceptable: an edit is taken over as a whole or not
    // at all.
    QCOMPARE(prod2->price, 12.0f);
    QCOMPARE(prod2->minimum, 1);
    QCOMPARE(prod2->maximum, 2);
    QCOMPARE(item->text(0), QStringLiteral("Prod2[1,2]"));
    QVERIFY(!f.ActiveDoc()->IsModified());
    Press(dialog, platform::kIdCancel);
    QCOMPARE(prod2->maximum, 2);
}

void ProductionCommandsTest::editedPlanComesBackAfterSaveAndOpen() {
    Fixture f;
    QVERIFY(f.OpenSmallPlan());
    f.RightClick(f.Item(QStringLiteral("Prod2[1,2]")), ID_EDIT_PRODUCTION);
    CDLGEditProduction& dialog = f.EditDialog();
    Type(dialog, 1013, QStringLiteral("3.14159"));
    Type(dialog, 1014, QStringLiteral("1234.5"));
    Type(dialog, 1011, QStringLiteral("0"));
    Type(dialog, 1012, QStringLiteral("65535"));
    // The name contains characters with a meaning in markup, and the ID one outside ASCII. The
    // escape takes exactly four digits, so the ID is T, é and 1.
    f.AddResource(dialog, {"Tin <&>", "T\u00e91", "0.25", "33"});
    Press(dialog, platform::kIdOk);
    AppFixture::Pump();
    f.OpenAddDialog();
    f.AddResource(f.AddDialog(), {"Glue", "G", "7", "8"});
    f.FillAdd({"N1", "New <one> & \"quoted\"", "3", "4", "10", "2.5"});
    Press(f.AddDialog(), platform::kIdOk);
    AppFixture::Pump();

    const QString path = f.env.Path(QStringLiteral("Edited.tkw"));
    // Answers the file dialog that Save As opens, so it must be set first.
    f.env.nextFileName = path;
    f.Command(ID_FILE_SAVE_AS);
    AppFixture::Pump();
    QVERIFY(f.env.messages.isEmpty());
    QVERIFY(!f.ActiveDoc()->IsModified());

    // A file already open is only brought forward: it is read afresh once closed.
    f.ActiveChildFrame()->close();
    AppFixture::Pump();
    CTarnwickDoc* reopened = f.OpenPlan(path);
    QVERIFY(reopened);
    QVERIFY(f.env.messages.isEmpty());
    const tarnwick::Plan& plan = reopened->plan;
    QCOMPARE(plan.productions.count, 3);
    const Production* prod2 = plan.productions.FindById(u"P2");
    // 3.14159 was entered, but the value comes back with two decimals, whereas 1234.5 and 0.25 fit
    // in two decimals and return unchanged.
    QCOMPARE(prod2->price, 3.14f);
    QCOMPARE(prod2->cost, 1234.5f);
    QCOMPARE(prod2->minimum, 0);
    QCOMPARE(prod2->maximum, 65535);
    QCOMPARE(ToQString(prod2->label), QStringLiteral("Prod2[0,65535]"));
    // Looked up with a small t although it was entered with a capital one, so IDs are still
    // matched without regard to case after loading.
    const tarnwick::Material* tin = prod2->ingredients.FindById(u"t\u00e91");
    QVERIFY(tin);
    QCOMPARE(ToQString(tin->name), QStringLiteral("Tin <&>"));
    QCOMPARE(tin->amountPerUnit, 0.25f);
    // The material must be found in the plan's own list as well as among the production's
    // ingredients.
    QCOMPARE(ToQString(plan.FindMaterial(u"T\u00e91")->name), QStringLiteral("Tin <&>"));
    QCOMPARE(plan.FindMaterial(u"T\u00e91")->available, 33.0f);
    const Production* added = plan.productions.FindById(u"N1");
    QVERIFY(added);
    QCOMPARE(ToQString(added->name), QStringLiteral("New <one> & \"quoted\""));
    QCOMPARE(ToQString(added->label), QStringLiteral("New <one> & \"quoted\"[3,4]"));
    QCOMPARE(added->cost, 2.5f);
    QCOMPARE(added->ingredients.count, 1);
    QCOMPARE(plan.FindMaterial(u"G")->available, 8.0f);
    // The reopened window's tree shows the labels the dialogs made.
    QVERIFY(f.Item(QStringLiteral("Prod2[0,65535]")));
    QVERIFY(f.Item(QStringLiteral("New <one> & \"quoted\"[3,4]")));
}

QTEST_MAIN(ProductionCommandsTest)
#include "production_commands_test.moc"
