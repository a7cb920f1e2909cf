// SPDX-License-Identifier: MIT
// The Resource Details, Add Production and Edit Production dialogs on their own:
// lookups, the check sequences with their messages, resources, the database box and
// what each dialog hands over.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include "dialogs/cdlgaddproduction.h"
#include "dialogs/cdlgeditproduction.h"
#include "dialogs/cdlgresourcedetail.h"
#include "model/plan.h"
#include "platform/window_message.h"
#include "support/test_environment.h"

using tarnwick::Material;
using tarnwick::Plan;
using tarnwick::Production;

namespace {

// These helpers address controls by number, so the number has to fit the dialog in hand: 1015 is a
// line edit in Add Production but a QLabel in Edit Production. The result is used without a null
// check.
QLineEdit* Edit(const QWidget& dialog, int id) { return platform::FindControlAs<QLineEdit>(&dialog, id); }
// setText replaces the whole text and leaves the keyboard focus where it is. A test that wants a
// lookup to run therefore has to move the focus itself.
void Type(const QWidget& dialog, int id, const QString& text) { Edit(dialog, id)->setText(text); }
QString TextOf(const QWidget& dialog, int id) { return Edit(dialog, id)->text(); }
// click() runs the connected slots before it returns, so a modal dialog opened by the button has
// already been answered and closed when Press comes back. On a disabled button click() does
// nothing.
void Press(const QWidget& dialog, int id) { platform::FindControlAs<QAbstractButton>(&dialog, id)->click(); }
QTreeWidget* ResourceList(const QWidget& dialog) { return platform::FindControlAs<QTreeWidget>(&dialog, 1022); }

// topLevelItem gives null for a row that does not exist, and that is dereferenced here. The tests
// compare topLevelItemCount first, so a missing row fails as a count and not as a crash.
QStringList Row(const QTreeWidget& list, int row) {
    QStringList texts;
    for (int column = 0; column < list.columnCount(); ++column) texts << list.topLevelItem(row)->text(column);
    return texts;
}

// QCOMPARE wants the same type on both sides, so an expected literal is turned into the Text type
// that the model and the dialogs use.
tarnwick::Text T(const char16_t* text) { return text; }

// The tests pass the new object straight to a list's Add and do not delete it themselves.
// amountPerUnit matters for ingredients of a production; materials of the plan leave it at 0.
Material* NewMaterial(const char16_t* id, const char16_t* name, float available, float amountPerUnit = 0) {
    auto* m = new Material;
    m->id = id;
    m->name = name;
    m->available = available;
    m->amountPerUnit = amountPerUnit;
    return m;
}

// Price, cost, minimum, maximum and label stay at what Production itself starts with. A test that
// needs certain values sets them afterwards, as EditFixture does.
Production* NewProduction(const char16_t* id, const char16_t* name) {
    auto* p = new Production;
    p->id = id;
    p->name = name;
    return p;
}

// Moves the keyboard focus to a control of an active dialog, as a click or Tab does.
void FocusOn(QWidget& dialog, int id) {
    // The dialog must be the active window first, or setFocus takes no effect yet and the
    // comparison below fails. A failing QCOMPARE leaves this helper but not the test that called
    // it, which carries on with the focus in the wrong place.
    QWidget* control = platform::FindControl(&dialog, id);
    control->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), control);
}

// Call this at the start of a dialog answer that depends on focus changes. Focus moves are tied to
// the active window, and activation may take a few turns of the event loop, hence the wait.
void Activate(QWidget& dialog) {
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
}

// The tests fill this by position, in the order name, ID, required, available. The four members
// have the same type, so a changed order would still compile and put texts into the wrong entries.
struct Resource {
    QString name, id, required, available;
};

// Answers the next modal Resource Details run: types the four entries and presses "Add".
std::function<int(QDialog&)> EnterResource(const Resource& r) {
    // The Resource is captured by value because the function is stored and runs later, inside
    // DoModal, when the temporary passed to EnterResource is gone.
    return [r](QDialog& dialog) {
        Type(dialog, 1031, r.name);
        Type(dialog, 1028, r.id);
        Type(dialog, 1029, r.required);
        Type(dialog, 1030, r.available);
        Press(dialog, platform::kIdOk);
        // Returning result() and not a fixed code leaves the decision to the dialog's own checks:
        // accepted entries end DoModal with kIdOk, refused ones with kIdCancel, which is what
        // resourceAddChecksInOrder expects.
        return dialog.result();
    };
}

// Records the window messages it receives.
class Receiver : public QObject {
public:
    // Pairs of message number and wParam, in order of arrival. The tests compare wParam with an
    // address, so the object behind it must still exist when they do.
    QList<std::pair<int, quintptr>> messages;

protected:
    // Qt brings events of user-defined types here. The cast is unchecked, so nothing but
    // platform::WindowMessage may be posted to this object as a custom event.
    void customEvent(QEvent* event) override {
        auto* message = static_cast<platform::WindowMessage*>(event);
        messages.append({message->message(), message->wParam()});
    }
};

