// SPDX-License-Identifier: MIT
// The plan settings dialog (310) and the History Data dialog (322).
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "dialogs/cdlg_historydata.h"
#include "dialogs/cdlgperiod.h"
#include "platform/dialog_builder.h"
#include "support/test_environment.h"

namespace {

// Drives two modal dialogs without a user and checks what they show, what they store on OK and
// what Cancel leaves alone. Each test puts a callback in TestEnvironment and then calls DoModal,
// which hands the shown dialog to that callback; the callback works the real controls and returns
// the id that DoModal gives back. The callback has to be in place before DoModal is called. Values
// seen inside it go out through captured locals and are compared afterwards.
struct Entry {
    QString name;
    QDate start;
    bool check = false;
    bool ok = true;
};

// Runs the dialog once, entering `entry` the way a user would.
int Run(CDLGPERIOD& dialog, TestEnvironment& env, const Entry& entry) {
    // The entry is captured by value because the callback stays in env after Run returns, when a
    // braced temporary passed by the caller is gone.
    env.dialogAnswer = [entry](QDialog& shown) {
        auto& d = static_cast<CDLGPERIOD&>(shown);
        d.ControlAs<QLineEdit>(CDLGPERIOD::IDC_PLAN_NAME)->setText(entry.name);
        d.ControlAs<QDateEdit>(CDLGPERIOD::IDC_START_DATE)->setDate(entry.start);
        // A click toggles the box, so check means one click and not a final state; false leaves
        // the box as it is.
        if (entry.check) d.ControlAs<QCheckBox>(CDLGPERIOD::IDC_FROM_DATABASE)->click();
        d.ControlAs<QPushButton>(entry.ok ? platform::kIdOk : platform::kIdCancel)->click();
        return d.result();
    };
    return dialog.DoModal();
}

}  // namespace

class DialogsTest : public QObject {
    Q_OBJECT
private slots:
    void planSettingsStartState();
    void databaseBoxEnablesTheSettingsButton();
    void okTakesNameAndStartingDate_data();
    void okTakesNameAndStartingDate();
    void cancelKeepsWhatWasThere();
    void historyDataChangesNothing();
};

void DialogsTest::planSettingsStartState() {
    TestEnvironment env;
    CDLGPERIOD dialog;
    // Both flags start opposite to the expected values, so the test fails if the callback never
    // runs.
    bool checked = true, buttonEnabled = true;
    QString name;
    QDate start, end;
    // A failing QCOMPARE returns without a value, which does not fit a lambda that returns an int,
    // so the lambda only collects.
    env.dialogAnswer = [&](QDialog& shown) {
        auto& d = static_cast<CDLGPERIOD&>(shown);
        checked = d.IsChecked(CDLGPERIOD::IDC_FROM_DATABASE);
        buttonEnabled = d.Control(CDLGPERIOD::IDC_DATABASE_SETTINGS)->isEnabled();
        name = d.ControlText(CDLGPERIOD::IDC_PLAN_NAME);
        start = d.ControlAs<QDateEdit>(CDLGPERIOD::IDC_START_DATE)->date();
        end = d.ControlAs<QDateEdit>(CDLGPERIOD::IDC_END_DATE)->date();
        return platform::kIdCancel;
    };
    QCOMPARE(dialog.DoModal(), platform::kIdCancel);
    QVERIFY(!checked);
    QVERIFY(!buttonEnabled);
    QCOMPARE(name, QStringLiteral("Untitled"));
    QCOMPARE(start, QDate::currentDate());
    QCOMPARE(end, QDate::currentDate());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Select Period and Lines"));
    // The expected sizes are converted from template units, so 291 by 164 does not stand for a
    // fixed pixel size.
    const platform::DialogBuilder units(dialog.Template());
    QCOMPARE(dialog.size(), QSize(units.ToPixelsX(291), units.ToPixelsY(164)));
    QCOMPARE(dialog.Control(CDLGPERIOD::IDC_START_DATE)->geometry(), units.ToPixels(85, 90, 124, 15));
}

