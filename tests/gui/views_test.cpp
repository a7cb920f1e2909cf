// SPDX-License-Identifier: MIT
// The plan window's panes on the real widgets: the tree and its clicks, the matrix,
// the detail page and the child frame's layout.
#include <QAction>
#include <QContextMenuEvent>
#include <QFontInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMdiArea>
#include <QTest>

#include "app/command_ids.h"
#include "planfile/plan_file.h"
#include "platform/text_edge.h"
#include "support/app_fixture.h"
#include "views/child_frame_constants.h"
#include "views/matrix_view_constants.h"
#include "views/tree_view_constants.h"

namespace {

// One type serves both lists. A plan's stock is made with amount 0 and a real `available`, as in
// (0, 2000) for Nails, while an ingredient carries the amount per unit and leaves `available` at
// 0.
tarnwick::Material* NewMaterial(const char16_t* id, const char16_t* name, float amount, float available) {
    auto* m = new tarnwick::Material;
    m->id = id;
    m->name = name;
    m->amountPerUnit = amount;
    m->available = available;
    return m;
}

// The limits are fixed at 1 and 5, which is why labels of these productions end in "[1,5]". The
// label itself is not set here; a test that needs a certain one assigns it afterwards.
tarnwick::Production* NewProduction(const char16_t* id, const char16_t* name, float cost, float price) {
    auto* p = new tarnwick::Production;
    p->id = id;
    p->name = name;
    p->cost = cost;
    p->price = price;
    p->minimum = 1;
    p->maximum = 5;
    return p;
}

// Chair and Table over Glue, Nails and Wood; Table names its wood "wood".
QString WriteFurniturePlan(const QString& path) {
    // Materials go in as Nails, Wood, Glue, so a view listing Glue first has not merely kept this
    // order. Prices are chosen for one gain and one loss: 22.5 - 20 = 2.5 for Chair and 47 - 50 =
    // -3 for Table. The path is returned so that the call can stand inside OpenPlan.
    tarnwick::Plan plan;
    plan.materials.Add(NewMaterial(u"N01", u"Nails", 0, 2000));
    plan.materials.Add(NewMaterial(u"W01", u"Wood", 0, 500));
    plan.materials.Add(NewMaterial(u"G01", u"Glue", 0, 7));
    auto* chair = NewProduction(u"C", u"Chair", 20, 22.5f);
    chair->ingredients.Add(NewMaterial(u"N01", u"Nails", 10, 0));
    chair->ingredients.Add(NewMaterial(u"W01", u"Wood", 2.5f, 0));
    plan.productions.Add(chair);
    auto* table = NewProduction(u"T", u"Table", 50, 47);
    table->ingredients.Add(NewMaterial(u"W01", u"wood", 6, 0));
    plan.productions.Add(table);
    tarnwick::WritePlanFile(plan, platform::ToText(path));
    return path;
}

// Reads the display text from the model rather than the painted cells, so the result does not
// depend on scrolling or on which columns fit. A cell without data gives an empty string.
QStringList RowTexts(CTarnwickView* view, int row) {
    QStringList texts;
    for (int c = 0; c < view->model()->columnCount(); ++c)
        texts << view->model()->index(row, c).data().toString();
    return texts;
}

QStringList HeaderTexts(CTarnwickView* view) {
    QStringList texts;
    for (int c = 0; c < view->model()->columnCount(); ++c)
        texts << view->model()->headerData(c, Qt::Horizontal).toString();
    return texts;
}

// Takes direct children only, in their present order, and works on a collapsed root as well.
QStringList ChildTexts(QTreeWidgetItem* root) {
    QStringList texts;
    for (int i = 0; i < root->childCount(); ++i) texts << root->child(i)->text(0);
    return texts;
}

// Clicks the middle of the item's rectangle in the viewport. An item under a collapsed parent has
// no such rectangle, so tests expand the root before clicking a production. Callers check the
// outcome as soon as this returns, hence the Pump at the end.
void Click(CLeftView* tree, QTreeWidgetItem* item, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(tree->viewport(), button, {}, tree->visualItemRect(item).center());
    AppFixture::Pump();
}

// What a popup menu held when it was shown. The three lists run in parallel: entry i of each
// describes the same action. Values are copied, so the checks do not need the menu to be alive any
// more.
struct ShownMenu {
    QString title;
    QStringList items;
    QList<int> commands;
    QList<bool> enabled;
};

}  // namespace