// The ID in this text is the one typed by the user, not the one stored: the test that uses it
// types "R1" while the ingredient is stored as "r1".
const QString kDuplicateR1 =
    QStringLiteral("Resource R1 is already in the list. You can remove it first and then add it again with new data.");

}  // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table for the slot of
// the same name without the suffix, which then runs once per row; renaming one of the two breaks
// the pair. The class holds no data, so the tests set up their own environment and dialogs.
class ProductionDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void resourceLookupsFillTheAvailableAmount();
    void resourceLookupsWithoutPlanMaterials();
    void resourceIdLookupWarnsOfAnIngredientOfTheTarget();
    void resourceLookupsWaitWhileTheFocusIsOnCancel();
    void resourceAddChecksInOrder_data();
    void resourceAddChecksInOrder();

    void addProductionChecksInOrder_data();
    void addProductionChecksInOrder();
    void addProductionHandsOverThePendingProduction();
    void addProductionResourcesStayInStepWithTheList();
    void databaseBoxDisablesPriceCostAndResources();
    void cancelDiscardsThePendingProduction();
    void historyDataButtonShowsTheHistoryDialog();

    void editProductionLoadsTheProduction();
    void editProductionChecksInOrderAndWritesNothingOnFailure_data();
    void editProductionChecksInOrderAndWritesNothingOnFailure();
    void editProductionWritesValuesAndLabelOnOk();
    void editProductionResourcesChangeTheProductionAtOnce();
};

void ProductionDialogsTest::resourceLookupsFillTheAvailableAmount() {
    TestEnvironment env;
    tarnwick::MaterialList materials;
    materials.Add(NewMaterial(u"Ab7", u"Steel", 1234.5f));
    materials.Add(NewMaterial(u"z", u"Zinc", 0));
    CDLGResourceDetail dialog;
    dialog.planMaterials = &materials;
    QStringList seen;
    env.dialogAnswer = [&](QDialog& d) {
        Activate(d);
        // The lookup is tied to leaving an entry: focus goes to the name or ID, the text is set,
        // and the move to the required amount (1029) triggers it. Typing alone would leave 1030
        // unchanged.
        auto leave = [&](int from, const QString& text) {
            FocusOn(d, from);
            Type(d, from, text);
            FocusOn(d, 1029);
            seen << TextOf(d, 1030);
        };
        leave(1031, QStringLiteral("Steel"));   // exact name
        // A marker that no lookup can produce. If it is still there after the next two names, the
        // amount was left alone and not filled again with the same value.
        Type(d, 1030, QStringLiteral("x"));
        leave(1031, QStringLiteral("steel"));   // names keep their case: no match, no change
        leave(1031, QStringLiteral(" Steel"));  // not trimmed: no match
        leave(1028, QStringLiteral("aB7"));     // IDs ignore the case of ASCII letters
        leave(1028, QStringLiteral("Z"));
        leave(1028, QStringLiteral("Ab7 "));    // not trimmed: no match empties the amount
        return platform::kIdCancel;
    };
    QCOMPARE(dialog.DoModal(), platform::kIdCancel);
    // One value per leave() call. "Steel" gives 1234.50, the two failed names keep "x", "aB7"
    // finds Ab7 again, "Z" finds z with amount 0, and the failed ID clears the entry. Amounts have
    // two decimals and are padded to five characters, so 0 becomes " 0.00" with a leading blank.
    QCOMPARE(seen, (QStringList{"1234.50", "x", "x", "1234.50", " 0.00", ""}));
    // The dialog's texts follow the entries even on cancel, and untrimmed. Trimming belongs to a
    // successful "Add", as the "passes" row of resourceAddChecksInOrder shows.
    QCOMPARE(dialog.nameText, T(u" Steel"));
    QCOMPARE(dialog.idText, T(u"Ab7 "));
    QVERIFY(env.messages.isEmpty());
}

void ProductionDialogsTest::resourceLookupsWithoutPlanMaterials() {
    TestEnvironment env;
    CDLGResourceDetail unbound;  // no plan yet
    tarnwick::MaterialList none;
    CDLGResourceDetail empty;
    empty.planMaterials = &none;
    // A dialog with no list and one with an empty list must behave alike. The answer is set again
    // in each round because it captures that round's seen by reference.
    for (CDLGResourceDetail* dialog : {&unbound, &empty}) {
        QStringList seen;
        env.dialogAnswer = [&](QDialog& d) {
            Activate(d);
            Type(d, 1030, QStringLiteral("5"));
            FocusOn(d, 1031);
            // Moving from name to ID runs the name lookup, which finds nothing and keeps "5". The
            // later move to 1029 runs the ID lookup, which empties the amount when it finds
            // nothing.
            FocusOn(d, 1028);
            seen << TextOf(d, 1030);
            FocusOn(d, 1029);
            seen << TextOf(d, 1030);
            return platform::kIdCancel;
        };
        dialog->DoModal();
        QCOMPARE(seen, (QStringList{"5", ""}));
    }
}

