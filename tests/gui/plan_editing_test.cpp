// SPDX-License-Identifier: MIT
// Editing a plan as a planner expects, on the real application: undo and redo of every
// kind of edit, Delete Production, the Materials dialog, typing into the plan matrix,
// and copying, cutting and pasting productions and blocks of amounts. What counts is
// what a save writes: undoing everything gives back the opened file byte for byte.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

#include "app/command_ids.h"
#include "dialogs/cdlgmaterials.h"
#include "model/demo_plan.h"
#include "planfile/plan_file.h"
#include "platform/text_edge.h"
#include "support/app_fixture.h"
#include "views/matrix_view_constants.h"
#include "views/tree_view_constants.h"

using platform::ToQString;
using platform::ToText;
using tarnwick::Material;
using tarnwick::Production;

namespace {

// Sets the text as a whole instead of sending keys. The control must exist on the dialog, since
// the lookup's result is used without a check.
void Type(const QWidget& dialog, int id, const QString& text) {
    platform::FindControlAs<QLineEdit>(&dialog, id)->setText(text);
}
// click() does nothing on a disabled button, so a step that has no effect may mean that the button
// was disabled.
void Press(const QWidget& dialog, int id) { platform::FindControlAs<QAbstractButton>(&dialog, id)->click(); }

// An unreadable file gives an empty array. SavedBytes returns the same for a failed write, so
// comparing two such results alone would not prove that a save worked.
QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The caller gets a raw pointer from new and has to hand it on: to a list's Add, or into the
// unique_ptr of an add command. The price is left for the caller to set.
Material* NewMaterial(const char16_t* id, const char16_t* name, float amount, float available) {
    auto* m = new Material;
    m->id = id;
    m->name = name;
    m->amountPerUnit = amount;
    m->available = available;
    return m;
}

// A plan whose lists hold equal names in an order that Add alone would not give back:
// "Bolt" before "bolt" among the materials and among the ingredients, "chair" before
// "Chair" among the productions.
void WriteFixturePlan(const QString& path) {
    tarnwick::Plan plan;
    plan.name = u"Fixture";
    plan.materials.Add(NewMaterial(u"B2", u"bolt", 0, 40));
    plan.materials.Add(NewMaterial(u"B1", u"Bolt", 0, 50.25f));
    plan.materials.Add(NewMaterial(u"S", u"Steel", 0, 100));
    plan.materials.Add(NewMaterial(u"W", u"Wood", 0, 7.5f));
    // Add files a name that is equal but for case ahead of the one already there, so the head is
    // B1 "Bolt", added second, and not B2. This is why the Materials dialog later shows B2 with a
    // price of 0.00.
    plan.materials.head->price = 1.25f;
    const char16_t* names[] = {u"Chair", u"Table", u"chair"};
    const char16_t* ids[] = {u"P1", u"P2", u"P3"};
    // The index makes the productions differ: the maximum runs 5, 6, 7, the price 30.5, 31.5, 32.5
    // and the Steel amount 1.5, 2.5, 3.5. Labels such as "Table[1,6]" and the amounts expected in
    // the tests come from here.
    for (int k = 0; k < 3; ++k) {
        auto* p = new Production;
        p->id = ids[k];
        p->name = names[k];
        p->minimum = 1;
        p->maximum = static_cast<uint16_t>(5 + k);
        p->price = 30.5f + float(k);
        p->cost = 12;
        p->ingredients.Add(NewMaterial(u"B2", u"bolt", 2, 40));
        p->ingredients.Add(NewMaterial(u"B1", u"Bolt", 4, 50.25f));
        p->ingredients.Add(NewMaterial(u"S", u"Steel", 1.5f + float(k), 100));
        // The plan's Wood under another name: the matrix shows 0.00 for it.
        if (k == 1) p->ingredients.Add(NewMaterial(u"W", u"Timber", 3, 7.5f));
        // In memory the order becomes P3, P1, P2, because "chair" goes ahead of "Chair". Reading
        // the file adds them again and turns the equal pair round, so the opened plan holds P1,
        // P3, P2.
        plan.productions.Add(p);
    }
    QVERIFY(tarnwick::WritePlanFile(plan, ToText(path)));
}

// The demo plan as the generator makes it first: names that no two share in any case.
void WriteDemoPlan(const QString& path) {
    tarnwick::Plan plan;
    tarnwick::RandomSource random;
    tarnwick::GenerateDemoPlan(plan, random);
    plan.name = u"Fixture";  // a plan read is named after its file
    QVERIFY(tarnwick::WritePlanFile(plan, ToText(path)));
}

// Tree and Matrix hide the base class's functions of the same name and return references instead
// of pointers. The document, and with it Plan and Stack, stays that of the first plan even after
// another is created. A test checks doc first, as these accessors do not.
struct Fixture : AppFixture {
    QString original;  // the plan file as it was opened
    CTarnwickDoc* doc = nullptr;
    // What the plan saved as when it was opened. The reader files records as Add does,
    // so names equal but for letter case come back in the other order than written.
    QByteArray opened;

    // The order matters: the file is written, opened, and saved once before anything is edited.
    // That first save is the state the undo tests compare with. A test may pass another writer to
    // start from a different plan.
    explicit Fixture(void (*write)(const QString&) = WriteFixturePlan) {
        original = env.Path(QStringLiteral("Fixture.tkw"));
        write(original);
        doc = OpenPlan(original);
        if (doc) opened = SavedBytes(QStringLiteral("opened.tkw"));
    }

    CLeftView& Tree() const { return *AppFixture::Tree(); }
    CTarnwickView& Matrix() const { return *AppFixture::Matrix(); }
    tarnwick::Plan& Plan() const { return doc->plan; }
    QUndoStack& Stack() const { return doc->UndoStack(); }

    // Writes the plan directly with WritePlanFile and not through the Save command, so the plan's
    // modified state is not reset by taking a snapshot. Each snapshot needs a name of its own,
    // different from the opened file's.
    QByteArray SavedBytes(const QString& name) const {
        const QString path = env.Path(name);
        return tarnwick::WritePlanFile(doc->plan, ToText(path)) ? FileBytes(path) : QByteArray();
    }

    // The match is exact and includes letter case, which keeps "Chair[1,5]" and "chair[1,7]"
    // apart. Null means that there is no such item, and tests use that to show a production has
    // gone; Choose needs an item that exists.
    QTreeWidgetItem* Item(const QString& text) const {
        const QList<QTreeWidgetItem*> found = Tree().findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }

    // A right click on a tree item and a choice from its popup, as the user does it.
    void Choose(QTreeWidgetItem* item, int command) {
        // The hook answers for the user and must be in place before the click, which brings up the
        // popup. Afterwards it is set back to 0, nothing chosen, so that a later popup does not
        // run this command again.
        env.hooks->popupMenu = [command](const platform::PopupMenuRequest&) { return command; };
        // An item below a collapsed root has no visible rectangle, and the click would miss it.
        Tree().expandItem(Tree().RootItem());
        QTest::mouseClick(Tree().viewport(), Qt::RightButton, {}, Tree().visualItemRect(item).center());
        env.hooks->popupMenu = [](const platform::PopupMenuRequest&) { return 0; };
        Pump();
    }

    // A right click on the root selects the plan, and the answer 0 runs no command, so what
    // remains is the plan's matrix in view.
    void ShowMatrix() { Choose(Tree().RootItem(), 0); }

    // The matrix cell of a production's column and a material's row, by name.
    QModelIndex Cell(const QString& production, const QString& material) const {
        // Columns are found by their header text and rows by the name in column 0, both with
        // letter case. A name not found leaves -1 and thus an invalid index, which tests use to
        // show that a column or row is absent.
        PlanMatrixModel& model = Matrix().Matrix();
        int column = -1, row = -1;
        for (int c = 0; c < model.columnCount(); ++c)
            if (model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == production) column = c;
        for (int r = 0; r < model.rowCount(); ++r)
            if (model.CellText(r, 0) == material) row = r;
        return model.index(row, column);
    }
    // Meant for cells that exist. Where a name may be missing, ask Cell for a valid index first,
    // since the row and column are passed on unchecked here.
    QString Shown(const QString& production, const QString& material) const {
        const QModelIndex cell = Cell(production, material);
        return Matrix().Matrix().CellText(cell.row(), cell.column());
    }