class ViewsTest : public QObject {
    Q_OBJECT
private slots:
    void treeShowsThePlanSortedAndCollapsed();
    void emptyAndUntrimmedLabelsAreMended();
    void matrixShowsProfitsAmountsAndAvailability();
    void emptyPlanMatrixHasTheFrameOfTheTable();
    void clicksSwitchBetweenMatrixAndDetailPage();
    void rightClicksOpenTheEditMenus();
    void labelEditingKeepsTheText();
    void detailPageIsPaintedAsSpecified();
    void childFrameKeepsTheTreeThreeHundredPixelsWide();
    void matrixContextMenuOffersTheEditCommands();
    void secondWindowOnAPlanHandsTheMessagesBack();
    void saveAsRenamesThePlanInEveryWindowOfIt();

private:
    // Kept out of the slots section because Qt Test runs each private slot as a test of its own.
    std::function<int(const platform::PopupMenuRequest&)> RecordMenus(QList<ShownMenu>& shown, int choose = 0);
};

// The callback keeps a reference to `shown`, so that list must be alive whenever a menu opens;
// `choose` is copied and returned as the answer to each menu.
std::function<int(const platform::PopupMenuRequest&)> ViewsTest::RecordMenus(QList<ShownMenu>& shown, int choose) {
    return [&shown, choose](const platform::PopupMenuRequest& request) {
        ShownMenu menu{request.menu->title(), {}, {}, {}};
        for (QAction* action : platform::CommandActions(*request.menu)) {
            menu.items << action->text();
            menu.commands << action->data().toInt();
            menu.enabled << action->isEnabled();
        }
        shown << menu;
        return choose;
    };
}

void ViewsTest::treeShowsThePlanSortedAndCollapsed() {
    AppFixture fx;
    QVERIFY(fx.NewPlan({QStringLiteral("Demo"), QDate(2022, 6, 10), true}));
    QTreeWidgetItem* root = fx.Tree()->RootItem();
    QCOMPARE(fx.Tree()->topLevelItemCount(), 1);
    // The date is written month first and without leading zeros: 10 June 2022 becomes 6-10-2022.
    QCOMPARE(root->text(0), QStringLiteral("Demo 6-10-2022"));
    QCOMPARE(root->childCount(), 10);
    QVERIFY(!root->isExpanded());
    const QStringList labels = ChildTexts(root);
    // Only the start of each label is compared, leaving the limits in brackets open. With four
    // digits in both numbers, P1001 to P1010 sort the same way as text and as numbers.
    QVERIFY(labels.first().startsWith(QStringLiteral("P1001 [")));
    QVERIFY(labels.last().startsWith(QStringLiteral("P1010 [")));

    // Items are sorted by text, not in the plan's order, ignoring case.
    const QString path = fx.env.Path(QStringLiteral("sorted.tkw"));
    QString text = PlanFileText(3, 1);
    text.replace(QStringLiteral("<name>Prod1</name>"), QStringLiteral("<name>beta</name>"));
    text.replace(QStringLiteral("<name>Prod2</name>"), QStringLiteral("<name>Alpha</name>"));
    text.replace(QStringLiteral("<name>Prod3</name>"), QStringLiteral("<name>Zulu</name>"));
    WriteUtf16File(path, text);
    QVERIFY(fx.OpenPlan(path));
    // The plan's order is beta, Alpha, Zulu, and a case-sensitive sort would give Alpha, Zulu,
    // beta, so this result rules out both. The tree is fetched anew because `root` belongs to the
    // Demo plan.
    QCOMPARE(ChildTexts(fx.Tree()->RootItem()), (QStringList{"Alpha[1,2]", "beta[1,1]", "Zulu[1,3]"}));
}

void ViewsTest::emptyAndUntrimmedLabelsAreMended() {
    AppFixture fx;
    CTarnwickDoc* doc = fx.NewPlan();
    auto* blank = NewProduction(u"1", u"Blank", 0, 0);
    blank->label = u"   ";
    auto* padded = NewProduction(u"2", u"Padded", 0, 0);
    padded->label = u"  Padded[1,5] ";
    doc->plan.productions.Add(blank);
    doc->plan.productions.Add(padded);
    // The productions went straight into the plan while its window was already open, so the tree
    // has to be filled again to take them in.
    fx.Tree()->FillTree();
    // Sorting must use the mended text. By the raw labels, three blanks would come before two
    // blanks and a P, and Untitled would be first.
    QCOMPARE(ChildTexts(fx.Tree()->RootItem()), (QStringList{"Padded[1,5]", "Untitled"}));
    // The mended text must reach the plan as well, not just the tree: a click finds its production
    // by comparing the item's text with these labels.
    QCOMPARE(platform::ToQString(blank->label), QStringLiteral("Untitled"));
    QCOMPARE(platform::ToQString(padded->label), QStringLiteral("Padded[1,5]"));
}