void DialogsTest::databaseBoxEnablesTheSettingsButton() {
    TestEnvironment env;
    CDLGPERIOD dialog;
    QList<bool> states;
    QStringList nested;
    // The same callback answers both dialogs and is entered again while the settings button's
    // click is still running.
    env.dialogAnswer = [&](QDialog& shown) {
        // "Database Settings" opens its own dialog, answered here with Cancel.
        if (!qobject_cast<CDLGPERIOD*>(&shown)) {
            nested << shown.windowTitle();
            return platform::kIdCancel;
        }
        auto& d = static_cast<CDLGPERIOD&>(shown);
        auto* box = d.ControlAs<QCheckBox>(CDLGPERIOD::IDC_FROM_DATABASE);
        box->click();
        states << d.fromDatabase << d.Control(CDLGPERIOD::IDC_DATABASE_SETTINGS)->isEnabled();
        d.ControlAs<QPushButton>(CDLGPERIOD::IDC_DATABASE_SETTINGS)->click();
        box->click();
        states << d.fromDatabase << d.Control(CDLGPERIOD::IDC_DATABASE_SETTINGS)->isEnabled();
        d.ControlAs<QPushButton>(platform::kIdOk)->click();
        return d.result();
    };
    QCOMPARE(dialog.DoModal(), platform::kIdOk);
    // The first click gives true, true and the second false, false, so the button follows the box
    // both ways.
    QCOMPARE(states, (QList<bool>{true, true, false, false}));
    QVERIFY(!dialog.fromDatabase);
    QCOMPARE(nested, QStringList{"Database Settings"});
    QVERIFY(env.messages.isEmpty());
    // Cleared again, the dialog is its template's size.
    const platform::DialogBuilder units(dialog.Template());
    QCOMPARE(dialog.size(), QSize(units.ToPixelsX(291), units.ToPixelsY(164)));
}

void DialogsTest::okTakesNameAndStartingDate_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QString>("dateText");
    // Dates are expected month first and without leading zeros: June 10 becomes 6/10/2022.
    QTest::newRow("June") << "Week" << QDate(2022, 6, 10) << "6/10/2022";
    QTest::newRow("new year") << "Year" << QDate(2023, 1, 1) << "1/1/2023";
    QTest::newRow("empty name") << "" << QDate(2022, 12, 31) << "12/31/2022";
    // The blanks around the name must survive into planName, and a date before 1970 must convert
    // like a later one.
    QTest::newRow("before 1970") << " spaced " << QDate(1969, 7, 20) << "7/20/1969";
}

void DialogsTest::okTakesNameAndStartingDate() {
    QFETCH(QString, name);
    QFETCH(QDate, start);
    QFETCH(QString, dateText);
    TestEnvironment env;
    CDLGPERIOD dialog;
    QCOMPARE(Run(dialog, env, {name, start, true}), platform::kIdOk);
    QCOMPARE(dialog.planName, name);
    QCOMPARE(dialog.startDateText, dateText);
    QVERIFY(dialog.fromDatabase);
}

void DialogsTest::cancelKeepsWhatWasThere() {
    TestEnvironment env;
    CDLGPERIOD dialog;
    // The first run stores known values in the same dialog object, so the cancelled second run has
    // something it could overwrite.
    QCOMPARE(Run(dialog, env, {QStringLiteral("Kept"), QDate(2022, 6, 10)}), platform::kIdOk);
    QCOMPARE(Run(dialog, env, {QStringLiteral("Dropped"), QDate(2020, 1, 1), false, false}), platform::kIdCancel);
    QCOMPARE(dialog.planName, QStringLiteral("Kept"));
    QCOMPARE(dialog.startDateText, QStringLiteral("6/10/2022"));
}

void DialogsTest::historyDataChangesNothing() {
    TestEnvironment env;
    CDLG_HISTORYDATA dialog;
    QStringList seen;
    env.dialogAnswer = [&](QDialog& shown) {
        // The class name is the run-time class, so a control replaced by another kind, even a
        // subclass, fails the comparison.
        for (int id : {CDLG_HISTORYDATA::IDC_PRODUCTION_ID, CDLG_HISTORYDATA::IDC_FROM_DATE, CDLG_HISTORYDATA::IDC_TO_DATE})
            seen << QString::fromLatin1(platform::FindControl(&shown, id)->metaObject()->className());
        platform::FindControlAs<QLineEdit>(&shown, CDLG_HISTORYDATA::IDC_PRODUCTION_ID)->setText("P1");
        platform::FindControlAs<QPushButton>(&shown, platform::kIdOk)->click();
        return shown.result();
    };
    QCOMPARE(dialog.DoModal(), platform::kIdOk);
    QCOMPARE(seen, (QStringList{"QLineEdit", "QDateEdit", "QDateEdit"}));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("History Data"));
    QVERIFY(env.messages.isEmpty());
}

QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