    // Double-click, type, Enter: the edit as a user makes it.
    void TypeIntoCell(const QModelIndex& cell, const QString& text) {
        Matrix().setFocus();
        // The click goes to the centre of the cell's rectangle, which lies inside the viewport
        // only once the cell has been scrolled into view.
        Matrix().scrollTo(cell);
        const QPoint at = Matrix().visualRect(cell).center();
        QTest::mouseClick(Matrix().viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(Matrix().viewport(), Qt::LeftButton, {}, at);
        // The editor is taken from the focus and not looked up by cell. If the double click opened
        // none, the check fails and leaves this helper, and the calling test goes on.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY2(editor, "no cell editor");
        editor->selectAll();
        QTest::keyClicks(editor, text);
        // Typing an empty string sends no key at all, so the selected old text has to be deleted
        // explicitly to leave the entry empty.
        if (text.isEmpty()) QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClick(editor, Qt::Key_Return);
        Pump();
    }

    // The current cell is set first because doing so changes the selection too. The block then
    // replaces that selection, with its top left cell as the current one.
    void SelectCells(const QModelIndex& topLeft, const QModelIndex& bottomRight) {
        Matrix().setCurrentIndex(topLeft);
        Matrix().selectionModel()->select(QItemSelection(topLeft, bottomRight), QItemSelectionModel::ClearAndSelect);
    }

    // Runs the Materials dialog from the plan's context menu with `work` inside it.
    void InMaterialsDialog(const std::function<void(CDLGMaterials&)>& work) {
        // The answer is asked for whichever dialog comes up, but the work runs only in the
        // Materials dialog. Closing it with Cancel loses nothing: what was done inside is already
        // on the undo stack.
        env.dialogAnswer = [&](QDialog& dialog) {
            if (auto* materials = qobject_cast<CDLGMaterials*>(&dialog)) work(*materials);
            return platform::kIdCancel;
        };
        Choose(Tree().RootItem(), ID_PLAN_MATERIALS);
        // The function above refers to this call's own parameter, so it must be removed before
        // returning; a later dialog would otherwise call into a reference that is gone.
        env.dialogAnswer = nullptr;
    }

    // Follows the list's own links, so the result shows the order and not only the members. Undo
    // has to restore that order as well, even between names that differ only in case.
    QStringList ProductionIds() const {
        QStringList ids;
        for (const Production* p = Plan().productions.head; p; p = p->next) ids << ToQString(p->id);
        return ids;
    }
    QStringList MaterialIds() const {
        QStringList ids;
        for (const Material* m = Plan().materials.head; m; m = m->next) ids << ToQString(m->id);
        return ids;
    }
    // The tree's labels from top to bottom. Compared next to the saved bytes, they show that the
    // tree followed an undo or redo as well as the plan did.
    QStringList ChildTexts() const {
        QStringList texts;
        for (int i = 0; i < Tree().RootItem()->childCount(); ++i) texts << Tree().RootItem()->child(i)->text(0);
        return texts;
    }
};

}  // namespace

// Tests reach the plan mostly through clicks, keys and commands, and check the stored plan, the
// undo stack and the saved bytes afterwards. Each builds its own fixture, so none depends on what
// another left behind.
class PlanEditingTest : public QObject {
    Q_OBJECT
private slots:
    void undoingEveryEditGivesBackTheOpenedFile();
    void demoPlanFileComesBackByteForByte();
    void modifiedFlagFollowsTheSavedState();
    void editMenuNamesTheStepToUndo();
    void deleteProductionAsksAndUndoPutsItBack();
    void matrixCellsEditAmountsAndAvailability();
    void refusedEntriesChangeNothing();
    void materialsDialogAddsEditsAndRemoves();
    void productionsCopyAndPasteBetweenPlans();
    void blocksCopyAsSpreadsheetTextAndPasteAsOneStep();
    void editDialogFollowsUndoOfItsResources();
    void matrixKeysWorkAsInASpreadsheet();
    void deleteEmptiesTheSelectedCellsAsOneStep();
    void refusedEntryStaysInItsCellForCorrection();
    void frozenColumnKeepsTheMaterialNamesInView();
};

void PlanEditingTest::undoingEveryEditGivesBackTheOpenedFile() {
    Fixture fx;
    QVERIFY(fx.doc);
    const QByteArray opened = fx.opened;
    // Answers Yes to the question that Delete Production asks. Without it the deletion further
    // down would be declined and the count of steps would be one short.
    fx.env.yesNoAnswer = true;

    // One edit of every kind, each through the widgets a user works with.
    fx.ShowMatrix();
    fx.TypeIntoCell(fx.Cell(QStringLiteral("Chair"), QStringLiteral("Wood")), QStringLiteral("3.25"));   // adds
    fx.TypeIntoCell(fx.Cell(QStringLiteral("Chair"), QStringLiteral("Steel")), QStringLiteral("9"));     // changes
    fx.TypeIntoCell(fx.Cell(QStringLiteral("chair"), QStringLiteral("Bolt")), QString());                // removes
    fx.TypeIntoCell(fx.Cell(QStringLiteral("Available Resources"), QStringLiteral("bolt")), QStringLiteral("41"));
    fx.InMaterialsDialog([&](CDLGMaterials& dialog) {
        Type(dialog, CDLGMaterials::kNameEdit, QStringLiteral("Glue"));
        Type(dialog, CDLGMaterials::kIdEdit, QStringLiteral("G"));
        Type(dialog, CDLGMaterials::kPriceEdit, QStringLiteral("2.5"));
        Type(dialog, CDLGMaterials::kAvailableEdit, QStringLiteral("12"));
        Press(dialog, CDLGMaterials::kAddMaterial);
        auto* list = dialog.ControlAs<QTreeWidget>(CDLGMaterials::kMaterialList);
        QTreeWidgetItem* bolt = list->findItems(QStringLiteral("B1"), Qt::MatchExactly, 0).value(0);
        QVERIFY(bolt);
        // Changing the item's text stands for an edit in place. The event loop runs next so that
        // the dialog can take up the change before the work ends and the dialog closes.
        bolt->setText(CDLGMaterials::kPriceColumn, QStringLiteral("0.75"));
        AppFixture::Pump();
    });
    fx.Choose(fx.Item(QStringLiteral("Table[1,6]")), ID_DELETE_PRODUCTION);
    fx.Tree().setCurrentItem(fx.Item(QStringLiteral("Chair[1,5]")));
    fx.Tree().setFocus();
    QVERIFY(fx.Command(ID_EDIT_COPY));
    // Pasting into the plan that still holds the copied production asks twice: first for a free
    // ID, then for a free name. The answers must stand in that order.
    fx.env.textAnswers = {QStringLiteral("P9"), QStringLiteral("Stool")};
    QVERIFY(fx.Command(ID_EDIT_PASTE));
    fx.Choose(fx.Item(QStringLiteral("chair[1,7]")), ID_EDIT_PRODUCTION);
    CDLGEditProduction& edit = fx.Tree().EditDialog();
    Type(edit, 1013, QStringLiteral("99.125"));
    // This control holds the maximum, as the label checked below shows: it turns from chair[1,7]
    // into chair[1,70].
    Type(edit, 1012, QStringLiteral("70"));
    Press(edit, platform::kIdOk);
    AppFixture::Pump();

    QCOMPARE(fx.ProductionIds(), (QStringList{QStringLiteral("P1"), QStringLiteral("P3"), QStringLiteral("P9")}));
    QCOMPARE(fx.Plan().productions.FindById(u"P3")->label, tarnwick::Text(u"chair[1,70]"));
    QCOMPARE(fx.Plan().materials.FindById(u"G")->price, 2.5f);
    const int steps = fx.Stack().count();
    // Four matrix cells, the added material, its neighbour's new price, the deletion, the paste
    // and the Edit dialog's OK make nine. The OK is one step although two fields changed.
    QCOMPARE(steps, 9);
    const QByteArray edited = fx.SavedBytes(QStringLiteral("edited.tkw"));
    // Without this check, edits that never reached the plan would let the comparison after undo
    // pass for nothing.
    QVERIFY(edited != opened);

    while (fx.Stack().canUndo()) QVERIFY(fx.Command(ID_EDIT_UNDO));
    QVERIFY(!fx.doc->IsModified());
    QCOMPARE(fx.SavedBytes(QStringLiteral("undone.tkw")), opened);
    // "Chair" and "chair" must come back in their opened order, which undo cannot reach by simply
    // adding the production again.
    QCOMPARE(fx.ChildTexts(), (QStringList{QStringLiteral("Chair[1,5]"), QStringLiteral("chair[1,7]"),
                                           QStringLiteral("Table[1,6]")}));

    while (fx.Stack().canRedo()) QVERIFY(fx.Command(ID_EDIT_REDO));
    QVERIFY(fx.doc->IsModified());
    QCOMPARE(fx.SavedBytes(QStringLiteral("redone.tkw")), edited);
    QCOMPARE(fx.ChildTexts(), (QStringList{QStringLiteral("Chair[1,5]"), QStringLiteral("chair[1,70]"),
                                           QStringLiteral("Stool[1,5]")}));
    // The matrix shows the redone plan: the pasted column, no Table.
    fx.ShowMatrix();
    // Stool was copied from Chair after Chair's Steel had been changed from 1.50 to 9, so the
    // pasted column shows the edited amount.
    QCOMPARE(fx.Shown(QStringLiteral("Stool"), QStringLiteral("Steel")), QStringLiteral("9.00"));
    QVERIFY(!fx.Cell(QStringLiteral("Table"), QStringLiteral("Steel")).isValid());
}

void PlanEditingTest::demoPlanFileComesBackByteForByte() {
    Fixture fx(WriteDemoPlan);
    QVERIFY(fx.doc);
    const QByteArray file = FileBytes(fx.original);
    // No two names are equal but for case here, so reading keeps the written order and the first
    // save already equals the file. In the other fixture plan the equal names change places.
    QCOMPARE(fx.opened, file);
    fx.env.yesNoAnswer = true;
    fx.ShowMatrix();
    fx.TypeIntoCell(fx.Cell(QStringLiteral("P3"), QStringLiteral("M7")), QStringLiteral("77.7"));
    fx.TypeIntoCell(fx.Cell(QStringLiteral("P4"), QStringLiteral("M2")), QString());
    fx.TypeIntoCell(fx.Cell(QStringLiteral("Available Resources"), QStringLiteral("M12")), QStringLiteral("5"));
    QTreeWidgetItem* first = fx.Tree().RootItem()->child(0);
    const QString copied = first->text(0);
    // The Edit dialog is opened on the production that is about to be copied and deleted, so the
    // deletion also happens while a dialog shows its subject.
    fx.Choose(first, ID_EDIT_PRODUCTION);
    fx.Tree().setCurrentItem(fx.Item(copied));
    QVERIFY(fx.Command(ID_EDIT_COPY));
    fx.Choose(fx.Item(copied), ID_DELETE_PRODUCTION);
    QVERIFY(fx.Command(ID_EDIT_PASTE));  // its ID is free again: nothing is asked
    QVERIFY(fx.Command(ID_EDIT_PASTE));
    QCOMPARE(fx.env.textLabels.size(), 1);  // the ID is taken now: asked, and cancelled
    fx.env.textAnswers = {QStringLiteral("99"), QStringLiteral("P99")};
    QVERIFY(fx.Command(ID_EDIT_PASTE));
    // One deletion and two successful pastes add one to the ten productions of the demo plan. The
    // cancelled paste adds nothing.
    QCOMPARE(fx.Plan().productions.count, 11);
    // Three cells, the deletion and two pastes. Copying, opening the Edit dialog and the cancelled
    // paste leave no step.
    QCOMPARE(fx.Stack().count(), 6);
    const QByteArray edited = fx.SavedBytes(QStringLiteral("edited.tkw"));

    while (fx.Stack().canUndo()) fx.Command(ID_EDIT_UNDO);
    QCOMPARE(fx.SavedBytes(QStringLiteral("undone.tkw")), file);
    while (fx.Stack().canRedo()) fx.Command(ID_EDIT_REDO);
    QCOMPARE(fx.SavedBytes(QStringLiteral("redone.tkw")), edited);
}

void PlanEditingTest::modifiedFlagFollowsTheSavedState() {
    Fixture fx;
    // The spy must exist before the first edit. Two edits and two undos then give four signals,
    // although the flag itself changes only twice: at the first edit and at the last undo.
    QSignalSpy flags(fx.doc, &platform::Document::modifiedFlagSet);
    fx.ShowMatrix();
    fx.TypeIntoCell(fx.Cell(QStringLiteral("Chair"), QStringLiteral("Wood")), QStringLiteral("1"));
    fx.TypeIntoCell(fx.Cell(QStringLiteral("Chair"), QStringLiteral("Wood")), QStringLiteral("2"));
    QVERIFY(fx.doc->IsModified());
    fx.Command(ID_EDIT_UNDO);
    QVERIFY(fx.doc->IsModified());
    fx.Command(ID_EDIT_UNDO);
    QVERIFY(!fx.doc->IsModified());
    // Every step is announced, not only the changes of the flag.
    QCOMPARE(flags.count(), 4);
    QCOMPARE(flags.last().at(0).toBool(), false);

    fx.Command(ID_EDIT_REDO);
    fx.Command(ID_FILE_SAVE);
    QVERIFY(!fx.doc->IsModified());
    // The save moved the clean state to after the first edit. Undo now leaves that state and makes
    // the plan modified, and redo returns to it.
    fx.Command(ID_EDIT_UNDO);
    QVERIFY(fx.doc->IsModified());
    fx.Command(ID_EDIT_REDO);
    QVERIFY(!fx.doc->IsModified());
    // Undone back to the saved state, the plan closes without a question.
    fx.Command(ID_EDIT_UNDO);
    // Saved once more with everything undone, so the clean state is again the start of the stack.
    // The redo and undo that follow end exactly there, and closing need not ask.
    fx.Command(ID_FILE_SAVE);
    fx.Command(ID_EDIT_REDO);
    fx.Command(ID_EDIT_UNDO);
    fx.Command(ID_FILE_CLOSE);
    AppFixture::Pump();
    QVERIFY(fx.env.saveChangesTitles.isEmpty());
    QCOMPARE(fx.PlanWindowCount(), 0);

    // A new plan stays modified until it is saved, whatever is undone.
    CTarnwickDoc* fresh = fx.NewPlan();
    QVERIFY(fresh && fresh->IsModified());
    // The command takes the material through a unique_ptr, so nothing is left for the test to
    // delete. Undoing it brings the stack back to its start, which is no saved state for a plan
    // that was never saved.
    fresh->PushEdit(NewAddMaterialCommand(*fresh, std::unique_ptr<Material>(NewMaterial(u"X", u"X", 0, 1))));
    fresh->UndoStack().undo();
    QVERIFY(fresh->IsModified());
}

void PlanEditingTest::editMenuNamesTheStepToUndo() {
    Fixture fx;
    QAction* undo = fx.Frame().ActionFor(ID_EDIT_UNDO);
    QAction* redo = fx.Frame().ActionFor(ID_EDIT_REDO);
    // The actions are enabled, disabled and renamed by this call, so it has to come before their
    // state is read.
    fx.Frame().UpdateCommandUi();
    QVERIFY(!undo->isEnabled());
    QVERIFY(!redo->isEnabled());
    QVERIFY(undo->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Z)));
    QVERIFY(redo->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Y)));
    QVERIFY(redo->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)));

    fx.env.yesNoAnswer = true;
    fx.Choose(fx.Item(QStringLiteral("Table[1,6]")), ID_DELETE_PRODUCTION);
    fx.Frame().UpdateCommandUi();
    QVERIFY(undo->isEnabled());
    // The text after the tab is what a menu shows as the shortcut. The step's name has to go
    // before it, between the command word and the tab.
    QCOMPARE(undo->text(), QStringLiteral("&Undo Delete Production\tCtrl+Z"));
    fx.Command(ID_EDIT_UNDO);
    QCOMPARE(redo->text(), QStringLiteral("&Redo Delete Production\tCtrl+Y"));
    QVERIFY(!undo->isEnabled());
    // Cut, Copy and Paste act where the focus is; the toolbar's buttons follow.
    fx.Tree().setFocus();
    fx.Frame().UpdateCommandUi();
    for (int command : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE}) QVERIFY(fx.Frame().ActionFor(command)->isEnabled());
}