void ViewsTest::matrixShowsProfitsAmountsAndAvailability() {
    AppFixture fx;
    QVERIFY(fx.OpenPlan(WriteFurniturePlan(fx.env.Path(QStringLiteral("furniture.tkw")))));
    CTarnwickView* matrix = fx.Matrix();
    QCOMPARE(HeaderTexts(matrix), (QStringList{" ", "Chair", "Table", "Available Resources"}));
    // One row for the unit profit and one for each of the three materials.
    QCOMPARE(matrix->model()->rowCount(), 4);
    // Unit profit is price less cost. The blank in " 2.50" is part of the expected text and makes
    // it as long as "-3.00"; the amounts below, such as "0.00", have no such blank.
    QCOMPARE(RowTexts(matrix, 0), (QStringList{"Unit Profit", " 2.50", "-3.00", ""}));
    QCOMPARE(RowTexts(matrix, 1), (QStringList{"Glue", "0.00", "0.00", "7.00"}));
    QCOMPARE(RowTexts(matrix, 2), (QStringList{"Nails", "10.00", "0.00", "2000.00"}));
    // The matrix matches ingredients by exact name: Table's "wood" is not Wood.
    QCOMPARE(RowTexts(matrix, 3), (QStringList{"Wood", "2.50", "0.00", "500.00"}));
    // The label and production columns are 100 wide. Section 3, the last one here, holds the
    // available amounts and is wider.
    QCOMPARE(matrix->horizontalHeader()->sectionSize(0), 100);
    QCOMPARE(matrix->horizontalHeader()->sectionSize(2), 100);
    QCOMPARE(matrix->horizontalHeader()->sectionSize(3), 150);
    QVERIFY(!matrix->DetailWindow().isVisible());
    QCOMPARE(matrix->palette().color(QPalette::Base), QColor(255, 255, 218));
    QCOMPARE(matrix->palette().color(QPalette::Text), QColor(255, 0, 0));
    QCOMPARE(fx.Tree()->palette().color(QPalette::Base), QColor(255, 255, 218));
    QCOMPARE(fx.Tree()->palette().color(QPalette::Text), QColor(255, 0, 0));
}

// The table has two columns more than there are productions and one row more than there are
// materials. Furniture gives 4 by 4; with nothing in the plan, 2 columns and 1 row remain.
void ViewsTest::emptyPlanMatrixHasTheFrameOfTheTable() {
    AppFixture fx;
    QVERIFY(fx.NewPlan());
    QCOMPARE(HeaderTexts(fx.Matrix()), (QStringList{" ", "Available Resources"}));
    QCOMPARE(fx.Matrix()->model()->rowCount(), 1);
    QCOMPARE(RowTexts(fx.Matrix(), 0), (QStringList{"Unit Profit", ""}));
}

void ViewsTest::clicksSwitchBetweenMatrixAndDetailPage() {
    AppFixture fx;
    CTarnwickDoc* doc = fx.OpenPlan(WriteFurniturePlan(fx.env.Path(QStringLiteral("furniture.tkw"))));
    QVERIFY(doc);
    CLeftView* tree = fx.Tree();
    CTarnwickView* matrix = fx.Matrix();
    // The tree starts collapsed, and a production can be clicked only once it is visible.
    tree->expandItem(tree->RootItem());
    QTreeWidgetItem* table = tree->RootItem()->child(1);
    QCOMPARE(table->text(0), QStringLiteral("Table[1,5]"));

    Click(tree, table);
    QVERIFY(matrix->DetailWindow().isVisible());
    // The page points at the document's own production, not at a copy.
    QCOMPARE(matrix->DetailWindow().m_pProduction, doc->plan.productions.FindByLabel(u"Table[1,5]"));
    // While the page is up the matrix has no columns at all; a click on the root has to build them
    // again.
    QCOMPARE(matrix->model()->columnCount(), 0);
    QCOMPARE(matrix->DetailWindow().geometry(), QRect(0, 0, 500, 300));

    Click(tree, tree->RootItem());
    QVERIFY(!matrix->DetailWindow().isVisible());
    // Hiding the page must also drop its pointer, so that it does not hold on to a production it
    // no longer shows.
    QVERIFY(!matrix->DetailWindow().m_pProduction);
    QCOMPARE(matrix->model()->columnCount(), 4);
    QCOMPARE(matrix->model()->rowCount(), 4);

    // An item whose text names no production shows the page's background only.
    table->setText(0, QStringLiteral("Nothing[0,0]"));
    // The plan still contains Table[1,5]; only the item's text has changed. The lookup therefore
    // goes by that text and not by the item's position.
    Click(tree, table);
    QVERIFY(matrix->DetailWindow().isVisible());
    QVERIFY(!matrix->DetailWindow().m_pProduction);

    // Equal labels lead to the first production of that label in plan order.
    tarnwick::Production* chair = doc->plan.productions.FindByLabel(u"Chair[1,5]");
    // Two items now read Chair[1,5], and a click on the second must lead to the same production as
    // the first.
    table->setText(0, QStringLiteral("Chair[1,5]"));
    Click(tree, table);
    QCOMPARE(matrix->DetailWindow().m_pProduction, chair);
}