void ProductionDialogsTest::resourceIdLookupWarnsOfAnIngredientOfTheTarget() {
    TestEnvironment env;
    tarnwick::MaterialList materials;
    materials.Add(NewMaterial(u"R1", u"Steel", 50));
    Production target;
    // The ingredient differs from the typed "R1" in letter case alone, so the warning shows that
    // the comparison ignores case.
    target.ingredients.Add(NewMaterial(u"r1", u"Steel", 0, 2));
    CDLGResourceDetail dialog;
    dialog.planMaterials = &materials;
    dialog.targetProduction = &target;
    QString available;
    env.dialogAnswer = [&](QDialog& d) {
        Activate(d);
        // The plan lists R1 with 50. The amount must still read 7 after the warning, which shows
        // that a duplicate ID ends the lookup before it fills anything in.
        Type(d, 1030, QStringLiteral("7"));
        FocusOn(d, 1028);
        Type(d, 1028, QStringLiteral("R1"));
        FocusOn(d, 1029);
        available = TextOf(d, 1030);
        // The warning does not stop the user: "Add" takes the resource.
        Type(d, 1031, QStringLiteral("Steel"));
        Type(d, 1029, QStringLiteral("1"));
        Press(d, platform::kIdOk);
        return d.result();
    };
    QCOMPARE(dialog.DoModal(), platform::kIdOk);
    // Exactly one message: leaving the ID entry warns, and pressing "Add" with the same ID does
    // not warn a second time.
    QCOMPARE(env.messages, QStringList{kDuplicateR1});
    QCOMPARE(env.messageRequests.at(0).icon, platform::MessageIcon::Warning);
    QCOMPARE(env.messageRequests.at(0).caption, QStringLiteral("Tarnwick"));
    QCOMPARE(available, QStringLiteral("7"));
    QCOMPARE(dialog.idText, T(u"R1"));
}

void ProductionDialogsTest::resourceLookupsWaitWhileTheFocusIsOnCancel() {
    TestEnvironment env;
    tarnwick::MaterialList materials;
    materials.Add(NewMaterial(u"R2", u"Steel", 50));
    Production target;
    target.ingredients.Add(NewMaterial(u"R1", u"Iron", 0, 2));
    CDLGResourceDetail dialog;
    dialog.planMaterials = &materials;
    dialog.targetProduction = &target;

    // Straight to "Cancel": no lookup, no warning.
    env.dialogAnswer = [&](QDialog& d) {
        Activate(d);
        FocusOn(d, 1028);
        Type(d, 1028, QStringLiteral("R1"));
        FocusOn(d, platform::kIdCancel);
        Press(d, platform::kIdCancel);
        return d.result();
    };
    QCOMPARE(dialog.DoModal(), platform::kIdCancel);
    QVERIFY(env.messages.isEmpty());

    // Past "Cancel" without pressing it: the lookups run when the focus moves on.
    QStringList seen;
    env.dialogAnswer = [&](QDialog& d) {
        Activate(d);
        FocusOn(d, 1031);
        Type(d, 1031, QStringLiteral("Steel"));
        FocusOn(d, platform::kIdCancel);
        seen << TextOf(d, 1030);
        FocusOn(d, 1029);
        seen << TextOf(d, 1030);
        FocusOn(d, 1028);
        Type(d, 1028, QStringLiteral("r1"));
        FocusOn(d, platform::kIdCancel);
        seen << QString::number(env.messages.size());
        FocusOn(d, platform::kIdOk);
        seen << QString::number(env.messages.size());
        return platform::kIdCancel;
    };
    dialog.DoModal();
    // Traced: with the focus on "Cancel" the amount is still empty, and moving on to 1029 fills in
    // 50.00 for Steel. The ID r1 gives 0 messages while "Cancel" has the focus and 1 once it moves
    // to OK. The count starts at 0 because the first run showed nothing.
    QCOMPARE(seen, (QStringList{"", "50.00", "0", "1"}));
    QCOMPARE(env.messages.value(0), QStringLiteral("Resource r1 is already in the list. You can remove it first and "
                                                   "then add it again with new data."));
}

// Rows often leave later entries empty or bad as well. The expected message then proves the order
// of the checks, not just that a check exists.
void ProductionDialogsTest::resourceAddChecksInOrder_data() {
    QTest::addColumn<QStringList>("entries");  // name, ID, required, available
    QTest::addColumn<QString>("message");      // empty: the dialog closes with the trimmed texts
    auto row = [](const char* tag, QStringList entries, const char* message) {
        QTest::newRow(tag) << entries << QString::fromUtf8(message);
    };
    row("all empty", {"", "", "", ""}, "Please input resource name.");
    row("blank name", {" \t", "1", "2", "3"}, "Please input resource name.");
    row("no id", {"Steel", " ", "2", "3"}, "Please input resource id.");
    row("no required", {"Steel", "1", "", ""}, "Please input required amount.");
    row("bad required", {"Steel", "1", "1.2.3", ""}, "Inputed required amount is not a number.");
    // Amounts are unsigned: a minus sign makes the text "not a number" instead of getting a range
    // message of its own.
    row("negative required", {"Steel", "1", "-1.5", "3"}, "Inputed required amount is not a number.");
    row("no available", {"Steel", "1", "2", ""}, "Please input available amount.");
    // Exponents are refused, although the usual C and Qt conversions would read 1e3 as 1000.
    // Digits with at most one decimal point are what the rows here show as accepted.
    row("bad available", {"Steel", "1", "2", "1e3"}, "Inputed available amount is not a number.");
    // Texts that a plan file would not give back after a save and an open.
    row("name with </", {"Steel</b", "", "", ""}, "Resource name can not contain \"</\" or a line break.");
    row("name with line break", {"St\neel", "1", "2", "3"}, "Resource name can not contain \"</\" or a line break.");
    // Both amounts are empty here, yet the message is about the ID, so the character check comes
    // before the checks for missing amounts.
    row("id with quote", {"Steel", "s\"1", "", ""},
        "Resource id can not contain a double quote (\") or a line break.");
    // Surrounding blanks are dropped, but the number texts are otherwise handed on as typed: " .5
    // " becomes ".5" and not "0.50". A point with digits on one side is enough.
    row("passes", {" Steel ", " s1 ", " .5 ", " 7. "}, "");
}