void PlanEditingTest::deleteProductionAsksAndUndoPutsItBack() {
    Fixture fx;
    const QStringList before = fx.ProductionIds();
    // The file lists P3 before P1; reading puts the later of two equal names first, which gives
    // P1, P3, P2.
    QCOMPARE(before, (QStringList{QStringLiteral("P1"), QStringLiteral("P3"), QStringLiteral("P2")}));
    // No: nothing happens. The question names the production.
    fx.Choose(fx.Item(QStringLiteral("chair[1,7]")), ID_DELETE_PRODUCTION);
    QCOMPARE(fx.env.yesNoQuestions, QStringList{QStringLiteral("Delete production chair (Production ID: P3)?")});
    QCOMPARE(fx.ProductionIds(), before);
    QCOMPARE(fx.Stack().count(), 0);

    // Yes, with the Delete key, while the production's detail page and Edit dialog show.
    fx.env.yesNoAnswer = true;
    // The Edit dialog does not block, so the test can go on to delete the very production it
    // shows.
    fx.Choose(fx.Item(QStringLiteral("chair[1,7]")), ID_EDIT_PRODUCTION);
    QVERIFY(fx.Tree().EditDialog().isVisible());
    fx.Tree().setCurrentItem(fx.Item(QStringLiteral("chair[1,7]")));
    // Sent to the tree itself. The key acts on the current item, which the line before has set.
    QTest::keyClick(&fx.Tree(), Qt::Key_Delete);
    AppFixture::Pump();
    QCOMPARE(fx.ProductionIds(), (QStringList{QStringLiteral("P1"), QStringLiteral("P2")}));
    QVERIFY(!fx.Item(QStringLiteral("chair[1,7]")));
    QVERIFY(!fx.Tree().EditDialog().isVisible());
    QVERIFY(!fx.Matrix().DetailWindow().isVisible());
    // The detail page keeps a pointer to the production it shows. It has to be cleared with the
    // deletion, or the page would point at a record that is no longer in the plan.
    QCOMPARE(fx.Matrix().DetailWindow().m_pProduction, nullptr);
    // Its ingredients went with it; plan materials stay.
    QCOMPARE(fx.MaterialIds().size(), 4);
    QVERIFY(!fx.Cell(QStringLiteral("chair"), QStringLiteral("Steel")).isValid());

    fx.Command(ID_EDIT_UNDO);
    // Back behind "Chair", where Add would have put it first.
    QCOMPARE(fx.ProductionIds(), before);
    QVERIFY(fx.Item(QStringLiteral("chair[1,7]")));
    fx.ShowMatrix();
    // The third production was given 1.5 + 2 of Steel, so 3.50 shows that the column came back
    // with its own ingredients.
    QCOMPARE(fx.Shown(QStringLiteral("chair"), QStringLiteral("Steel")), QStringLiteral("3.50"));
    QCOMPARE(fx.SavedBytes(QStringLiteral("back.tkw")), fx.opened);
}

