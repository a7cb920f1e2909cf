// SPDX-License-Identifier: MIT
// What the result pane shows beyond the numbers to make: ranges in the planner's
// words, why no plan is possible, a chart that keeps every material readable, the
// result saved as CSV; and Plan > What-If, which sweeps one input in a solver
// process of its own without changing the plan.
#include <signal.h>

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QHorizontalBarSeries>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QPushButton>
#include <QScatterSeries>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QValueAxis>
#include <cmath>
#include <functional>
#include <sys/stat.h>

#include "app/command_ids.h"
#include "model/demo_plan.h"
#include "platform/frozen_columns.h"
#include "solve/csolveresultpane.h"
#include "solve/cwhatifdialog.h"
#include "doc/plan_solve_session.h"
#include "solve/solve_controller.h"
#include "process/solver_program.h"
#include "support/app_fixture.h"
#include "platform/text_edge.h"
#include "support/worked_example.h"

namespace {

// An item that was never set comes back as null from QTableWidget, so such a cell reads as an
// empty string and can be compared like the others.
QString Cell(const QTableWidget* table, int row, int column) {
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}

// Signal 0 delivers nothing and merely checks that the process exists. ESRCH means there is no
// such process; a refusal such as EPERM would mean it is still there, so that does not count as
// gone. A child that has ended but has not been waited for still exists to the system, which is
// why callers poll instead of asking once.
bool ProcessGone(qint64 pid) { return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

// Gives a test a fresh plan and drives it through the real menu commands. The solver is either the
// program the application finds for itself or a shell script set by UseStandIn(), which lets a
// test fix the answer down to its digits.
class ResultFixture : public AppFixture {
public:
    ResultFixture() { doc = NewPlan(); }
    ~ResultFixture() { solve::SolverProgramForTests().clear(); }

    // Looked up through the frame at each call and not kept, so that after Restart() a test
    // reaches the pane of the new window.
    CSolveResultPane& Pane() const { return *Frame().Solver()->Pane(); }
    PlanSolveSession* Session() const { return doc ? PlanSolveSession::Find(*doc) : nullptr; }
    // Starts the solve and keeps the event loop turning in slices of 20 ms until the session is
    // done or 30 s have passed. True means that the solver has finished, not that it found a plan:
    // an infeasible result returns true as well, so callers check the status themselves.
    bool Solve() {
        if (!Command(ID_PLAN_SOLVE)) return false;
        QElapsedTimer waited;
        waited.start();
        while (Session()->GetState() != PlanSolveSession::State::Solved && waited.elapsed() < 30000)
            QTest::qWait(20);
        // Lets pending events reach the widgets, so that the pane shows the result before a test
        // reads it. The state is then read again, which turns a timeout into false.
        Pump();
        return Session()->GetState() == PlanSolveSession::State::Solved;
    }
    // A stand-in for tarnwick-cli: a shell script of `body`.
    void UseStandIn(const QByteArray& body) {
        // The same name is used at each call, so a second call in a test replaces the first
        // script. The script is closed before it is made executable, which flushes it to disk, and
        // its path is handed over last, when it is ready to run.
        const QString path = env.Path(QStringLiteral("stand-in-solver"));
        QFile::remove(path);
        QFile script(path);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n" + body + "\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        solve::SolverProgramForTests() = path;
    }
    // A stand-in that answers with the result line `json`.
    void AnswerWith(const QByteArray& json, int exitStatus = 0) {
        // The JSON goes through a file and cat because its quotes would otherwise need escaping in
        // the shell. The file's path stands in single quotes in the script, so it must not hold
        // one itself. The script ignores its arguments, so the answer has no tie to the plan being
        // solved.
        QFile file(env.Path(QStringLiteral("answer.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(json + "\n");
        file.close();
        UseStandIn("cat '" + file.fileName().toUtf8() + "'; exit " + QByteArray::number(exitStatus));
    }

    // Belongs to the running application and is not deleted here. After Restart() it must be set
    // again from NewPlan(), because Session() finds the session through it.
    CTarnwickDoc* doc = nullptr;
};

// Builds the single result line the solver would print. The productions and materials are passed
// without their outer brackets, as objects joined by commas, while the conflict brings its own, as
// in "[]". Profit and bound stay at 10 whatever the rest says, so a test that uses this should not
// check them against the plan.
QByteArray ResultJson(const QByteArray& status, const QByteArray& productions, const QByteArray& materials,
                      const QByteArray& conflict = "[]", bool wholeNumbersOnly = false) {
    return "{\"plan\": \"Week\", \"status\": \"" + status + "\", \"problems\": [], \"conflict\": " + conflict +
           ", \"wholeNumbersOnly\": " + (wholeNumbersOnly ? "true" : "false") +
           ", \"totalProfit\": 10, \"bound\": 10, \"sensitivity\": true, \"seconds\": 0, \"nodes\": 0, "
           "\"productions\": [" + productions + "], \"materials\": [" + materials + "]}";
}

// The range is raw JSON: "[1.5, 20]" for two ends, null in place of an end that is open, or plain
// "null" where there is no range at all.
QByteArray ProductionJson(const QByteArray& id, const QByteArray& range) {
    return "{\"id\": \"" + id + "\", \"name\": \"n\", \"numberToMake\": 1, \"minimum\": 0, \"maximum\": 5, "
           "\"unitProfit\": 2, \"reducedCost\": 0, \"profitRange\": " + range + "}";
}

// Slack and binding are fixed and do not follow from the amounts, so a share such as 50% in the
// chart has to come from used and available.
QByteArray MaterialJson(const QByteArray& id, double used, double available, const QByteArray& range = "null") {
    return "{\"id\": \"" + id + "\", \"name\": \"m\", \"used\": " + QByteArray::number(used) +
           ", \"available\": " + QByteArray::number(available) + ", \"slack\": 0, \"binding\": false, "
           "\"shadowPrice\": 0, \"availableRange\": " + range + "}";
}

}  // namespace

// Qt Test runs the private slots as tests, one after another in the order declared. A test builds
// its own fixture, so no plan or window is carried from one to the next.
class SolveResultTest : public QObject {
    Q_OBJECT
private slots:
    void rangesReadAsThePlannerSaysThem();
    void conflictIsShownInThePlannersWords();
    void wholeNumbersOnlyIsSaid();
    void manyMaterialsEachGetAReadableBar();
    void savedCsvIsWhatTheSolverWrites();
    void csvThatCannotBeWrittenIsReported();
    void whatIsWrittenFromAPrivatePlanIsPrivate();
    void resultPdfHasTablesRangesAndChart();
    void paneHeightAndColumnWidthsAreKept();
    void whatIfSweepsWithoutChangingThePlan();
    void whatIfCancelStopsTheSweep();
    void whatIfTakesAnyIdForAnId();
    void paneReadsInFullAtTheDefaultWindowSize();
    // Qt Test pairs this with the test of the same name by its _data suffix and calls it first to
    // get the rows. Renaming one without the other would break the pair.
    void barTipsAndProgressLineSayWhatIsGoingOn_data();
    void barTipsAndProgressLineSayWhatIsGoingOn();
    void whatIfAxisIsRoundAndItsStepsAreListed();
};

void SolveResultTest::rangesReadAsThePlannerSaysThem() {
    ResultFixture fx;
    worked_example::Fill(fx.doc->plan);
    // One production for each form a range can take: both ends, no lower end, no upper end,
    // neither end, and no range. The last two must stay apart on screen: a range open at both ends
    // reads "any", while a missing one leaves the cell empty.
    const QByteArray productions = ProductionJson("A", "[1.5, 20]") + ", " + ProductionJson("B", "[null, 7]") + ", " +
                                   ProductionJson("C", "[-3, null]") + ", " + ProductionJson("D", "[null, null]") +
                                   ", " + ProductionJson("E", "null");
    fx.AnswerWith(ResultJson("optimal", productions, MaterialJson("M", 1, 2, "[0.5, null]")));
    QVERIFY(fx.Solve());
    const QTableWidget* table = fx.Pane().ProductionTable();
    const QStringList expected{"1.50 to 20.00", "up to 7.00", "from -3.00", "any", ""};
    QCOMPARE(table->rowCount(), expected.size());
    for (int row = 0; row < table->rowCount(); ++row)
        QCOMPARE(Cell(table, row, CSolveResultPane::UnitProfitRange), expected[row]);
    // The material's range has a lower end of 0.5 and no upper one, so the second table must use
    // the same wording as the first.
    QCOMPARE(Cell(fx.Pane().MaterialTable(), 0, CSolveResultPane::AvailableRange), QStringLiteral("from 0.50"));
    // Headers are never cut: every column is at least as wide as its header asks.
    for (const QTableWidget* t : {table, static_cast<const QTableWidget*>(fx.Pane().MaterialTable())})
        for (int column = 0; column < t->columnCount(); ++column)
            QVERIFY2(t->columnWidth(column) >= t->horizontalHeader()->sectionSizeHint(column),
                     qPrintable(t->horizontalHeaderItem(column)->text()));
}

void SolveResultTest::conflictIsShownInThePlannersWords() {
    ResultFixture fx;
    // Five tables need 30 wood; 20 are available.
    worked_example::Fill(fx.doc->plan, 20);
    // The solver has finished its work even though there is no plan, so Solve() succeeds and the
    // status is checked on its own.
    QVERIFY(fx.Solve());
    QCOMPARE(fx.Session()->Result().status, solve::Status::Infeasible);
    const QString summary = fx.Pane().Summary()->text();
    QVERIFY2(summary.contains(QStringLiteral("These limits cannot all be met together; without any one of them the "
                                             "rest could be met (allowing fractions of a unit):")),
             qPrintable(summary));
    QVERIFY2(summary.contains(QStringLiteral("Material Wood (ID W01): use no more than the 20.00 available")),
             qPrintable(summary));
    QVERIFY2(summary.contains(QStringLiteral("Production Table (ID P02): make at least the minimum of 5")),
             qPrintable(summary));
    // The list holds just the limits that clash. Nails are in the plan too, but giving up their
    // limit would not help, so they must not be named.
    QVERIFY(!summary.contains(QStringLiteral("Nails")));
}

void SolveResultTest::wholeNumbersOnlyIsSaid() {
    ResultFixture fx;
    worked_example::Fill(fx.doc->plan);
    fx.AnswerWith(ResultJson("infeasible", ProductionJson("A", "null"), MaterialJson("M", 0, 1), "[]", true), 3);
    QVERIFY(fx.Solve());
    QCOMPARE(fx.Session()->Result().status, solve::Status::Infeasible);
    const QString summary = fx.Pane().Summary()->text();
    QVERIFY2(summary.contains(QStringLiteral("Every limit can be met with fractions of a unit, but no whole numbers "
                                             "to make meet them all at once.")),
             qPrintable(summary));
    QVERIFY(!summary.contains(QStringLiteral("These limits")));
}

void SolveResultTest::manyMaterialsEachGetAReadableBar() {
    ResultFixture fx;
    worked_example::Fill(fx.doc->plan);
    // Material number i uses i of 60, which spreads the shares evenly from 0% for M0 to about
    // 98.3% for M59. M30 is then exactly 50%.
    QByteArray materials;
    const int count = 60;
    for (int i = 0; i < count; ++i)
        materials += (i ? ", " : "") + MaterialJson("M" + QByteArray::number(i), i, count);
    // One with nothing available but used counts as full; one with nothing either way as empty.
    materials += ", " + MaterialJson("ZERO", 3, 0) + ", " + MaterialJson("NONE", 0, 0);
    fx.AnswerWith(ResultJson("optimal", ProductionJson("A", "null"), materials));
    fx.Frame().resize(1040, 660);
    QVERIFY(fx.Solve());
    QChart* chart = fx.Pane().ChartView()->chart();
    const auto axes = chart->axes(Qt::Vertical);
    QCOMPARE(axes.size(), 1);
    // The categories and the values of the bar set run in parallel, so the position of an ID among
    // the categories is also the index of its share.
    const QStringList ids = static_cast<QBarCategoryAxis*>(axes[0])->categories();
    QCOMPARE(ids.size(), count + 2);
    // Sorted by share, the fullest last (drawn at the top).
    QCOMPARE(ids.first(), QStringLiteral("M0"));
    // ZERO counts as 100% and so comes after M59 with its 98.3%. At the other end M0 and NONE are
    // both at 0%, and M0 is expected first, as it is in the answer.
    QCOMPARE(ids.back(), QStringLiteral("ZERO"));
    QCOMPARE(ids[ids.size() - 2], QStringLiteral("M59"));
    const QBarSet* shares = static_cast<QHorizontalBarSeries*>(chart->series()[0])->barSets()[0];
    QCOMPARE(shares->at(static_cast<int>(ids.indexOf("M30"))), 50.0);
    QCOMPARE(shares->at(static_cast<int>(ids.indexOf("ZERO"))), 100.0);
    QCOMPARE(shares->at(static_cast<int>(ids.indexOf("NONE"))), 0.0);
    // Every bar keeps its room; the chart scrolls instead of squeezing them.
    QVERIFY(fx.Pane().ChartView()->minimumHeight() >= 20 * ids.size());
    // The scroll range is worked out when the pane is laid out, so the dock has to be visible and
    // the events handled before it is read. With 62 bars of at least 20 pixels the chart needs
    // 1240, more than the whole window's 660.
    fx.Frame().Solver()->Dock()->show();
    AppFixture::Pump();
    QVERIFY(fx.Pane().ChartScroll()->verticalScrollBar()->maximum() > 0);
}

void SolveResultTest::savedCsvIsWhatTheSolverWrites() {
    ResultFixture fx;
    worked_example::Fill(fx.doc->plan, 400);
    // The plan is saved to a file first because the solver program run further down reads it from
    // there. Both results then come from the same plan.
    fx.env.nextFileName = fx.env.Path(QStringLiteral("week.tkw"));
    QVERIFY(fx.Command(ID_FILE_SAVE));
    QVERIFY(fx.Solve());
    QPushButton* save = fx.Pane().SaveCsvButton();
    QVERIFY(!save->isHidden());

    const QString csvPath = fx.env.Path(QStringLiteral("result.csv"));
    fx.env.nextFileName = csvPath;
    QTest::mouseClick(save, Qt::LeftButton);
    // The latest request is the one made by the click, since saving the plan asked for a file name
    // before it.
    QCOMPARE(fx.env.fileRequests.back().defaultSuffix, QStringLiteral("csv"));
    QVERIFY(fx.env.fileRequests.back().confirmOverwrite);
    QFile saved(csvPath);
    QVERIFY(saved.open(QIODevice::ReadOnly));

    // Runs the program the application itself would use, with the saved plan, and takes its output
    // as the measure. The file from the pane has to match it byte for byte, so a change to the CSV
    // on one side alone fails here.
    QProcess cli;
    cli.start(solve::FindSolverProgram(), {QStringLiteral("solve"), fx.env.Path(QStringLiteral("week.tkw")),
                                           QStringLiteral("--csv")});
    QVERIFY(cli.waitForFinished(30000));
    const QByteArray expected = cli.readAllStandardOutput();
    // Makes sure the output to compare with is a real result: two empty outputs would be equal as
    // well. The line shows 400 of 400 wood used, with nothing left over.
    QVERIFY(expected.contains("material,W01,Wood,,,,,,,,,,400,400,0,yes,"));
    QCOMPARE(saved.readAll(), expected);
}

void SolveResultTest::csvThatCannotBeWrittenIsReported() {
    ResultFixture fx;
    worked_example::Fill(fx.doc->plan);
    QVERIFY(fx.Solve());
    // The folder does not exist, so the file cannot be created there.
    const QString path = fx.env.Path(QStringLiteral("missing-folder/result.csv"));
    fx.env.nextFileName = path;
    QTest::mouseClick(fx.Pane().SaveCsvButton(), Qt::LeftButton);
    QCOMPARE(fx.env.messages.size(), 1);
    // The reason that follows the colon is left open and not compared; it is printed if the check
    // fails.
    QVERIFY2(fx.env.messages[0].startsWith(QStringLiteral("Writing ") + path + QStringLiteral(" failed: ")),
             qPrintable(fx.env.messages[0]));
    QVERIFY(!QFile::exists(path));
}

void SolveResultTest::whatIsWrittenFromAPrivatePlanIsPrivate() {
    // The result's CSV and PDF and the plan's PDF hold the plan: no more readable than
    // its file, and never written over it.
    ResultFixture fx;
    // With this mask a new file would normally come out as 0644, readable by everyone. A result of
    // 0600 can then only come from the code that writes the file. The mask holds for the whole
    // process, so the old one is put back at the end.
    const mode_t oldMask = ::umask(022);
    worked_example::Fill(fx.doc->plan, 400);
    const QString plan = fx.env.Path(QStringLiteral("private.tkw"));
    fx.env.nextFileName = plan;
    QVERIFY(fx.Command(ID_FILE_SAVE));
    // Narrowed after saving, so that the plan's file is private when the outputs are written.
    // Their permissions are measured against this.
    QVERIFY(QFile::setPermissions(plan, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QVERIFY(fx.Solve());
    const auto bytes = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray planBytes = bytes(plan);
    // The three ways to write something out, as actions that can be repeated. The loop runs each
    // of them twice: first to a new file, to check its permissions, then aimed at the plan's own
    // file, which must be refused.
    const std::vector<std::pair<QString, std::function<void()>>> outputs = {
        {"result.csv", [&] { QTest::mouseClick(fx.Pane().SaveCsvButton(), Qt::LeftButton); }},
        {"result.pdf", [&] { QTest::mouseClick(fx.Pane().ExportPdfButton(), Qt::LeftButton); }},
        {"plan.pdf", [&] { fx.Command(ID_FILE_EXPORT_PDF); }},
    };
    for (const auto& [name, write] : outputs) {
        const QString path = fx.env.Path(name);
        fx.env.nextFileName = path;
        write();
        QVERIFY2(fx.env.messages.isEmpty(), qPrintable(fx.env.messages.join(u'\n')));
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
        // Masks off the file type that st_mode also holds, leaving the permission bits: read and
        // write for the owner and nothing for others.
        QCOMPARE(int(st.st_mode & 0777), 0600);
        fx.env.nextFileName = plan;
        write();
        QCOMPARE(fx.env.messages, QStringList{"Writing " + plan + " failed: it is the plan file itself."});
        // Emptied before the next output, whose first write is expected to leave no message.
        fx.env.messages.clear();
        QCOMPARE(bytes(plan), planBytes);
    }
    ::umask(oldMask);
}

void SolveResultTest::resultPdfHasTablesRangesAndChart() {
    // Missing tools fail the test instead of skipping it, so that a machine without them cannot
    // pass without the PDF having been looked at.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        QFAIL("pdftotext and pdfinfo are missing: install the Debian package poppler-utils (scripts/install-deps.sh)");
    ResultFixture fx;
    worked_example::Fill(fx.doc->plan, 400);
    QVERIFY(fx.Solve());
    const QString pdf = fx.env.Path(QStringLiteral("result.pdf"));
    fx.env.nextFileName = pdf;
    QTest::mouseClick(fx.Pane().ExportPdfButton(), Qt::LeftButton);
    QVERIFY(fx.env.messages.isEmpty());
    const QString name = platform::ToQString(fx.doc->plan.name) + QStringLiteral(" - Solve Result");
    QCOMPARE(fx.env.fileRequests.back().initialName, name + QStringLiteral(".pdf"));

    // Returns what the program printed. If it cannot start or prints nothing, the string is empty,
    // and the checks for expected text fail on it.
    const auto run = [](const QString& program, const QStringList& arguments) {
        QProcess process;
        process.start(program, arguments);
        process.waitForFinished(30000);
        return QString::fromUtf8(process.readAllStandardOutput());
    };
    QVERIFY(run(QStringLiteral("pdfinfo"), {pdf}).contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))));
    // The first and last page are given as the same number, so the text comes from that page
    // alone. The final "-" sends it to standard output, and -layout keeps the columns of the
    // tables side by side.
    const auto page = [&](int number) {
        return run(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(number), QStringLiteral("-l"),
                                                 QString::number(number), QStringLiteral("-layout"), pdf,
                                                 QStringLiteral("-")});
    };
    // The tables with their ranges on the first page; the chart on a page of its own.
    const QString tables = page(1);
    QVERIFY2(tables.contains(name), qPrintable(tables));
    for (const char* text : {"Page 1 of 2", "Optimal plan.", "Total profit: 2300.00",
                             "Unit profit range", "Available range", "Chair", "Binding"})
        QVERIFY2(tables.contains(QLatin1String(text)), text);
    const QString chart = page(2);
    for (const char* text : {"Page 2 of 2", "Material use, % of available", "N01", "W01"})
        QVERIFY2(chart.contains(QLatin1String(text)), text);

    // Print and Print Preview open their dialogs, which the user may cancel.
    QStringList dialogs;
    // Notes the class of the dialog and cancels it, so nothing is printed. The exact list below
    // then proves that the two clicks opened one dialog each, in this order.
    fx.env.dialogAnswer = [&dialogs](QDialog& dialog) {
        dialogs << QString::fromLatin1(dialog.metaObject()->className());
        return platform::kIdCancel;
    };
    QTest::mouseClick(fx.Pane().PrintButton(), Qt::LeftButton);
    QTest::mouseClick(fx.Pane().PreviewButton(), Qt::LeftButton);
    QCOMPARE(dialogs, (QStringList{"QPrintDialog", "QPrintPreviewDialog"}));
}

void SolveResultTest::paneHeightAndColumnWidthsAreKept() {
    ResultFixture fx;
    worked_example::Fill(fx.doc->plan);
    QVERIFY(fx.Solve());
    QTableWidget* table = fx.Pane().MaterialTable();
    // Taken as an offset from the present width, so it differs from what fitting to the contents
    // gave and cannot come back by chance after the restart.
    const int wider = table->columnWidth(CSolveResultPane::MaterialName) + 80;
    table->horizontalHeader()->resizeSection(CSolveResultPane::MaterialName, wider);
    fx.Frame().resizeDocks({fx.Frame().Solver()->Dock()}, {320}, Qt::Vertical);
    AppFixture::Pump();
    QTest::qWait(600);  // the layout is written once dragging has stopped
    // The height is read back instead of assuming the 320 asked for, since the layout may not be
    // able to grant it exactly.
    const int height = fx.Frame().Solver()->Dock()->height();

    // The plan has been filled but not saved. Without this answer the question about saving could
    // keep the window from closing.
    fx.env.saveChangesAnswer = platform::SaveChangesAnswer::Discard;
    QVERIFY(fx.Frame().close());
    QVERIFY(fx.Restart());
    // The earlier document went with the old window, so the fixture gets a new one before anything
    // asks for its session.
    fx.doc = fx.NewPlan();
    worked_example::Fill(fx.doc->plan);
    QVERIFY(fx.Solve());
    AppFixture::Pump();
    QCOMPARE(fx.Frame().Solver()->Dock()->height(), height);
    QCOMPARE(fx.Pane().MaterialTable()->columnWidth(CSolveResultPane::MaterialName), wider);
    // Columns the user left alone still fit their contents.
    const QTableWidget* productions = fx.Pane().ProductionTable();
    QVERIFY(productions->columnWidth(CSolveResultPane::ReducedCost) >=
            productions->horizontalHeader()->sectionSizeHint(CSolveResultPane::ReducedCost));
}

void SolveResultTest::whatIfSweepsWithoutChangingThePlan() {
    ResultFixture fx;
    worked_example::Fill(fx.doc->plan);
    // Filling the plan may have marked it as changed. Clearing that first means that IsModified()
    // at the end speaks of the sweep alone.
    fx.doc->SetModifiedFlag(false);
    // The menu state is brought up to date by hand, so that the next line does not depend on when
    // it would be refreshed.
    fx.Frame().UpdateCommandUi();
    QVERIFY(fx.Frame().ActionFor(ID_PLAN_WHAT_IF)->isEnabled());

    std::vector<CWhatIfDialog::Point> points;
    QString status;
    // They start at -1, a count that no series can have, so a dialog that never opened cannot pass
    // for an empty chart.
    int lineSeriesPoints = -1, changeMarks = -1;
    // Runs while the dialog is open, inside the command below. The values are copied out and
    // checked after it has closed, because the dialog's widgets may not be used later and QVERIFY
    // ends no more than the function it stands in.
    fx.env.dialogAnswer = [&](QDialog& dialog) {
        auto* whatIf = qobject_cast<CWhatIfDialog*>(&dialog);
        if (!whatIf) return platform::kIdCancel;
        whatIf->Choose(CWhatIfDialog::Vary::Available, QStringLiteral("W01"));
        // Six steps with both ends counted: 0, 100, 200, 300, 400 and 500, a distance of 500 / 5.
        whatIf->SetRange(0, 500, 6);
        QTest::mouseClick(whatIf->RunButton(), Qt::LeftButton);
        (void)QTest::qWaitFor([whatIf] { return whatIf->GetState() == CWhatIfDialog::State::Done; }, 30000);
        points = whatIf->Points();
        status = whatIf->Status()->text();
        // The casts rely on the order in which the dialog adds its series: the profit line first,
        // the marks for a changed plan second.
        const QList<QAbstractSeries*> series = whatIf->ChartView()->chart()->series();
        lineSeriesPoints = static_cast<int>(static_cast<QLineSeries*>(series[0])->count());
        changeMarks = static_cast<int>(static_cast<QScatterSeries*>(series[1])->count());
        return platform::kIdCancel;
    };
    QVERIFY(fx.Command(ID_PLAN_WHAT_IF));
    QCOMPARE(points.size(), size_t(6));
    // No wood: the five tables the plan must make cannot be made.
    QVERIFY(!points[0].hasPlan);
    QCOMPARE(points[5].value, 500.0);
    QVERIFY(points[5].hasPlan);
    // 500 is the amount the plan already has, so the last step must give the plan's own profit.
    QCOMPARE(points[5].totalProfit, 2750.0);
    QVERIFY(points[1].totalProfit < points[2].totalProfit);
    const auto changes = std::count_if(points.begin(), points.end(), [](const auto& p) { return p.planChanged; });
    QVERIFY(changes > 0);
    // Of the six steps, the one without wood has no profit to draw, so the line has five points.
    QCOMPARE(lineSeriesPoints, 5);
    // A step where the plan changes but is no longer possible gets no mark either, because there
    // is no height to put it at.
    QCOMPARE(changeMarks, static_cast<int>(std::count_if(points.begin(), points.end(), [](const auto& p) {
                 return p.planChanged && p.hasPlan;
             })));
    QVERIFY2(status.contains(QStringLiteral("6 steps solved")), qPrintable(status));
    QVERIFY2(status.contains(QStringLiteral("No plan is possible at 1 of them.")), qPrintable(status));
    // The plan is as it was.
    QVERIFY(!fx.doc->IsModified());
    QCOMPARE(fx.doc->plan.materials.head->next->available, 500.0f);
}

void SolveResultTest::whatIfCancelStopsTheSweep() {
    ResultFixture fx;
    worked_example::Fill(fx.doc->plan);
    // One step, then a search that would go on for a minute.
    fx.UseStandIn("echo '{\"plan\": \"Week\", \"vary\": \"unitProfit\", \"id\": \"P01\"}'\n"
                  "echo '{\"step\": 1, \"value\": 0, \"status\": \"optimal\", \"totalProfit\": 1200, \"bound\": "
                  "1200, \"planChanged\": false, \"make\": [0, 40]}'\n"
                  "exec sleep 60");
    // The script ends in exec, so sleep takes the place of the shell and keeps its process ID. The
    // ID read from the dialog is therefore that of the process that would run on for a minute.
    qint64 pid = 0;
    QString status;
    size_t pointsSeen = 0;
    bool runEnabledAfter = false, cancelEnabled = false;
    fx.env.dialogAnswer = [&](QDialog& dialog) {
        auto* whatIf = qobject_cast<CWhatIfDialog*>(&dialog);
        if (!whatIf) return platform::kIdCancel;
        whatIf->Choose(CWhatIfDialog::Vary::UnitProfit, QStringLiteral("P01"));
        whatIf->SetRange(0, 30, 5);
        QTest::mouseClick(whatIf->RunButton(), Qt::LeftButton);
        (void)QTest::qWaitFor([whatIf] { return whatIf->Points().size() == 1; }, 10000);
        // Read before cancelling, while there is still a process to ask about.
        pid = whatIf->SolverProcessId();
        cancelEnabled = whatIf->CancelButton()->isEnabled();
        QTest::mouseClick(whatIf->CancelButton(), Qt::LeftButton);
        (void)QTest::qWaitFor([whatIf] { return whatIf->GetState() == CWhatIfDialog::State::Done; }, 10000);
        status = whatIf->Status()->text();
        pointsSeen = whatIf->Points().size();
        runEnabledAfter = whatIf->RunButton()->isEnabled();
        return platform::kIdCancel;
    };
    QVERIFY(fx.Command(ID_PLAN_WHAT_IF));
    QVERIFY(pid > 0);
    QVERIFY(cancelEnabled);
    // The process may take a moment to end and be cleared away, so this is tried again for a while
    // before it counts as a failure.
    QTRY_VERIFY(ProcessGone(pid));
    QCOMPARE(status, QStringLiteral("Stopped after 1 of 5 steps."));
    QCOMPARE(pointsSeen, size_t(1));
    QVERIFY(runEnabledAfter);
}

void SolveResultTest::whatIfTakesAnyIdForAnId() {
    ResultFixture fx;
    worked_example::Fill(fx.doc->plan);
    // IDs the sweep's command line could take for its options or their end; the
    // materials are needed by no production, so every step makes the same plan.
    const QStringList ids{QStringLiteral("--csv"), QStringLiteral("--json"), QStringLiteral("--"),
                          QStringLiteral("-5"), QStringLiteral("--steps=2")};
    // An ID mistaken for an option would show in the outcome: "--steps=2", for one, could give two
    // steps instead of three.
    for (const QString& id : ids) {
        auto* material = new tarnwick::Material;
        material->id = platform::ToText(id);
        material->name = u"Spare";
        material->available = 5;
        fx.doc->plan.materials.Add(material);
    }
    QStringList outcomes;
    fx.env.dialogAnswer = [&](QDialog& dialog) {
        auto* whatIf = qobject_cast<CWhatIfDialog*>(&dialog);
        if (!whatIf) return platform::kIdCancel;
        for (const QString& id : ids) {
            // An ID that is missing from the choice is noted and passed over, so the outcomes stay
            // in step with the IDs and can be compared by index below.
            if (!whatIf->Choose(CWhatIfDialog::Vary::Available, id)) {
                outcomes << id + QStringLiteral(": not offered");
                continue;
            }
            whatIf->SetRange(0, 10, 3);
            whatIf->Run();
            (void)QTest::qWaitFor([whatIf] { return whatIf->GetState() != CWhatIfDialog::State::Running; }, 30000);
            // The wait ends when the sweep is no longer running, whether or not it succeeded. A
            // failure therefore puts its own status text into the outcome, where the comparison
            // shows it.
            QString outcome = id + QStringLiteral(": ") + whatIf->Status()->text();
            for (const CWhatIfDialog::Point& point : whatIf->Points())
                outcome += QStringLiteral(" %1=%2").arg(point.value).arg(point.totalProfit);
            outcomes << outcome;
        }
        return platform::kIdCancel;
    };
    QVERIFY(fx.Command(ID_PLAN_WHAT_IF));
    // Checked first, because the loop below takes outcomes by index. It also fails if the dialog
    // never opened.
    QCOMPARE(outcomes.size(), ids.size());
    for (qsizetype i = 0; i < ids.size(); ++i)
        QCOMPARE(outcomes[i], ids[i] + QStringLiteral(": 3 steps solved; the plan changes at 0 of them. "
                                                      "0=2750 5=2750 10=2750"));
}

void SolveResultTest::paneReadsInFullAtTheDefaultWindowSize() {
    ResultFixture fx;
    tarnwick::RandomSource random;
    tarnwick::GenerateDemoPlan(fx.doc->plan, random);
    // The size the window first takes on a 1400 x 900 screen.
    fx.Frame().resize(1190, 765);
    QVERIFY(fx.Solve());
    QVERIFY(fx.Session()->Result().hasPlan);
    AppFixture::Pump();
    const QList<QTableWidget*> tables{fx.Pane().ProductionTable(), fx.Pane().MaterialTable()};
    for (QTableWidget* table : tables) {
        // The tables share a tab widget, so one has to be in front, with its events handled,
        // before its widths and scroll bars can be trusted to be up to date.
        fx.Pane().Tables()->setCurrentWidget(table);
        AppFixture::Pump();
        // Every column, and so every header, in view and as wide as its text.
        QCOMPARE(table->horizontalScrollBar()->maximum(), 0);
        const QHeaderView* header = table->horizontalHeader();
        for (int column = 0; column < table->columnCount(); ++column)
            QVERIFY2(table->columnWidth(column) >= header->sectionSizeHint(column),
                     qPrintable(table->horizontalHeaderItem(column)->text()));
        // Two-line headers show both lines.
        QVERIFY(header->height() >= 2 * header->fontMetrics().height());
    }
    // The chart's axis is above its bars: in view before anything scrolls.
    const QList<QAbstractAxis*> axes = fx.Pane().ChartView()->chart()->axes(Qt::Horizontal);
    QCOMPARE(axes.size(), 1);
    QCOMPARE(axes.first()->alignment(), Qt::AlignTop);
    QCOMPARE(fx.Pane().ChartScroll()->verticalScrollBar()->value(), 0);

    // In a narrower window ID and Name stay at the left edge however far a table scrolls.
    fx.Frame().resize(700, 765);
    for (QTableWidget* table : tables) {
        fx.Pane().Tables()->setCurrentWidget(table);
        AppFixture::Pump();
        const auto* frozen = table->findChild<platform::FrozenColumns*>();
        QVERIFY(frozen && frozen->isVisible());
        QCOMPARE(frozen->Count(), 2);
        QVERIFY(table->horizontalScrollBar()->maximum() > 0);
        // As far right as the table goes, the case in which ID and Name would be out of sight
        // without the frozen columns.
        table->horizontalScrollBar()->setValue(table->horizontalScrollBar()->maximum());
        QCOMPARE(frozen->width(), table->columnWidth(0) + table->columnWidth(1));
        // The frozen columns lie just inside the table's frame, at its top left corner, so they
        // cover the header as well as the rows.
        QCOMPARE(frozen->mapTo(table, QPoint(0, 0)), QPoint(table->frameWidth(), table->frameWidth()));
        // The table has scrolled but the frozen part has not, so its left edge still shows the ID
        // column.
        QCOMPARE(frozen->horizontalScrollBar()->value(), 0);
        QCOMPARE(frozen->indexAt(QPoint(2, 2)).column(), 0);
        // Qt paints sibling widgets in the order of the children, later ones on top. Placed before
        // the viewport, the frozen columns would be hidden behind it.
        QVERIFY(table->children().indexOf(table->viewport()) < table->children().indexOf(frozen));
    }
}

// The texts are made here, while the rows are built, and the test then just compares them. Neither
// needs a window or a solve.
void SolveResultTest::barTipsAndProgressLineSayWhatIsGoingOn_data() {
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("expected");
    const auto material = [](double used, double available) {
        solve::MaterialResult m;
        m.id = QStringLiteral("W01");
        m.name = QStringLiteral("Wood");
        m.used = used;
        m.available = available;
        return MaterialBarToolTip(m);
    };
    QTest::newRow("bar") << material(12, 20) << "Wood (ID W01)\nUsed 12.00 of 20.00 available (60%)";
    // Nothing used of nothing available must read as 0% and not as the result of dividing by zero.
    QTest::newRow("bar, none available") << material(0, 0) << "Wood (ID W01)\nUsed 0.00 of 0.00 available (0%)";
    const auto progress = [](double seconds, bool hasPlan) {
        solve::Progress p;
        p.seconds = seconds;
        p.nodes = 120;
        p.hasPlan = hasPlan;
        p.bestProfit = 250;
        p.bound = 312.5;
        return CSolveResultPane::ProgressText(p);
    };
    QTest::newRow("progress") << progress(3.4, true) << "Solving for 3 s: 120 nodes, best profit 250.00, bound 312.50";
    // The best profit is set to 250 here as well, yet must not appear as long as there is no plan.
    // The 75 seconds come out as 1 min 15 s.
    QTest::newRow("progress, no plan yet")
        << progress(75, false) << "Solving for 1 min 15 s: 120 nodes, no plan found yet, bound 312.50";
}

void SolveResultTest::barTipsAndProgressLineSayWhatIsGoingOn() {
    QFETCH(QString, shown);
    QFETCH(QString, expected);
    QCOMPARE(shown, expected);
}

void SolveResultTest::whatIfAxisIsRoundAndItsStepsAreListed() {
    ResultFixture fx;
    worked_example::Fill(fx.doc->plan);
    fx.UseStandIn("echo '{\"plan\": \"Week\", \"vary\": \"available\", \"id\": \"W01\", \"name\": \"Wood\", "
                  "\"from\": 0, \"to\": 37, \"steps\": 3, \"productions\": [\"P01\", \"P02\"]}'\n"
                  "echo '{\"step\": 1, \"value\": 0, \"status\": \"no plan possible\", \"totalProfit\": null, "
                  "\"bound\": null, \"planChanged\": false, \"make\": null}'\n"
                  "echo '{\"step\": 2, \"value\": 18.5, \"status\": \"optimal\", \"totalProfit\": 150.25, "
                  "\"bound\": 150.25, \"planChanged\": true, \"make\": [0, 5]}'\n"
                  "echo '{\"step\": 3, \"value\": 37, \"status\": \"optimal\", \"totalProfit\": 210.1, "
                  "\"bound\": 210.1, \"planChanged\": false, \"make\": [0, 5]}'\n"
                  "exit 4");
    QString title, tip, table;
    QByteArray csv, saved;
    QString clipboard, caption;
    double min = 0, max = 0, yMin = 0, yMax = 0;
    int ticks = 0, yTicks = 0;
    // Set before the dialog opens, since the save inside it takes the name from here.
    fx.env.nextFileName = fx.env.Path(QStringLiteral("steps.csv"));
    fx.env.dialogAnswer = [&](QDialog& dialog) {
        auto* whatIf = qobject_cast<CWhatIfDialog*>(&dialog);
        if (!whatIf) return platform::kIdCancel;
        whatIf->Choose(CWhatIfDialog::Vary::Available, QStringLiteral("W01"));
        whatIf->SetRange(0, 37, 3);
        QTest::mouseClick(whatIf->RunButton(), Qt::LeftButton);
        (void)QTest::qWaitFor([whatIf] { return whatIf->GetState() == CWhatIfDialog::State::Done; }, 10000);
        const auto* axisX = static_cast<QValueAxis*>(whatIf->ChartView()->chart()->axes(Qt::Horizontal).first());
        const auto* axisY = static_cast<QValueAxis*>(whatIf->ChartView()->chart()->axes(Qt::Vertical).first());
        title = axisX->titleText();
        min = axisX->min();
        max = axisX->max();
        ticks = axisX->tickCount();
        yMin = axisY->min();
        yMax = axisY->max();
        yTicks = axisY->tickCount();
        // The second step is the one reported with planChanged, so its tip must carry the
        // additional last line.
        tip = whatIf->StepToolTip(whatIf->Points()[1]);
        const QTableWidget* steps = whatIf->StepTable();
        for (int row = 0; row < steps->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < steps->columnCount(); ++column) cells << Cell(steps, row, column);
            // One line per row with the cells joined by bars, so the whole table can be compared
            // as a single string and an empty cell shows as two bars in a row.
            table += cells.join(u'|') + u'\n';
        }
        csv = whatIf->StepsCsv();
        QTest::mouseClick(whatIf->CopyButton(), Qt::LeftButton);
        clipboard = QGuiApplication::clipboard()->text();
        QTest::mouseClick(whatIf->SaveCsvButton(), Qt::LeftButton);
        // Taking the last entry of an empty list is not allowed in Qt. If no file was asked for,
        // the caption stays empty and the comparison below fails instead.
        caption = fx.env.fileRequests.isEmpty() ? QString() : fx.env.fileRequests.constLast().caption;
        QFile file(fx.env.Path(QStringLiteral("steps.csv")));
        if (file.open(QIODevice::ReadOnly)) saved = file.readAll();
        return platform::kIdCancel;
    };
    QVERIFY(fx.Command(ID_PLAN_WHAT_IF));

    QCOMPARE(title, QStringLiteral("Amount available of Wood (ID W01)"));
    // Round ticks, with room beyond the first and last steps so that no point is cut off.
    const auto round = [](double low, double high, int count) {
        const double step = (high - low) / (count - 1);
        const double scale = std::pow(10.0, std::floor(std::log10(step)));
        const double leading = step / scale;
        // A leading figure of 10 is accepted because a step a hair under a power of ten is scaled
        // by the power below it.
        const bool nice = std::abs(leading - 1) < 1e-9 || std::abs(leading - 2) < 1e-9 ||
                          std::abs(leading - 5) < 1e-9 || std::abs(leading - 10) < 1e-9;
        return nice && std::abs(low / step - std::round(low / step)) < 1e-9;
    };
    QVERIFY2(round(min, max, ticks), qPrintable(QStringLiteral("%1 to %2 in %3 ticks").arg(min).arg(max).arg(ticks)));
    QVERIFY(min < 0 && max > 37);
    QVERIFY2(round(yMin, yMax, yTicks), qPrintable(QStringLiteral("%1 to %2 in %3 ticks").arg(yMin).arg(yMax).arg(yTicks)));
    QVERIFY(yMax > 210.1);

    QCOMPARE(tip, QStringLiteral("Amount available of Wood (ID W01): 18.50\nTotal profit: 150.25\n"
                                 "The numbers to make change here."));
    // A step without a plan leaves the profit cell empty. The table rounds to two decimals, so
    // 210.1 shows as 210.10.
    QCOMPARE(table, QStringLiteral("0.00|no plan possible||no\n18.50|optimal|150.25|yes\n37.00|optimal|210.10|no\n"));
    const QByteArray expected = "Step,Value,Status,Total profit,Bound,Plan changed,P01,P02\r\n"
                                "1,0,no plan possible,,,no,,\r\n"
                                "2,18.5,optimal,150.25,150.25,yes,0,5\r\n"
                                "3,37,optimal,210.1,210.1,no,0,5\r\n";
    QCOMPARE(csv, expected);
    QCOMPARE(saved, expected);
    QCOMPARE(caption, QStringLiteral("Save as CSV"));
    // The clipboard holds the same table with tabs and plain line ends. Swapping the commas is
    // enough to get there because none of the fields here contains one.
    QCOMPARE(clipboard, QString::fromUtf8(expected).replace(u',', u'\t').replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// Supplies main() with the application object that widgets need. The class is declared in a source
// file and not in a header, so the code generated for Q_OBJECT has to be included at the end.
QTEST_MAIN(SolveResultTest)
#include "solve_result_test.moc"