void ProductionDialogsTest::resourceAddChecksInOrder() {
    QFETCH(QStringList, entries);
    QFETCH(QString, message);
    TestEnvironment env;
    CDLGResourceDetail dialog;
    env.dialogAnswer = EnterResource({entries[0], entries[1], entries[2], entries[3]});
    const int result = dialog.DoModal();
    if (message.isEmpty()) {
        QCOMPARE(result, platform::kIdOk);
        QVERIFY(env.messages.isEmpty());
        QCOMPARE(dialog.nameText, T(u"Steel"));
        QCOMPARE(dialog.idText, T(u"s1"));
        QCOMPARE(dialog.requiredText, T(u".5"));
        QCOMPARE(dialog.availableText, T(u"7."));
    } else {
        QCOMPARE(result, platform::kIdCancel);
        // A single message shows that the sequence stops at the first failed check, even in the
        // row where all four entries are empty.
        QCOMPARE(env.messages, QStringList{message});
    }
}

namespace {

// An Add Production dialog opened on a plan, as the tree view opens it.
struct AddFixture {
    // Members are destroyed in reverse order, so the dialog goes first, while the owner, the plan
    // and the environment it was given pointers to still exist. Keep env first and dialog last.
    TestEnvironment env;
    Plan plan;
    Receiver owner;
    CDLGAddProduction dialog;

    // Reset comes after Create and before show. It empties the entries and the list, clears the
    // database box and puts a new production into pendingProduction, which the tests then read
    // directly.
    AddFixture() {
        plan.productions.Add(NewProduction(u"p1", u"Gear"));
        plan.materials.Add(NewMaterial(u"S", u"Steel", 900));
        dialog.owner = &owner;
        dialog.plan = &plan;
        dialog.resourceDialog.planMaterials = &plan.materials;
        dialog.Create(nullptr);
        dialog.Reset();
        dialog.show();
    }

    // The ID array pairs entries with controls by position, and the name (1015) comes second, out
    // of numeric order. value(i) yields an empty text for an entry that is not given, so a short
    // list clears the remaining controls.
    void Fill(const QStringList& entries) {  // ID, name, minimum, maximum, price, cost
        const int ids[] = {1010, 1015, 1011, 1012, 1013, 1014};
        for (int i = 0; i < 6; ++i) Type(dialog, ids[i], entries.value(i));
    }

    // The answer must be in place before the press, because 1023 runs Resource Details to its end
    // inside that call. It is cleared afterwards so that a later press of 1023 does not add the
    // same resource again.
    void AddResource(const Resource& r) {
        env.dialogAnswer = EnterResource(r);
        Press(dialog, 1023);
        env.dialogAnswer = nullptr;
    }
};

}  // namespace

void ProductionDialogsTest::addProductionChecksInOrder_data() {
    QTest::addColumn<QStringList>("entries");  // ID, name, minimum, maximum, price, cost
    QTest::addColumn<bool>("withResource");
    QTest::addColumn<QString>("message");
    auto row = [](const char* tag, QStringList entries, bool withResource, const char* message) {
        QTest::newRow(tag) << entries << withResource << QString::fromUtf8(message);
    };
    row("no id", {" ", "Gear", "1", "2", "3", "4"}, true, "Please input production id.");
    // Blanks are trimmed and case is ignored before the ID is compared, so " P1 " collides with
    // the fixture's p1. The name Wheel is new, which leaves the ID as the reason.
    row("id in plan, other case, blanks", {" P1 ", "Wheel", "1", "2", "3", "4"}, true,
        "This production is already in the plan.");
    row("no name", {"P2", "", "1", "2", "3", "4"}, true, "Please input production name.");
    // Production names are compared without regard to case here, unlike the material names in the
    // Resource Details lookup, where "steel" does not find "Steel".
    row("name in plan, other case", {"P2", "gEAR", "1", "2", "3", "4"}, true,
        "This production is already in the plan.");
    row("id with quote", {"P\"2", "", "", "", "", ""}, true,
        "Production id can not contain a double quote (\") or a line break.");
    // The production name refuses the full closing tag "</name>", a narrower rule than for
    // resource names, where "</" is enough.
    row("name with </name>", {"P2", "W</name>", "", "", "", ""}, true,
        "Production name can not contain \"</name>\" or a line break.");
    row("name with line break", {"P2", "W\nheel", "", "", "", ""}, true,
        "Production name can not contain \"</name>\" or a line break.");
    row("no minimum", {"P2", "Wheel", "", "2", "3", "4"}, true, "Please input minimum number to make.");
    row("signed minimum", {"P2", "Wheel", "+5", "2", "3", "4"}, true, "Inputed minimum is not a interger.");
    row("no maximum", {"P2", "Wheel", "1", "\t", "3", "4"}, true, "Please input maximum number to make.");
    row("inner blank maximum", {"P2", "Wheel", "1", "4 2", "3", "4"}, true, "Inputed maximum is not a interger.");
    // Price and cost are empty and there is no resource either, so the comparison of minimum and
    // maximum has to come before those three checks.
    row("maximum below minimum", {"P2", "Wheel", "5", "4", "", ""}, false, "Maxmun can not be smaller than Mininum.");
    // Minimum and maximum are both 4 here and the sequence goes on to the price, so equal values
    // are allowed.
    row("no price", {"P2", "Wheel", "4", "4", "", "4"}, true, "Please input the price.");
    row("bad price", {"P2", "Wheel", "1", "2", "0x10", "4"}, true, "Inputed price is not a number.");
    row("no cost", {"P2", "Wheel", "1", "2", "3", ""}, true, "Please input the cost.");
    row("bad cost", {"P2", "Wheel", "1", "2", "3", "1,5"}, true, "Inputed cost is not a number.");
    row("no resource", {"P2", "Wheel", "1", "2", "3", "4"}, false, "Please input required resource.");
    // The minimum is also larger than the maximum of 2. Getting the range message shows that the
    // limit of 65535 is tested before the two are compared.
    row("minimum too large", {"P2", "Wheel", "65536", "2", "3", "4"}, true,
        "Minimum number to make can not be larger than 65535.");
    row("passes", {" P2 ", " Wheel ", " 007 ", "65535", "5.", ".5"}, true, "");
}