void PlanEditingTest::matrixCellsEditAmountsAndAvailability() {
    Fixture fx;
    fx.ShowMatrix();
    QCOMPARE(fx.Shown(QStringLiteral("Chair"), QStringLiteral("Wood")), QStringLiteral("0.00"));
    // An empty editor for a resource the production does not need; its amount otherwise.
    QCOMPARE(fx.Cell(QStringLiteral("Chair"), QStringLiteral("Wood")).data(Qt::EditRole).toString(), QString());
    QCOMPARE(fx.Cell(QStringLiteral("Chair"), QStringLiteral("Steel")).data(Qt::EditRole).toString(),
             QStringLiteral("1.50"));

    // Spaces around the number are accepted and dropped: the stored amount is 12.5.
    fx.TypeIntoCell(fx.Cell(QStringLiteral("Chair"), QStringLiteral("Wood")), QStringLiteral(" 12.5 "));
    const Material* wood = fx.Plan().productions.FindById(u"P1")->ingredients.FindById(u"W");
    QVERIFY(wood);
    // The new ingredient takes its name and available amount from the plan's material with this
    // row's ID; only the required amount comes from the entry.
    QCOMPARE(wood->name, tarnwick::Text(u"Wood"));
    QCOMPARE(wood->amountPerUnit, 12.5f);
    QCOMPARE(wood->available, 7.5f);
    QCOMPARE(fx.Shown(QStringLiteral("Chair"), QStringLiteral("Wood")), QStringLiteral("12.50"));

    // Leaving an editor as it came is no step.
    fx.TypeIntoCell(fx.Cell(QStringLiteral("Chair"), QStringLiteral("Wood")), QStringLiteral("12.50"));
    QCOMPARE(fx.Stack().count(), 1);

    fx.TypeIntoCell(fx.Cell(QStringLiteral("Chair"), QStringLiteral("Wood")), QString());
    // An empty entry removes the ingredient itself and does not store a zero. The cell then shows
    // 0.00 as it did at the start.
    QVERIFY(!fx.Plan().productions.FindById(u"P1")->ingredients.FindById(u"W"));
    QCOMPARE(fx.Shown(QStringLiteral("Chair"), QStringLiteral("Wood")), QStringLiteral("0.00"));

    fx.TypeIntoCell(fx.Cell(QStringLiteral("Available Resources"), QStringLiteral("Wood")), QStringLiteral("8"));
    QCOMPARE(fx.Plan().materials.FindById(u"W")->available, 8.0f);
    QCOMPARE(fx.Shown(QStringLiteral("Available Resources"), QStringLiteral("Wood")), QStringLiteral("8.00"));
    QCOMPARE(fx.Stack().undoText(), QStringLiteral("Edit Available Amount"));
    fx.Command(ID_EDIT_UNDO);
    QCOMPARE(fx.Shown(QStringLiteral("Available Resources"), QStringLiteral("Wood")), QStringLiteral("7.50"));
    // The first undo took back the available amount. This one takes back the removal, so the
    // amount from before it, 12.50, shows again.
    fx.Command(ID_EDIT_UNDO);
    QCOMPARE(fx.Shown(QStringLiteral("Chair"), QStringLiteral("Wood")), QStringLiteral("12.50"));
    // F2 edits too.
    fx.Matrix().setCurrentIndex(fx.Cell(QStringLiteral("Chair"), QStringLiteral("Wood")));
    QTest::keyClick(&fx.Matrix(), Qt::Key_F2);
    QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
}