void ViewsTest::rightClicksOpenTheEditMenus() {
    AppFixture fx;
    CTarnwickDoc* doc = fx.OpenPlan(WriteFurniturePlan(fx.env.Path(QStringLiteral("furniture.tkw"))));
    QList<ShownMenu> shown;
    fx.env.hooks->popupMenu = RecordMenus(shown, ID_ADD_PRODUCTION);
    CLeftView* tree = fx.Tree();
    tree->expandItem(tree->RootItem());
    QTreeWidgetItem* chair = tree->RootItem()->child(0);

    Click(tree, chair, Qt::RightButton);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].title, QStringLiteral("Edit Production"));
    QCOMPARE(shown[0].items, (QStringList{"Edit Production", "Delete Production"}));
    QCOMPARE(shown[0].commands, (QList<int>{ID_EDIT_PRODUCTION, ID_DELETE_PRODUCTION}));
    // A right click does what a left click does before its menu matters: it makes the item current
    // and brings up its page.
    QCOMPARE(tree->currentItem(), chair);
    QCOMPARE(tree->ClickedItem(), chair);
    QVERIFY(fx.Matrix()->DetailWindow().isVisible());
    QCOMPARE(fx.Matrix()->DetailWindow().m_pProduction, doc->plan.productions.FindByLabel(u"Chair[1,5]"));

    Click(tree, tree->RootItem(), Qt::RightButton);
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1].title, QStringLiteral("Edit Plan"));
    QCOMPARE(shown[1].items, (QStringList{"Add Production", "Materials..."}));
    QCOMPARE(shown[1].commands, (QList<int>{ID_ADD_PRODUCTION, ID_PLAN_MATERIALS}));
    // The root's menu comes with the matrix, just as a left click on the root would bring it back.
    QVERIFY(!fx.Matrix()->DetailWindow().isVisible());
    QCOMPARE(fx.Matrix()->model()->columnCount(), 4);

    // Empty space, or an item naming no production: no menu at all.
    QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, QPoint(5, tree->viewport()->height() - 5));
    chair->setText(0, QStringLiteral("Nothing[0,0]"));
    Click(tree, chair, Qt::RightButton);
    // The count is still two after two further right clicks, which shows that neither opened a
    // menu.
    QCOMPARE(shown.size(), 2);
}

// An item's text is the key to its production, so a finished edit must leave it as it was;
// otherwise later clicks would find nothing.
void ViewsTest::labelEditingKeepsTheText() {
    AppFixture fx;
    QVERIFY(fx.OpenPlan(WriteFurniturePlan(fx.env.Path(QStringLiteral("furniture.tkw")))));
    CLeftView* tree = fx.Tree();
    tree->expandItem(tree->RootItem());
    QTreeWidgetItem* chair = tree->RootItem()->child(0);
    tree->setCurrentItem(chair);
    tree->editItem(chair);
    // Qt creates the editor as a child of the viewport when editing starts. A null result here
    // means that editing never began.
    auto* editor = tree->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    editor->setText(QStringLiteral("Renamed"));
    QTest::keyClick(editor, Qt::Key_Return);
    // Qt's item delegates queue the commit that Return causes. Without this the text would be read
    // before the edit had a chance to change it.
    AppFixture::Pump();
    QCOMPARE(chair->text(0), QStringLiteral("Chair[1,5]"));
}