void ProductionDialogsTest::addProductionChecksInOrder() {
    QFETCH(QStringList, entries);
    QFETCH(bool, withResource);
    QFETCH(QString, message);
    AddFixture f;
    if (withResource) f.AddResource({"Steel", "S", "2", "900"});
    f.Fill(entries);
    Press(f.dialog, platform::kIdOk);
    // The dialog posts its message to the owner, so pending events are delivered first. Without
    // this the check that the owner heard nothing would pass even if a message were waiting.
    QCoreApplication::sendPostedEvents();
    if (!message.isEmpty()) {
        QCOMPARE(f.env.messages, QStringList{message});
        QVERIFY(f.dialog.isVisible());
        QVERIFY(f.owner.messages.isEmpty());
        QCOMPARE(f.plan.productions.count, 1);
        // The entries stay as typed.
        QCOMPARE(TextOf(f.dialog, 1010), entries[0]);
        return;
    }
    QVERIFY(f.env.messages.isEmpty());
    QVERIFY(!f.dialog.isVisible());
    const Production& p = *f.dialog.pendingProduction;
    QCOMPARE(p.id, T(u"P2"));
    QCOMPARE(p.name, T(u"Wheel"));
    QCOMPARE(p.minimum, 7);
    QCOMPARE(p.maximum, 65535);
    QCOMPARE(p.price, 5.0f);
    QCOMPARE(p.cost, 0.5f);
    // The label is built from the trimmed name and the converted numbers: " 007 " is stored as 7
    // and appears as 7. The maximum of 65535 is the largest value accepted.
    QCOMPARE(p.label, T(u"Wheel[7,65535]"));
}

void ProductionDialogsTest::addProductionHandsOverThePendingProduction() {
    AddFixture f;
    f.AddResource({" Steel ", "s", " 2.5 ", "900"});
    f.AddResource({"Coal", "C", "1", "10"});
    f.Fill({"W1", "Widget", "10", "50", "20", "12"});
    Press(f.dialog, platform::kIdOk);
    QVERIFY(f.owner.messages.isEmpty());  // posted, not sent
    QCoreApplication::sendPostedEvents();
    QCOMPARE(f.owner.messages.size(), 1);
    QCOMPARE(f.owner.messages[0].first, WM_PRODUCTION_ADDED);
    // wParam is the address of the dialog's pendingProduction member, not of the production it
    // points to. The receiver can thus take the production out of the dialog, but the dialog must
    // still exist when the posted message arrives.
    QCOMPARE(f.owner.messages[0].second, reinterpret_cast<quintptr>(&f.dialog.pendingProduction));
    const Production& p = *f.dialog.pendingProduction;
    QCOMPARE(p.label, T(u"Widget[10,50]"));
    QCOMPARE(p.ingredients.count, 2);
    // Steel was added first, yet Coal is the head: the ingredient list sorts itself by name.
    const Material& coal = *p.ingredients.head;  // name order
    const Material& steel = *p.ingredients.tail;
    QCOMPARE(coal.id, T(u"C"));
    QCOMPARE(steel.name, T(u"Steel"));
    QCOMPARE(steel.amountPerUnit, 2.5f);
    QCOMPARE(steel.available, 900.0f);
    QCOMPARE(steel.price, 0.0f);
    // Nothing reaches the plan before the tree view takes the production.
    QCOMPARE(f.plan.productions.count, 1);
    QCOMPARE(f.plan.materials.count, 1);
}