void PlanEditingTest::refusedEntriesChangeNothing() {
    struct Case {
        const char* name;
        QString production;  // column title
        QString material;    // row title
        QString typed;
        QString message;
    };
    // The last column has a title and no production, so messages about its cells name the column
    // where others give a production ID.
    const QString available = QStringLiteral("Available Resources");
    // Each message names the cell: the production's ID (or the column) and the material's.
    const Case cases[] = {
        {"letters", QStringLiteral("Chair"), QStringLiteral("Steel"), QStringLiteral("abc"),
         QStringLiteral("P1 / S: Inputed required amount is not a number.")},
        {"sign", QStringLiteral("Chair"), QStringLiteral("Wood"), QStringLiteral("-1"),
         QStringLiteral("P1 / W: Inputed required amount is not a number.")},
        {"two points", available, QStringLiteral("Steel"), QStringLiteral("1.2.3"),
         QStringLiteral("Available Resources / S: Inputed available amount is not a number.")},
        {"empty available", available, QStringLiteral("Steel"), QStringLiteral("  "),
         QStringLiteral("Available Resources / S: Please input available amount.")},
    };
    Fixture fx;
    fx.ShowMatrix();
    const QByteArray opened = fx.opened;
    for (const Case& c : cases) {
        fx.env.messages.clear();
        // The entry refused in the row before is open again in its cell. Moving on to the next
        // cell drops it without a further message, so one message per row is what has to be found.
        fx.TypeIntoCell(fx.Cell(c.production, c.material), c.typed);
        QCOMPARE(fx.env.messages, QStringList{c.message});
        QCOMPARE(fx.Stack().count(), 0);
    }

    // A resource the production needs under another name: one ID, one ingredient.
    fx.env.messages.clear();
    // Table already needs W, but calls it "Timber", so the row "Wood" shows 0.00 for it. Storing 5
    // there would give the production a second ingredient with the same ID.
    fx.TypeIntoCell(fx.Cell(QStringLiteral("Table"), QStringLiteral("Wood")), QStringLiteral("5"));
    QCOMPARE(fx.env.messages, QStringList{QStringLiteral("P2 / W: Resource W is already in the list. You can remove "
                                                         "it first and then add it again with new data.")});

    // A pasted block is checked whole before anything changes.
    fx.SelectCells(fx.Cell(QStringLiteral("Chair"), QStringLiteral("Bolt")),
                   fx.Cell(QStringLiteral("Chair"), QStringLiteral("Bolt")));
    fx.env.messages.clear();
    // The block starts at Chair and Bolt: 1 and 2 go into that row, 3 and x into the next. The x
    // therefore belongs one row down and one column to the right, and the three valid numbers
    // before it must not be stored either.
    QVERIFY(!fx.Matrix().PasteBlock(QStringLiteral("1\t2\n3\tx\n")));
    // The first refused value and its cell.
    const QModelIndex bolt = fx.Cell(QStringLiteral("Chair"), QStringLiteral("Bolt"));
    QCOMPARE(fx.env.messages, QStringList{"\"x\" in " + fx.Matrix().CellName(bolt.row() + 1, bolt.column() + 1) +
                                          ": Inputed required amount is not a number."});
    fx.SelectCells(fx.Cell(available, QStringLiteral("Wood")), fx.Cell(available, QStringLiteral("Wood")));
    // The available amounts are the last column, so a block two cells wide that starts there runs
    // over the right edge and is refused as a whole.
    QVERIFY(!fx.Matrix().PasteBlock(QStringLiteral("1\t2\n")));
    QCOMPARE(fx.env.messages.last(), QStringLiteral("The pasted cells do not fit the plan matrix."));
    QCOMPARE(fx.Stack().count(), 0);
    QVERIFY(!fx.doc->IsModified());
    QCOMPARE(fx.SavedBytes(QStringLiteral("after.tkw")), opened);
}

void PlanEditingTest::materialsDialogAddsEditsAndRemoves() {
    Fixture fx;
    fx.InMaterialsDialog([&](CDLGMaterials& dialog) {
        auto* list = dialog.ControlAs<QTreeWidget>(CDLGMaterials::kMaterialList);
        QCOMPARE(list->topLevelItemCount(), 4);
        // B2 comes first although B1 was at the head when the file was written: reading turned the
        // two equal names round.
        QTreeWidgetItem* first = list->topLevelItem(0);
        QCOMPARE((QStringList{first->text(0), first->text(1), first->text(2), first->text(3)}),
                 (QStringList{QStringLiteral("B2"), QStringLiteral("bolt"), QStringLiteral("0.00"),
                              QStringLiteral("40.00")}));

        // The checks of the entries, in order, with the dialogs' messages.
        const struct {
            // Each row breaks one rule and meets those before it, so its message shows which check
            // came first. The lower-case w is refused because of W: IDs are compared without
            // regard to case.
            QString name, id, price, available, message;
        } refused[] = {
            {QString(), QStringLiteral("N"), QStringLiteral("1"), QStringLiteral("1"),
             QStringLiteral("Please input resource name.")},
            {QStringLiteral("Nail"), QString(), QStringLiteral("1"), QStringLiteral("1"),
             QStringLiteral("Please input resource id.")},
            {QStringLiteral("Nail"), QStringLiteral("w"), QStringLiteral("1"), QStringLiteral("1"),
             QStringLiteral("Resource w is already in the list. You can remove it first and then add it again with new data.")},
            {QStringLiteral("Nail"), QStringLiteral("N"), QString(), QStringLiteral("1"),
             QStringLiteral("Please input the price.")},
            {QStringLiteral("Nail"), QStringLiteral("N"), QStringLiteral("1,5"), QStringLiteral("1"),
             QStringLiteral("Inputed price is not a number.")},
            {QStringLiteral("Nail"), QStringLiteral("N"), QStringLiteral("1"), QStringLiteral("x"),
             QStringLiteral("Inputed available amount is not a number.")},
        };
        // All four fields are typed anew in each round, so nothing left from the row before can
        // cause the message.
        for (const auto& r : refused) {
            Type(dialog, CDLGMaterials::kNameEdit, r.name);
            Type(dialog, CDLGMaterials::kIdEdit, r.id);
            Type(dialog, CDLGMaterials::kPriceEdit, r.price);
            Type(dialog, CDLGMaterials::kAvailableEdit, r.available);
            Press(dialog, CDLGMaterials::kAddMaterial);
            QCOMPARE(fx.env.messages.last(), r.message);
        }
        QCOMPARE(fx.Stack().count(), 0);

        // The fields still hold the last refused row, Nail with ID N and price 1. Only the faulty
        // available amount is replaced, and the same entry is then accepted.
        Type(dialog, CDLGMaterials::kAvailableEdit, QStringLiteral("30"));
        Press(dialog, CDLGMaterials::kAddMaterial);
        QCOMPARE(list->topLevelItemCount(), 5);
        QCOMPARE(fx.Plan().materials.FindById(u"N")->available, 30.0f);

        // In place: a refused value shows the stored one again.
        QTreeWidgetItem* wood = list->findItems(QStringLiteral("W"), Qt::MatchExactly, 0).value(0);
        wood->setText(CDLGMaterials::kAvailableColumn, QStringLiteral("lots"));
        AppFixture::Pump();
        QCOMPARE(fx.env.messages.last(), QStringLiteral("Inputed available amount is not a number."));
        // The item is looked up again by its ID instead of using the earlier pointer, which may no
        // longer be valid once the dialog has put the stored value back.
        wood = list->findItems(QStringLiteral("W"), Qt::MatchExactly, 0).value(0);
        QCOMPARE(wood->text(CDLGMaterials::kAvailableColumn), QStringLiteral("7.50"));
        wood->setText(CDLGMaterials::kAvailableColumn, QStringLiteral("9.5"));
        AppFixture::Pump();
        QCOMPARE(fx.Plan().materials.FindById(u"W")->available, 9.5f);

        // Removing: refused while productions need it, naming them; an unused one goes.
        list->setCurrentItem(list->findItems(QStringLiteral("S"), Qt::MatchExactly, 0).value(0));
        Press(dialog, CDLGMaterials::kRemoveMaterial);
        // The productions are named in the order of the plan's list, P1, P3, P2, and not in the
        // order of their IDs.
        QCOMPARE(fx.env.messages.last(), QStringLiteral("Material Steel (ID S) is needed by Chair (ID P1), "
                                                        "chair (ID P3), Table (ID P2) and can not be removed."));
        // Wood is needed under another name ("Timber"): IDs decide.
        list->setCurrentItem(list->findItems(QStringLiteral("W"), Qt::MatchExactly, 0).value(0));
        Press(dialog, CDLGMaterials::kRemoveMaterial);
        QCOMPARE(fx.env.messages.last(),
                 QStringLiteral("Material Wood (ID W) is needed by Table (ID P2) and can not be removed."));
        // No production needs N, the material added a moment ago, so it can go. The list is back
        // to its four rows.
        list->setCurrentItem(list->findItems(QStringLiteral("N"), Qt::MatchExactly, 0).value(0));
        Press(dialog, CDLGMaterials::kRemoveMaterial);
        QVERIFY(!fx.Plan().materials.FindById(u"N"));
        QCOMPARE(list->topLevelItemCount(), 4);
    });
    // Adding N, changing W's available amount and removing N make three steps. The refused entries
    // and refused removals left none.
    QCOMPARE(fx.Stack().count(), 3);
    // The matrix follows every step.
    fx.ShowMatrix();
    QVERIFY(!fx.Cell(QStringLiteral("Chair"), QStringLiteral("Nail")).isValid());
    QCOMPARE(fx.Shown(QStringLiteral("Available Resources"), QStringLiteral("Wood")), QStringLiteral("9.50"));
    fx.Command(ID_EDIT_UNDO);
    QCOMPARE(fx.Shown(QStringLiteral("Available Resources"), QStringLiteral("Nail")), QStringLiteral("30.00"));
    // Undo puts N back where its name belongs, between Bolt and Steel, and not at the end of the
    // list.
    QCOMPARE(fx.MaterialIds(), (QStringList{QStringLiteral("B2"), QStringLiteral("B1"), QStringLiteral("N"),
                                            QStringLiteral("S"), QStringLiteral("W")}));
}