// Needs no application fixture: the page is a widget on its own that draws whichever production it
// is pointed at.
void ViewsTest::detailPageIsPaintedAsSpecified() {
    tarnwick::Production production;
    production.name = u"Widget";
    production.id = u"W7";
    production.price = 1467;
    production.cost = 5.5f;
    production.minimum = 0;
    production.maximum = 65535;
    // Money is padded to five characters after two blanks, so 5.5 shows as "   5.50" with three
    // blanks in all, while 1467.00 is longer and gets no padding.
    QCOMPARE(CTkwView::PageLines(production),
             (QStringList{"Production Name:  Widget", "Production ID:  W7", "Production Price:  1467.00",
                          "Production Cost:   5.50",
                          "Minimum Number to Make:  0     Maximum Number to Make:  65535"}));
    // The sizes fit 11 points at 72 to the inch, rounded down: 96 * 11 / 72 = 14.67 gives 14, 120
    // gives 18.33 and so 18, and 144 gives exactly 22. Scaling up the 14 instead would give 21 at
    // 144.
    QCOMPARE(CTkwView::PageFont(96).pixelSize(), 14);
    QCOMPARE(CTkwView::PageFont(120).pixelSize(), 18);
    QCOMPARE(CTkwView::PageFont(144).pixelSize(), 22);
    // QFontInfo tells which font is really used, not the one asked for, so a system that
    // substitutes Liberation Sans for Arial passes too.
    const QString family = QFontInfo(CTkwView::PageFont(96)).family();
    QVERIFY2(family == QStringLiteral("Arial") || family == QStringLiteral("Liberation Sans"), qPrintable(family));

    CTkwView page;
    page.resize(500, 300);
    // No production is set yet, so this grab must succeed with a null pointer and show the
    // background.
    const QImage empty = page.grab().toImage();
    QCOMPARE(empty.pixelColor(10, 10), QColor(255, 255, 218));
    // The page only borrows the production, which is declared earlier in this test and so outlives
    // it.
    page.m_pProduction = &production;
    const QImage drawn = page.grab().toImage();
    // The last pixel of the 500 by 300 page: the background must reach the far corner with text
    // drawn too.
    QCOMPARE(drawn.pixelColor(499, 299), QColor(255, 255, 218));
    // Counts the pixel rows that contain some red, each row once because of the break. More than
    // 30 of the 120 rows must qualify, which leaves room for the gaps between lines and for
    // differences between fonts.
    int redRows = 0;
    for (int y = 0; y < 120; ++y) {
        for (int x = 5; x < 300; ++x) {
            const QColor c = drawn.pixelColor(x, y);
            // The limits accept the softened edges of red letters. The background fails on its
            // green value of 255.
            if (c.red() > 200 && c.green() < 80 && c.blue() < 80) {
                ++redRows;
                break;
            }
        }
    }
    QVERIFY2(redRows > 30, "five lines of red text");
    QCOMPARE(drawn.pixelColor(2, 1), QColor(255, 255, 218));  // left of the margin, above the first line
}

void ViewsTest::childFrameKeepsTheTreeThreeHundredPixelsWide() {
    AppFixture fx;
    QVERIFY(fx.NewPlan({QStringLiteral("Demo"), QDate(2022, 6, 10), true}));
    CChildFrame* frame = fx.ActiveChildFrame();
    QVERIFY(!(frame->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(frame->windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(frame->m_wndSplitter->count(), 2);
    // QCOMPARE wants both sides to have the same type, hence the casts to QWidget.
    QCOMPARE(frame->m_wndSplitter->widget(0), static_cast<QWidget*>(fx.Tree()));
    QCOMPARE(frame->m_wndSplitter->widget(1), static_cast<QWidget*>(fx.Matrix()));
    QCOMPARE(fx.Tree()->width(), 300);
    // The extra width must go to the matrix alone: of 1400 pixels the tree keeps 300, leaving
    // about 1100 less the borders, well above the 900 asked for.
    fx.Frame().resize(1400, 800);
    AppFixture::Pump();
    QCOMPARE(fx.Tree()->width(), 300);
    QVERIFY(fx.Matrix()->width() > 900);

    // The list is in report style: "Lin&e up Icons" is disabled, "By &Name" enabled.
    fx.Frame().UpdateCommandUi();
    QVERIFY(!fx.Frame().ActionFor(ID_VIEW_LINEUP)->isEnabled());
    QVERIFY(fx.Frame().ActionFor(ID_VIEW_BYNAME)->isEnabled());
    QVERIFY(fx.Command(ID_VIEW_BYNAME));

    // Moves the tree away from 300 first, so that the check below can be met only if the command
    // sets the width again.
    frame->m_wndSplitter->setSizes({100, 1000});
    fx.Command(ID_WINDOW_SPLIT);
    QCOMPARE(fx.Tree()->width(), 300);
}

void ViewsTest::matrixContextMenuOffersTheEditCommands() {
    AppFixture fx;
    QVERIFY(fx.NewPlan());
    QList<ShownMenu> shown;
    fx.env.hooks->popupMenu = RecordMenus(shown, ID_EDIT_COPY);
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 20), fx.Matrix()->mapToGlobal(QPoint(20, 20)));
    // The mouse event goes to the viewport and the keyboard one to the view itself, so both routes
    // to the menu are covered. sendEvent returns after the event is handled, which lets both
    // events live on the stack.
    QCoreApplication::sendEvent(fx.Matrix()->viewport(), &click);
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(5, 5), fx.Matrix()->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(fx.Matrix(), &key);
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0].title, QStringLiteral("Edit"));
    // The texts are compared raw, with the ampersand that marks the access key and the tab before
    // the shortcut.
    QCOMPARE(shown[0].items, (QStringList{"Cu&t\tCtrl+X", "&Copy\tCtrl+C", "&Paste\tCtrl+V"}));
    QCOMPARE(shown[0].enabled, (QList<bool>{true, true, true}));
}