void ProductionDialogsTest::addProductionResourcesStayInStepWithTheList() {
    AddFixture f;
    QTreeWidget& list = *ResourceList(f.dialog);
    QCOMPARE(list.columnCount(), 4);
    QCOMPARE(list.headerItem()->text(0), QStringLiteral("Resource Name"));
    QCOMPARE(list.headerItem()->text(3), QStringLiteral("Available"));
    QCOMPARE(list.columnWidth(0), 160);
    QCOMPARE(list.columnWidth(1), 100);
    QCOMPARE(list.selectionMode(), QAbstractItemView::SingleSelection);

    f.AddResource({"Steel", "s", "2.50", " 900 "});
    f.AddResource({"Copper", "c7", "1", "10"});
    QCOMPARE(list.topLevelItemCount(), 2);
    QCOMPARE(Row(list, 0), (QStringList{"Steel", "s", "2.50", "900"}));  // list order, texts as entered

    // A resource ID the production lists already, in other letter case.
    f.AddResource({"Steel again", "S", "1", "1"});
    QCOMPARE(f.env.messages, QStringList{QStringLiteral("Resource S is already in the list. You can remove it first "
                                                        "and then add it again with new data.")});
    QCOMPARE(list.topLevelItemCount(), 2);
    QCOMPARE(f.dialog.pendingProduction->ingredients.count, 2);

    // Cancel in Resource Details adds nothing.
    Press(f.dialog, 1023);
    QCOMPARE(list.topLevelItemCount(), 2);

    Press(f.dialog, 1024);  // nothing selected
    QCOMPARE(list.topLevelItemCount(), 2);
    // The list shows Steel first because it was added first, while the ingredients are in name
    // order with Copper first. Removing row 0 must therefore find the ingredient by its ID; using
    // the row number as a position would drop Copper.
    list.topLevelItem(0)->setSelected(true);
    Press(f.dialog, 1024);
    QCOMPARE(list.topLevelItemCount(), 1);
    QCOMPARE(Row(list, 0).value(1), QStringLiteral("c7"));
    const tarnwick::MaterialList& ingredients = f.dialog.pendingProduction->ingredients;
    QCOMPARE(ingredients.count, 1);
    QCOMPARE(ingredients.head->id, T(u"c7"));
}

void ProductionDialogsTest::databaseBoxDisablesPriceCostAndResources() {
    AddFixture f;
    // The enabled states are compared with lists of eight values below, so a control added here
    // needs the length of those lists raised too.
    const int disabled[] = {1016, 1013, 1017, 1014, 1025, 1022, 1023, 1024};
    auto enabledStates = [&] {
        QList<bool> states;
        for (int id : disabled) states << platform::FindControl(&f.dialog, id)->isEnabled();
        return states;
    };
    const QList<bool> allEnabled(8, true), allDisabled(8, false);
    QCOMPARE(enabledStates(), allEnabled);
    f.AddResource({"Steel", "S", "2", "900"});
    Press(f.dialog, 1018);
    QVERIFY(f.dialog.fromDatabase);
    QCOMPARE(enabledStates(), allDisabled);
    QVERIFY(platform::FindControl(&f.dialog, 1010)->isEnabled());

    // Price, cost and the resource check are skipped; the resource added before stays.
    f.Fill({"D1", "Demo", "0", "0", "x", "y"});
    Press(f.dialog, platform::kIdOk);
    QVERIFY(f.env.messages.isEmpty());
    const Production& p = *f.dialog.pendingProduction;
    QCOMPARE(p.price, 0.0f);
    QCOMPARE(p.cost, 0.0f);
    QCOMPARE(p.ingredients.count, 1);
    QCOMPARE(p.label, T(u"Demo[0,0]"));

    // Reopened: box cleared, controls enabled, entries and list empty, a new production.
    f.dialog.Reset();
    QVERIFY(!f.dialog.fromDatabase);
    QVERIFY(!platform::FindControlAs<QCheckBox>(&f.dialog, 1018)->isChecked());
    QCOMPARE(enabledStates(), allEnabled);
    for (int id : {1010, 1015, 1011, 1012, 1013, 1014}) QVERIFY(TextOf(f.dialog, id).isEmpty());
    QCOMPARE(ResourceList(f.dialog)->topLevelItemCount(), 0);
    QCOMPARE(f.dialog.pendingProduction->ingredients.count, 0);
    QVERIFY(f.dialog.pendingProduction->id.empty());

    // Two presses set the box and clear it again, which checks that the way back enables the
    // controls without the help of Reset.
    Press(f.dialog, 1018);
    Press(f.dialog, 1018);
    QVERIFY(!f.dialog.fromDatabase);
    QCOMPARE(enabledStates(), allEnabled);
}

void ProductionDialogsTest::cancelDiscardsThePendingProduction() {
    AddFixture f;
    f.AddResource({"Copper", "C", "2", "5"});
    f.Fill({"P9", "Nine", "1", "2", "3", "4"});
    Press(f.dialog, platform::kIdCancel);
    QCoreApplication::sendPostedEvents();
    QVERIFY(!f.dialog.isVisible());
    // After a cancel the pointer is empty, whereas after OK the production stays for the owner to
    // take. Reset has to run before the dialog is used again.
    QVERIFY(!f.dialog.pendingProduction);
    QVERIFY(f.owner.messages.isEmpty());
    QCOMPARE(f.plan.productions.count, 1);
    QCOMPARE(f.plan.materials.count, 1);
    QVERIFY(f.env.messages.isEmpty());
    // Closing from the title bar does the same.
    f.dialog.Reset();
    f.dialog.show();
    f.dialog.close();
    QVERIFY(!f.dialog.pendingProduction);
}