void PlanEditingTest::productionsCopyAndPasteBetweenPlans() {
    Fixture fx;
    fx.Tree().setCurrentItem(fx.Item(QStringLiteral("Chair[1,5]")));
    fx.Tree().setFocus();
    QVERIFY(fx.Command(ID_EDIT_COPY));
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // The clipboard carries the production in the application's own format and, beside it, as text
    // for other programs. Paste needs the first to bring in a whole production.
    QVERIFY(data && data->hasFormat(QStringLiteral("application/x-tarnwick-production")));
    QCOMPARE(data->text(), QStringLiteral("ID\tName\tMinimum\tMaximum\tPrice\tCost\n"
                                          "P1\tChair\t1\t5\t30.50\t12.00\n"
                                          "Resource ID\tResource Name\tRequired\tAvailable\n"
                                          "B2\tbolt\t2.00\t40.00\n"
                                          "B1\tBolt\t4.00\t50.25\n"
                                          "S\tSteel\t1.50\t100.00\n"));

    // Into the same plan: a new ID is asked for (Cancel adds nothing), then a new name.
    QVERIFY(fx.Command(ID_EDIT_PASTE));
    // No answer has been prepared, so the question for a new ID counts as cancelled. It was still
    // asked, which the count shows.
    QCOMPARE(fx.env.textLabels.size(), 1);
    QVERIFY(fx.env.textLabels[0].startsWith(QStringLiteral("This production is already in the plan.")));
    QCOMPARE(fx.Stack().count(), 0);
    // "p2" is refused because P2 is in the plan, letter case aside, and the ID is asked for again.
    // P7 is free, and the name Chair being taken leads to the question for a name.
    fx.env.textAnswers = {QStringLiteral("p2"), QStringLiteral("P7"), QStringLiteral("Armchair")};
    QVERIFY(fx.Command(ID_EDIT_PASTE));
    // One question from the cancelled paste and three from this one: the ID twice and the name
    // once.
    QCOMPARE(fx.env.textLabels.size(), 4);
    const Production* pasted = fx.Plan().productions.FindById(u"P7");
    QVERIFY(pasted);
    QCOMPARE(pasted->name, tarnwick::Text(u"Armchair"));
    QCOMPARE(pasted->label, tarnwick::Text(u"Armchair[1,5]"));
    QCOMPARE(pasted->ingredients.head->id, tarnwick::Text(u"B2"));  // equal names keep their order
    QVERIFY(fx.Item(QStringLiteral("Armchair[1,5]")));
    QCOMPARE(fx.Stack().undoText(), QStringLiteral("Paste Production"));

    // Into another plan: the production with the plan materials it needs.
    fx.Tree().setCurrentItem(fx.Item(QStringLiteral("Chair[1,5]")));
    // Cut leaves the production on the clipboard while it goes from this plan, so the paste that
    // follows cannot depend on the original still being there.
    QVERIFY(fx.Command(ID_EDIT_CUT));
    QVERIFY(!fx.Plan().productions.FindById(u"P1"));
    CTarnwickDoc* other = fx.NewPlan();
    QVERIFY(other && other != fx.doc);
    // The new plan's window is the active one now, so this is its tree. Paste acts where the focus
    // is, and without this line it could go elsewhere.
    fx.AppFixture::Tree()->setFocus();
    QVERIFY(fx.Command(ID_EDIT_PASTE));
    const Production* copy = other->plan.productions.FindById(u"P1");
    QVERIFY(copy);
    QCOMPARE(copy->price, 30.5f);
    QCOMPARE(copy->ingredients.count, 3);
    // The new plan had no materials. The three that Chair needs, B2, B1 and S, came along with it,
    // with their available amounts.
    QCOMPARE(other->plan.materials.count, 3);
    QCOMPARE(other->plan.materials.FindById(u"B1")->available, 50.25f);
    // A single undo takes back the production and the three materials together, so the paste was
    // one step and not four.
    other->UndoStack().undo();
    QCOMPARE(other->plan.productions.count, 0);
    QCOMPARE(other->plan.materials.count, 0);
}

void PlanEditingTest::blocksCopyAsSpreadsheetTextAndPasteAsOneStep() {
    Fixture fx;
    fx.ShowMatrix();
    const QString available = QStringLiteral("Available Resources");
    // The columns Chair and chair stand next to each other, as do the rows bolt and Bolt, so the
    // block is two by two. Rows end with a line feed and cells are parted by tabs.
    fx.SelectCells(fx.Cell(QStringLiteral("Chair"), QStringLiteral("bolt")),
                   fx.Cell(QStringLiteral("chair"), QStringLiteral("Bolt")));
    fx.Matrix().setFocus();
    QVERIFY(fx.Command(ID_EDIT_COPY));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("2.00\t2.00\n4.00\t4.00\n"));

    // From a spreadsheet: CR LF lines, an empty cell removes an ingredient, the last
    // column is the available amount.
    fx.SelectCells(fx.Cell(QStringLiteral("Table"), QStringLiteral("Steel")),
                   fx.Cell(QStringLiteral("Table"), QStringLiteral("Steel")));
    // Table is the last production, so the second column of the block falls on the available
    // amounts. 7 and 110 go into the Steel row, the empty cell and 8.5 into the Wood row below.
    QApplication::clipboard()->setText(QStringLiteral("7\t110\r\n\t8.5\r\n"));
    QVERIFY(fx.Command(ID_EDIT_PASTE));
    // Four cells were pasted in two columns of different kinds, and one undo has to take them all
    // back.
    QCOMPARE(fx.Stack().count(), 1);
    QCOMPARE(fx.Stack().undoText(), QStringLiteral("Paste"));
    QCOMPARE(fx.Shown(QStringLiteral("Table"), QStringLiteral("Steel")), QStringLiteral("7.00"));
    QCOMPARE(fx.Shown(available, QStringLiteral("Steel")), QStringLiteral("110.00"));
    QCOMPARE(fx.Shown(available, QStringLiteral("Wood")), QStringLiteral("8.50"));
    fx.Command(ID_EDIT_UNDO);
    QCOMPARE(fx.Shown(QStringLiteral("Table"), QStringLiteral("Steel")), QStringLiteral("2.50"));
    QCOMPARE(fx.Shown(available, QStringLiteral("Wood")), QStringLiteral("7.50"));

    // Cut empties the amounts (their ingredients go) and keeps the available amounts.
    fx.SelectCells(fx.Cell(QStringLiteral("Table"), QStringLiteral("bolt")), fx.Cell(available, QStringLiteral("Bolt")));
    QVERIFY(fx.Command(ID_EDIT_CUT));
    // The available amounts are copied with the block although Cut does not empty them.
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("2.00\t40.00\n4.00\t50.25\n"));
    // Table needs four resources. The cut removed bolt and Bolt, which leaves Steel and Timber.
    QCOMPARE(fx.Plan().productions.FindById(u"P2")->ingredients.count, 2);
    QCOMPARE(fx.Shown(available, QStringLiteral("Bolt")), QStringLiteral("50.25"));
    fx.Command(ID_EDIT_UNDO);
    QVERIFY(!fx.doc->IsModified());
    QCOMPARE(fx.SavedBytes(QStringLiteral("back.tkw")), fx.opened);
}