// Each window of a plan shows its new name after Save As, not only the last opened.
void ViewsTest::saveAsRenamesThePlanInEveryWindowOfIt() {
    AppFixture fx;
    QVERIFY(fx.NewPlan({QStringLiteral("Week"), QDate(2022, 6, 10), true}));
    // Both pointers are taken before the second window opens, because afterwards the fixture's
    // Tree and ActiveChildFrame refer to the new one.
    CLeftView* firstTree = fx.Tree();
    CChildFrame* firstFrame = fx.ActiveChildFrame();
    fx.Command(ID_WINDOW_NEW);
    AppFixture::Pump();
    QCOMPARE(fx.PlanWindowCount(), 2);
    // Must be set before the command runs, since an unset file name counts as Cancel and nothing
    // would be renamed.
    fx.env.nextFileName = fx.env.Path(QStringLiteral("renamed.tkw"));
    fx.Command(ID_FILE_SAVE_AS);
    AppFixture::Pump();
    // The new name is the file's name without folder or extension, and it replaces the whole root
    // text, date included.
    for (CLeftView* tree : {firstTree, fx.Tree()}) QCOMPARE(tree->RootItem()->text(0), QStringLiteral("renamed"));
    // Only the start of the title is compared; whatever follows the name is left open.
    for (CChildFrame* frame : {firstFrame, fx.ActiveChildFrame()})
        QVERIFY2(frame->windowTitle().startsWith(QStringLiteral("renamed")), qPrintable(frame->windowTitle()));
}

void ViewsTest::secondWindowOnAPlanHandsTheMessagesBack() {
    AppFixture fx;
    CTarnwickDoc* doc = fx.NewPlan({QStringLiteral("Week"), QDate(2022, 6, 10), true});
    CLeftView* firstTree = fx.Tree();
    fx.Command(ID_WINDOW_NEW);
    AppFixture::Pump();
    QCOMPARE(fx.PlanWindowCount(), 2);
    // The document holds a single tree pointer, and the window opened last takes it over.
    QCOMPARE(doc->treeView, fx.Tree());
    QVERIFY(doc->treeView != firstTree);
    QCOMPARE(fx.Tree()->RootItem()->childCount(), 10);

    // Closing the second window leaves the first as the target of the messages.
    fx.Command(ID_FILE_CLOSE);
    AppFixture::Pump();
    QCOMPARE(fx.PlanWindowCount(), 1);
    // Closing one of two windows leaves the plan open in the other, so there is no question about
    // saving, and `doc` can still be used below.
    QVERIFY(fx.env.saveChangesTitles.isEmpty());
    QCOMPARE(doc->treeView, firstTree);
    fx.env.nextFileName = fx.env.Path(QStringLiteral("renamed.tkw"));
    fx.Command(ID_FILE_SAVE_AS);
    AppFixture::Pump();
    // Save As reaching the first tree shows that the pointer handed back really works, beyond
    // merely comparing equal.
    QCOMPARE(firstTree->RootItem()->text(0), QStringLiteral("renamed"));
}

// Supplies main with a QApplication and runs the slots. The moc output is included after it
// because a Q_OBJECT class defined in a .cpp file needs its generated code in the same unit.
QTEST_MAIN(ViewsTest)
#include "views_test.moc"