void ProductionDialogsTest::historyDataButtonShowsTheHistoryDialog() {
    AddFixture f;
    QStringList shown;
    // The environment hands the modal history dialog to the same hook as Resource Details, so the
    // window title tells which one opened. Even an OK from it leaves the production without
    // ingredients.
    f.env.dialogAnswer = [&](QDialog& d) {
        shown << d.windowTitle();
        return platform::kIdOk;
    };
    Press(f.dialog, 1035);
    QCOMPARE(shown, QStringList{"History Data"});
    QVERIFY(f.dialog.isVisible());
    QCOMPARE(f.dialog.pendingProduction->ingredients.count, 0);
}

namespace {

// The dialog works directly on a production that is already in the plan, not on a pending copy.
// The production pointer is kept here so that tests can see what was written and when.
struct EditFixture {
    TestEnvironment env;
    Plan plan;
    Receiver owner;
    CDLGEditProduction dialog;
    Production* production = nullptr;

    EditFixture() {
        production = NewProduction(u"W1", u"Widget");
        // More decimals than the dialog shows, so that a save without any edit can be told apart
        // from no save at all: 3.14159 is displayed as " 3.14" and stored back as 3.14.
        production->price = 3.14159f;
        production->cost = 1234.5f;
        production->minimum = 2;
        production->maximum = 9;
        production->label = u"Widget[2,9]";
        production->ingredients.Add(NewMaterial(u"s", u"Steel", 900, 2.5f));
        production->ingredients.Add(NewMaterial(u"c", u"Coal", 0, 10));
        plan.productions.Add(production);
        dialog.owner = &owner;
        dialog.resourceDialog.planMaterials = &plan.materials;
        dialog.Create(nullptr);
        // editProduction must be set before LoadProduction, which fills the entries and the
        // resource list from it and does nothing when it is null.
        dialog.editProduction = production;
        dialog.LoadProduction();
        dialog.show();
    }

    // The order differs from AddFixture::Fill: price and cost come first, which is also the order
    // in which this dialog checks them.
    void Fill(const QStringList& entries) {  // price, cost, minimum, maximum
        const int ids[] = {1013, 1014, 1011, 1012};
        for (int i = 0; i < 4; ++i) Type(dialog, ids[i], entries.value(i));
    }
};

}  // namespace

void ProductionDialogsTest::editProductionLoadsTheProduction() {
    EditFixture f;
    QCOMPARE(platform::FindControlAs<QLabel>(&f.dialog, 1015)->text(),
             QStringLiteral("Widget (Production ID: W1)"));
    QCOMPARE(TextOf(f.dialog, 1013), QStringLiteral(" 3.14"));
    QCOMPARE(TextOf(f.dialog, 1014), QStringLiteral("1234.50"));
    QCOMPARE(TextOf(f.dialog, 1011), QStringLiteral("2"));
    QCOMPARE(TextOf(f.dialog, 1012), QStringLiteral("9"));
    QTreeWidget& list = *ResourceList(f.dialog);
    QCOMPARE(list.columnCount(), 4);
    QCOMPARE(list.topLevelItemCount(), 2);
    // Rows loaded from a production are formatted from its numbers, with amountPerUnit in the
    // third column, and follow the name order of the ingredients. Coal comes first although the
    // fixture added Steel first.
    QCOMPARE(Row(list, 0), (QStringList{"Coal", "c", "10.00", " 0.00"}));
    QCOMPARE(Row(list, 1), (QStringList{"Steel", "s", " 2.50", "900.00"}));

    // Filled again for a production without resources: an empty list.
    Production* bare = NewProduction(u"B", u"Bare");
    f.plan.productions.Add(bare);
    f.dialog.editProduction = bare;
    f.dialog.LoadProduction();
    QCOMPARE(list.topLevelItemCount(), 0);
    QCOMPARE(TextOf(f.dialog, 1013), QStringLiteral(" 0.00"));

    // Without a production nothing changes.
    Type(f.dialog, 1013, QStringLiteral("kept"));
    f.dialog.editProduction = nullptr;
    f.dialog.LoadProduction();
    QCOMPARE(TextOf(f.dialog, 1013), QStringLiteral("kept"));
}

void ProductionDialogsTest::editProductionChecksInOrderAndWritesNothingOnFailure_data() {
    QTest::addColumn<QStringList>("entries");  // price, cost, minimum, maximum
    QTest::addColumn<QString>("message");
    auto row = [](const char* tag, QStringList entries, const char* message) {
        QTest::newRow(tag) << entries << QString::fromUtf8(message);
    };
    // The later entries are bad as well, so the message shows which check comes first. Each
    // following row repairs one more entry and moves on to the next check.
    row("bad price", {"-1", "x", "x", "x"}, "Inputed price is not a number.");
    row("bad cost", {"1", "1..2", "x", "x"}, "Inputed cost is not a number.");
    row("bad minimum", {"1", "2", "1.5", "x"}, "Inputed minimum is not a integer.");
    row("bad maximum", {"1", "2", "3", "-5"}, "Inputed maximum is not a integer.");
    row("order", {"1", "2", "30", "20"}, "Maxmun can not be smaller than Mininum.");
}