void PlanEditingTest::editDialogFollowsUndoOfItsResources() {
    Fixture fx;
    fx.Choose(fx.Item(QStringLiteral("Table[1,6]")), ID_EDIT_PRODUCTION);
    CDLGEditProduction& edit = fx.Tree().EditDialog();
    auto* rows = platform::FindControlAs<QTreeWidget>(&edit, 1022);
    // Table is the production with the extra "Timber", so its dialog lists four resources where
    // the others have three.
    QCOMPARE(rows->topLevelItemCount(), 4);
    // Counted from zero, this is the third row, Steel, after bolt and Bolt. Undo has to bring it
    // back to the same row.
    rows->setCurrentItem(rows->topLevelItem(2));
    Press(edit, 1024);  // Remove Resource: at once, an undo step of its own
    QCOMPARE(rows->topLevelItemCount(), 3);
    QCOMPARE(fx.Plan().productions.FindById(u"P2")->ingredients.count, 3);
    QVERIFY(fx.doc->IsModified());
    QCOMPARE(fx.Stack().undoText(), QStringLiteral("Remove Resource"));
    fx.Command(ID_EDIT_UNDO);
    // The dialog is still open while the command runs, so its list has to follow the plan and not
    // only what was done in the dialog itself.
    QCOMPARE(rows->topLevelItemCount(), 4);
    QCOMPARE(rows->topLevelItem(2)->text(1), QStringLiteral("S"));
    QVERIFY(!fx.doc->IsModified());
    // An OK that changes nothing is no step.
    Press(edit, platform::kIdOk);
    AppFixture::Pump();
    // The index counts the steps in force and not those kept for redo. The undone removal is still
    // on the stack, so the count would not be zero here.
    QCOMPARE(fx.Stack().index(), 0);
}

void PlanEditingTest::matrixKeysWorkAsInASpreadsheet() {
    Fixture fx;
    fx.ShowMatrix();
    CTarnwickView& view = fx.Matrix();
    PlanMatrixModel& model = view.Matrix();
    const auto at = [&model](int row, int column) { return model.index(row, column); };
    const auto shown = [&model](int row, int column) { return model.CellText(row, column).trimmed(); };
    view.setFocus();
    view.setCurrentIndex(at(1, 1));
    // The first key typed starts the entry with itself; the key that ends it decides
    // where the current cell goes.
    const auto type = [&view](const QString& text, Qt::Key end, Qt::KeyboardModifiers modifiers = {}) {
        // The first character goes to the matrix, which opens the editor; the rest goes to the
        // editor itself. Typing starts from that character alone and does not add to the old
        // amount.
        QTest::keyClick(&view, text.at(0).toLatin1());
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY2(editor, "typing did not start an entry");
        QCOMPARE(editor->text(), text.left(1));
        QTest::keyClicks(editor, text.mid(1));
        QTest::keyClick(editor, end, modifiers);
        AppFixture::Pump();
    };
    // One entry, the key that ends it, and the cell that must be current afterwards. The cells are
    // given as row and column of the model, where column 0 holds the material names.
    struct Step {
        QString typed;
        Qt::Key end;
        Qt::KeyboardModifiers modifiers;
        int row, column;      // the cell typed into
        int nextRow, nextColumn;
    };
    // Return and the keypad's Enter go down, Tab goes right, and Shift turns each direction round.
    // Backtab is listed as well because Shift+Tab can arrive as that key. From column 1 it leads
    // to column 0.
    const Step steps[] = {
        {QStringLiteral("7.25"), Qt::Key_Return, {}, 1, 1, 2, 1},
        {QStringLiteral("3"), Qt::Key_Tab, {}, 2, 1, 2, 2},
        {QStringLiteral("4.5"), Qt::Key_Tab, Qt::ShiftModifier, 2, 2, 2, 1},
        {QStringLiteral("5"), Qt::Key_Backtab, Qt::ShiftModifier, 2, 1, 2, 0},
        {QStringLiteral("6"), Qt::Key_Enter, {}, 2, 1, 3, 1},
        {QStringLiteral("8"), Qt::Key_Return, Qt::ShiftModifier, 3, 1, 2, 1},
    };
    for (const Step& step : steps) {
        // Set for each step, so that a wrong move fails in its own row and does not shift the ones
        // after it.
        view.setCurrentIndex(at(step.row, step.column));
        type(step.typed, step.end, step.modifiers);
        QCOMPARE(shown(step.row, step.column), QString::number(step.typed.toDouble(), 'f', 2));
        QCOMPARE(view.currentIndex(), at(step.nextRow, step.nextColumn));
    }
    const int stored = fx.Stack().count();
    // Each of the six entries is a step of its own. Cell (2, 1) is written three times, with 3, 5
    // and 6, and each time the amount really changes; storing the same amount would leave no step.
    QCOMPARE(stored, 6);
    // Escape leaves the cell as it was.
    view.setCurrentIndex(at(1, 1));
    QTest::keyClick(&view, '9');
    // The focus is in the editor that the 9 opened, so Escape goes there and not to the matrix.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    AppFixture::Pump();
    QCOMPARE(shown(1, 1), QStringLiteral("7.25"));
    QCOMPARE(fx.Stack().count(), stored);
    // Without an entry open the same keys only move.
    const std::pair<std::pair<Qt::Key, Qt::KeyboardModifiers>, QModelIndex> moves[] = {
        {{Qt::Key_Return, {}}, at(2, 1)},
        {{Qt::Key_Tab, {}}, at(2, 2)},
        {{Qt::Key_Tab, Qt::ShiftModifier}, at(2, 1)},
        {{Qt::Key_Return, Qt::ShiftModifier}, at(1, 1)},
    };
    // The moves form a chain, each starting where the last one ended: from (1, 1) to (2, 1), (2,
    // 2), back to (2, 1) and to (1, 1). Changing one row changes what the next must expect.
    for (const auto& [key, expected] : moves) {
        QTest::keyClick(&view, key.first, key.second);
        QCOMPARE(view.currentIndex(), expected);
    }
    QCOMPARE(fx.Stack().count(), stored);
}

void PlanEditingTest::deleteEmptiesTheSelectedCellsAsOneStep() {
    Fixture fx;
    fx.ShowMatrix();
    CTarnwickView& view = fx.Matrix();
    PlanMatrixModel& model = view.Matrix();
    const QString available = QStringLiteral("Available Resources");
    const QModelIndex from = fx.Cell(QStringLiteral("Chair"), QStringLiteral("Steel"));
    const QModelIndex to = fx.Cell(available, QStringLiteral("Wood"));
    QVERIFY(from.isValid() && to.isValid());
    // The block spans the rows Steel and Wood and runs from the first production to the available
    // amounts. Taking the smaller and the larger row keeps it valid whichever of the two materials
    // comes first.
    fx.SelectCells(model.index(qMin(from.row(), to.row()), 1), model.index(qMax(from.row(), to.row()), to.column()));
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_Delete);
    QCOMPARE(fx.Stack().count(), 1);
    QCOMPARE(fx.Stack().undoText(), QStringLiteral("Delete"));
    // Stops before the last column, which holds the available amounts and is checked separately.
    for (int row = qMin(from.row(), to.row()); row <= qMax(from.row(), to.row()); ++row)
        for (int column = 1; column < to.column(); ++column)
            QCOMPARE(model.CellText(row, column), QStringLiteral("0.00"));
    // Available amounts cannot be empty: they stay, to the last digit.
    QCOMPARE(fx.Plan().materials.FindById(u"W")->available, 7.5f);
    QCOMPARE(fx.Plan().materials.FindById(u"B1")->available, 50.25f);

    const QModelIndex bolt = fx.Cell(QStringLiteral("Table"), QStringLiteral("Bolt"));
    fx.SelectCells(bolt, bolt);
    // Backspace has to do the same as Delete, here for a single cell, and adds a step of its own.
    // Two undos are needed to get back to the opened plan.
    QTest::keyClick(&view, Qt::Key_Backspace);
    QCOMPARE(fx.Stack().count(), 2);
    QCOMPARE(fx.Shown(QStringLiteral("Table"), QStringLiteral("Bolt")), QStringLiteral("0.00"));
    fx.Command(ID_EDIT_UNDO);
    fx.Command(ID_EDIT_UNDO);
    QVERIFY(!fx.doc->IsModified());
    QCOMPARE(fx.SavedBytes(QStringLiteral("back.tkw")), fx.opened);
}

void PlanEditingTest::refusedEntryStaysInItsCellForCorrection() {
    Fixture fx;
    fx.ShowMatrix();
    CTarnwickView& view = fx.Matrix();
    const QModelIndex steel = fx.Cell(QStringLiteral("Chair"), QStringLiteral("Steel"));
    fx.TypeIntoCell(steel, QStringLiteral("1,5"));
    QCOMPARE(fx.env.messages, QStringList{QStringLiteral("P1 / S: Inputed required amount is not a number.")});
    // Looked up by its cell and not by the focus, which proves that the editor was opened again
    // over the entry that was refused and not over a neighbour.
    auto* editor = qobject_cast<QLineEdit*>(view.indexWidget(steel));
    QVERIFY2(editor, "the refused entry is not open again");
    // The text comes back as typed, so the user can correct the comma instead of entering the
    // number again.
    QCOMPARE(editor->text(), QStringLiteral("1,5"));
    QCOMPARE(view.currentIndex(), steel);
    QCOMPARE(fx.Stack().count(), 0);
    // Corrected, it is stored.
    editor->setText(QStringLiteral("2.5"));
    // The corrected text goes through the same Return as a first entry. It leaves one step in all,
    // as the refused attempt left none.
    QTest::keyClick(editor, Qt::Key_Return);
    AppFixture::Pump();
    QCOMPARE(fx.Shown(QStringLiteral("Chair"), QStringLiteral("Steel")), QStringLiteral("2.50"));
    QCOMPARE(fx.Stack().count(), 1);

    // Left as it came back, it is dropped without telling again.
    fx.TypeIntoCell(fx.Cell(QStringLiteral("Table"), QStringLiteral("Steel")), QStringLiteral("x"));
    QCOMPARE(fx.env.messages.size(), 2);
    // Taking the focus away ends the entry. It would be refused a second time with the same
    // message, but the text has not been touched since, so it is dropped in silence.
    view.setFocus();
    AppFixture::Pump();
    QVERIFY(!view.indexWidget(fx.Cell(QStringLiteral("Table"), QStringLiteral("Steel"))));
    QCOMPARE(fx.env.messages.size(), 2);
    QCOMPARE(fx.Stack().count(), 1);
}

void PlanEditingTest::frozenColumnKeepsTheMaterialNamesInView() {
    AppFixture fx;
    const QString path = fx.env.Path(QStringLiteral("wide.tkw"));
    // This plan is built large so that the matrix is bigger than its window in both directions.
    // The check of the two scroll bars' maximum makes sure of it; without any scrolling the rest
    // would prove little.
    WriteUtf16File(path, PlanFileText(40, 30));
    QVERIFY(fx.OpenPlan(path));
    CTarnwickView& view = *fx.Matrix();
    QTableView* frozen = view.FrozenColumn();
    QVERIFY(frozen && frozen->isVisible());
    QCOMPARE(frozen->width(), view.columnWidth(0));
    // The frozen column starts inside the matrix's frame, at the top left corner, so that its
    // header and rows lie over those of the matrix.
    QCOMPARE(frozen->mapTo(&view, QPoint(0, 0)), QPoint(view.frameWidth(), view.frameWidth()));
    // Over the scrolling rows, under the detail page.
    const QObjectList stacking = view.children();
    // Among widgets with the same parent, a later one is drawn over an earlier one. The order of
    // the children therefore tells which covers which.
    QVERIFY(stacking.indexOf(view.viewport()) < stacking.indexOf(frozen));
    QVERIFY(stacking.indexOf(frozen) < stacking.indexOf(&view.DetailWindow()));
    // A production's title names it by ID as well, on hovering.
    const tarnwick::Production* third = view.Matrix().ProductionAt(3);
    // Column 0 is the material's name, so column 3 belongs to the third production.
    QVERIFY(third);
    QCOMPARE(view.Matrix().headerData(3, Qt::Horizontal, Qt::ToolTipRole).toString(),
             ToQString(third->name) + " (ID " + ToQString(third->id) + ")");

    QScrollBar* sideways = view.horizontalScrollBar();
    QScrollBar* down = view.verticalScrollBar();
    QVERIFY(sideways->maximum() > 0 && down->maximum() > 0);
    sideways->setValue(sideways->maximum());
    down->setValue(down->maximum());
    // The frozen column is a view of its own. It has to take over the vertical position to keep
    // names and amounts on the same line, and must stay at 0 sideways to keep the names in sight.
    QCOMPARE(frozen->verticalScrollBar()->value(), down->value());
    QCOMPARE(frozen->horizontalScrollBar()->value(), 0);
    // At the far right and bottom, the names of the rows in view are still at the left.
    const QModelIndex lastRow = view.Matrix().index(view.Matrix().rowCount() - 1, 0);
    // Four pixels from the left edge, at the height of the last row: a point inside the frozen
    // column wherever the matrix has been scrolled to.
    const QPoint inLastRow(4, frozen->visualRect(lastRow).center().y());
    QCOMPARE(frozen->indexAt(inLastRow), lastRow);
    QCOMPARE(frozen->indexAt(inLastRow).data().toString(), view.Matrix().CellText(lastRow.row(), 0));

    // A cell brought into view comes out from under the frozen column.
    const QModelIndex first = view.Matrix().index(lastRow.row(), 1);
    view.scrollTo(first);
    // The frozen column covers the left part of the viewport as wide as column 0. A cell that
    // starts further left would count as scrolled into view and still be hidden.
    QVERIFY(view.visualRect(first).left() >= view.columnWidth(0));
    // One width, whichever header is dragged.
    frozen->horizontalHeader()->resizeSection(0, 180);
    // The matrix keeps its own column 0 beneath the frozen one, and both widths must stay equal.
    // Otherwise column 1 would be partly covered, or a strip of the hidden column would show.
    QCOMPARE(view.columnWidth(0), 180);
    QCOMPARE(frozen->width(), 180);
}

// The test class has Q_OBJECT in a .cpp file, so the moc output is included below it, after the
// full declaration.
QTEST_MAIN(PlanEditingTest)
#include "plan_editing_test.moc"