void ProductionDialogsTest::editProductionChecksInOrderAndWritesNothingOnFailure() {
    QFETCH(QStringList, entries);
    QFETCH(QString, message);
    EditFixture f;
    f.Fill(entries);
    Press(f.dialog, platform::kIdOk);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(f.env.messages, QStringList{message});
    QVERIFY(f.dialog.isVisible());
    QVERIFY(f.owner.messages.isEmpty());
    const Production& p = *f.production;
    // In the "bad maximum" and "order" rows the new price and cost, 1 and 2, are valid. That the
    // old values survive shows that nothing is stored until the last check has passed.
    QCOMPARE(p.price, 3.14159f);
    QCOMPARE(p.cost, 1234.5f);
    QCOMPARE(p.minimum, 2);
    QCOMPARE(p.maximum, 9);
    QCOMPARE(p.label, T(u"Widget[2,9]"));
    // Cancel after the refusal keeps the production as it was.
    Press(f.dialog, platform::kIdCancel);
    QVERIFY(!f.dialog.isVisible());
    QCOMPARE(p.maximum, 9);
}

void ProductionDialogsTest::editProductionWritesValuesAndLabelOnOk() {
    EditFixture f;
    // OK without a change stores the rounded price it showed.
    Press(f.dialog, platform::kIdOk);
    QCoreApplication::sendPostedEvents();
    QVERIFY(f.env.messages.isEmpty());
    QVERIFY(!f.dialog.isVisible());
    QCOMPARE(f.production->price, 3.14f);
    QCOMPARE(f.owner.messages.size(), 1);
    QCOMPARE(f.owner.messages[0].first, WM_PRODUCTION_CHANGED);
    // Here wParam is the production itself, unlike WM_PRODUCTION_ADDED, which carries the address
    // of the dialog's pointer. A receiver must not treat the two alike.
    QCOMPARE(f.owner.messages[0].second, reinterpret_cast<quintptr>(f.production));

    f.dialog.LoadProduction();
    f.dialog.show();
    // An empty or blank price or cost counts as 0 and gives no message, where Add Production would
    // ask for a value.
    f.Fill({"", " ", "10", "10"});
    Press(f.dialog, platform::kIdOk);
    QVERIFY(f.env.messages.isEmpty());
    QCOMPARE(f.production->price, 0.0f);
    QCOMPARE(f.production->cost, 0.0f);
    QCOMPARE(f.production->minimum, 10);
    QCOMPARE(f.production->maximum, 10);
    QCOMPARE(f.production->label, T(u"Widget[10,10]"));
    // ID and name are display only.
    QCOMPARE(f.production->id, T(u"W1"));
    QCOMPARE(f.production->name, T(u"Widget"));

    // Minimum and maximum follow the same rule: empty becomes 0, and since 0 is not smaller than 0
    // the order check passes. The dialog is hidden by now, but its button still reacts to click().
    f.Fill({"", "", "", ""});
    Press(f.dialog, platform::kIdOk);
    QCOMPARE(f.production->label, T(u"Widget[0,0]"));
}

void ProductionDialogsTest::editProductionResourcesChangeTheProductionAtOnce() {
    EditFixture f;
    QTreeWidget& list = *ResourceList(f.dialog);
    // No duplicate warning while typing here: the check comes after the dialog closes.
    f.env.dialogAnswer = [&](QDialog& d) {
        Activate(d);
        FocusOn(d, 1028);
        Type(d, 1028, QStringLiteral("S"));
        FocusOn(d, 1031);
        // EnterResource returns a function, which is called at once on the dialog that is already
        // running. The focus moves above have by then given the ID lookup its chance to warn.
        return EnterResource({"Steel", "S", "1", "1"})(d);
    };
    Press(f.dialog, 1023);
    QCOMPARE(f.env.messages, QStringList{QStringLiteral("Resource S is already in the list. You can remove it first "
                                                        "and then add it again with new data.")});
    QCOMPARE(list.topLevelItemCount(), 2);
    QCOMPARE(f.production->ingredients.count, 2);

    f.env.dialogAnswer = EnterResource({"Iron", "fe", "3", "40"});
    Press(f.dialog, 1023);
    QCOMPARE(list.topLevelItemCount(), 3);
    // A row added through Resource Details goes to the end and shows the texts as typed, "3" and
    // not " 3.00", while loaded rows are sorted and formatted. Row numbers therefore do not match
    // ingredient positions.
    QCOMPARE(Row(list, 2), (QStringList{"Iron", "fe", "3", "40"}));
    QCOMPARE(f.production->ingredients.count, 3);
    QVERIFY(f.production->ingredients.FindById(u"FE"));

    list.topLevelItem(0)->setSelected(true);  // Coal
    Press(f.dialog, 1024);
    QVERIFY(!f.production->ingredients.FindById(u"c"));
    QCOMPARE(list.topLevelItemCount(), 2);

    // Cancel undoes nothing and tells nobody.
    Press(f.dialog, platform::kIdCancel);
    QCoreApplication::sendPostedEvents();
    // Steel and Iron remain: the added Iron and the removed Coal had changed the plan's production
    // before the cancel.
    QCOMPARE(f.production->ingredients.count, 2);
    QVERIFY(f.owner.messages.isEmpty());
}

// QTEST_MAIN supplies main() with a QApplication, which the widgets need. The .moc include below
// it is required because a class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(ProductionDialogsTest)
#include "production_dialogs_test.moc"
