// SPDX-License-Identifier: MIT
// The Solve command, each solve in a tarnwick-cli process of its own: the worked
// example's numbers and profit, the reason an infeasible plan gives, the
// out-of-date banner after an edit, Cancel, two plans solving at once, solver
// processes that fail, and closing a plan while it solves.
#include <signal.h>

#include <QAction>
#include <QBarCategoryAxis>
#include <QHorizontalBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTest>

#include "../support/scaled_plan.h"
#include "app/command_ids.h"
#include "doc/plan_commands.h"
#include "solve/csolveresultpane.h"
#include "doc/plan_solve_session.h"
#include "solve/solve_controller.h"
#include "process/solver_program.h"
#include "support/app_fixture.h"
#include "support/worked_example.h"

using solve::Status;

namespace {

// Wood is the quantity the tests turn: the default 500 leaves some to spare, 400 makes it run out,
// and 20 leaves no feasible plan at all.
void FillWorkedExample(tarnwick::Plan& plan, float woodAvailable = 500) { worked_example::Fill(plan, woodAvailable); }

// A cell without an item reads as an empty string. Since `item` gives null for row -1 too, an id
// that RowOf cannot find shows up as a failed comparison of texts rather than as a crash.
QString Cell(const QTableWidget* table, int row, int column) {
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}

// Finds the row by the id in column 0, so the checks don't depend on the order in which the pane
// lists its rows. The first match wins; -1 means there is none.
int RowOf(const QTableWidget* table, const QString& id) {
    for (int row = 0; row < table->rowCount(); ++row)
        if (Cell(table, row, 0) == id) return row;
    return -1;
}

// A process that is gone; a zombie would still answer kill(pid, 0).
bool ProcessGone(qint64 pid) { return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

// The application with one new plan open, ready to be filled and solved. The solver's limits and
// program are reached through static functions and so are shared by the whole test process; what a
// test changes there is put back by the destructor.
class SolveFixture : public AppFixture {
public:
    SolveFixture() { doc = NewPlan(); }
    ~SolveFixture() {
        PlanSolveSession::Limits() = {};
        solve::SolverProgramForTests().clear();
    }

    CSolveResultPane& Pane() const { return *Frame().Solver()->Pane(); }
    // Looks the session up anew on each call, for `of` or, without it, for the fixture's first
    // plan. The result is null when there is no document or Find knows no session for it.
    PlanSolveSession* Session(CTarnwickDoc* of = nullptr) const {
        CTarnwickDoc* document = of ? of : doc;
        return document ? PlanSolveSession::Find(*document) : nullptr;
    }
    // Tells only that a run has ended: infeasible, cancelled and failed runs reach this state as
    // well, so tests go on to check Result().status. It is false while there is no session, which
    // lets it be polled right after the command.
    bool Solved(CTarnwickDoc* of = nullptr) const {
        return Session(of) && Session(of)->GetState() == PlanSolveSession::State::Solved;
    }
    // Pump comes first so that a posted end of a solve is handled; UpdateCommandUi then refreshes
    // the action from the session's new state. Read without these steps, isEnabled could give the
    // answer of an earlier moment.
    bool SolveEnabled() {
        Pump();
        Frame().UpdateCommandUi();
        return Frame().ActionFor(ID_PLAN_SOLVE)->isEnabled();
    }
    // Commands and the result pane go by the active plan window, so a test with two plans must
    // choose one before it solves or reads the pane. The closing Pump handles what the change of
    // window has posted.
    void Activate(CTarnwickDoc* document) {
        for (QMdiSubWindow* window : Frame().MdiArea()->subWindowList()) {
            auto* child = qobject_cast<CChildFrame*>(window);
            if (child && child->GetDocument() == document) Frame().MdiArea()->setActiveSubWindow(window);
        }
        Pump();
    }
    // A plan whose optimum takes minutes to prove; the limit only keeps a broken
    // Cancel from holding a test up.
    void FillSlowPlan(tarnwick::Plan& plan) {
        tarnwick::RandomSource fresh;
        // The 2000 here is the number of productions, which the tests find again as the row count
        // of the production table once a plan is shown.
        tarnwick::testing::GenerateScaledPlan(plan, 2000, fresh, 0.3);
        PlanSolveSession::Limits().timeLimitSeconds = 120;
    }
    // A stand-in for tarnwick-cli: a shell script of `body`.
    void UseStandIn(const QString& body) {
        const QString path = env.Path(QStringLiteral("stand-in-solver"));
        QFile script(path);
        // Clears away a script of an earlier call. Having none to remove is fine, so the result
        // isn't looked at.
        QFile::remove(path);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n" + body.toUtf8() + "\n");
        // The script is closed before it is run: its text must be written out in full, and Linux
        // refuses to execute a file that is still open for writing.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        solve::SolverProgramForTests() = path;
    }

    // The plan opened by the constructor; the application holds it, not the fixture. It must not
    // be used once that plan is closed or the application restarted.
    CTarnwickDoc* doc = nullptr;
};

}  // namespace

// Every test function except the data one builds its own SolveFixture, so each starts with a fresh
// application and plan, and their order does not matter.
class SolveTest : public QObject {
    Q_OBJECT
private slots:
    void workedExampleShowsNumbersProfitAndSensitivity();
    void infeasiblePlanShowsTheReason();
    void editingMarksTheResultOutOfDate();
    void undoAndRedoMarkTheResultOutOfDate();
    void handoverFoldersOfGoneProcessesAreClearedAtStart();
    void cancelShowsTheBestPlanFound();
    void twoPlansSolveAtOnceEachWithItsOwnResult();
    void failingSolverLeavesThePlanAndTheEditor_data();
    void failingSolverLeavesThePlanAndTheEditor();
    void closingAPlanEndsItsSolverProcess();
};

void SolveTest::workedExampleShowsNumbersProfitAndSensitivity() {
    SolveFixture fx;
    QVERIFY(fx.doc);
    FillWorkedExample(fx.doc->plan);
    // The plan was filled directly, not through a command, so the actions are refreshed by hand
    // before their state is read.
    fx.Frame().UpdateCommandUi();
    QAction* solve = fx.Frame().ActionFor(ID_PLAN_SOLVE);
    QVERIFY(solve->isEnabled());
    QCOMPARE(solve->shortcuts(), QList<QKeySequence>{QKeySequence(Qt::Key_F5)});
    QVERIFY(!fx.Frame().Solver()->Dock()->isVisible());

    QVERIFY(fx.Command(ID_PLAN_SOLVE));
    QVERIFY(fx.Frame().Solver()->Dock()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(fx.Solved(), 30000);
    AppFixture::Pump();
    QCOMPARE(fx.Session()->Result().status, Status::Optimal);
    QVERIFY(solve->isEnabled());
    // A process id of 0 means that no solver is running for the plan.
    QCOMPARE(fx.Session()->SolverProcessId(), 0);
    // The plan as the editor holds it was solved; it was never saved.
    QVERIFY(fx.doc->GetPathName().isEmpty());

    const CSolveResultPane& pane = fx.Pane();
    QVERIFY(pane.Summary()->text().contains(QStringLiteral("Optimal plan.")));
    // The profit follows from the numbers checked below: 100 of P01 at 15.50 make 1550, 40 of P02
    // at 30.00 make 1200, together 2750.
    QVERIFY(pane.Summary()->text().contains(QStringLiteral("Total profit: 2750.00")));
    QVERIFY(pane.Banner()->isHidden());
    QVERIFY(pane.ProgressBar()->isHidden() && pane.CancelButton()->isHidden());

    const QTableWidget* productions = pane.ProductionTable();
    QCOMPARE(productions->rowCount(), 2);
    QCOMPARE(productions->horizontalHeaderItem(CSolveResultPane::ReducedCost)->text(),
             QStringLiteral("Reduced cost\n(LP relaxation)"));
    QCOMPARE(Cell(productions, RowOf(productions, "P01"), CSolveResultPane::NumberToMake), QStringLiteral("100"));
    QCOMPARE(Cell(productions, RowOf(productions, "P02"), CSolveResultPane::NumberToMake), QStringLiteral("40"));
    // Both are made up to their maximums with wood to spare: each extra unit earns its profit.
    QCOMPARE(Cell(productions, RowOf(productions, "P01"), CSolveResultPane::ReducedCost), QStringLiteral("15.50"));
    QCOMPARE(Cell(productions, RowOf(productions, "P02"), CSolveResultPane::ReducedCost), QStringLiteral("30.00"));

    const QTableWidget* materials = pane.MaterialTable();
    QCOMPARE(materials->horizontalHeaderItem(CSolveResultPane::ShadowPrice)->text(),
             QStringLiteral("Shadow price\n(LP relaxation)"));
    const int nails = RowOf(materials, "N01");
    const int wood = RowOf(materials, "W01");
    QCOMPARE(Cell(materials, nails, CSolveResultPane::Used), QStringLiteral("1000.00"));
    QCOMPARE(Cell(materials, nails, CSolveResultPane::Available), QStringLiteral("2000.00"));
    QCOMPARE(Cell(materials, wood, CSolveResultPane::Used), QStringLiteral("490.00"));
    // Slack is what is available less what is used, 500 - 490 = 10. As some wood is left, the row
    // isn't marked as binding and one more unit of wood would be worth nothing.
    QCOMPARE(Cell(materials, wood, CSolveResultPane::Slack), QStringLiteral("10.00"));
    QCOMPARE(Cell(materials, wood, CSolveResultPane::Binding), QString());
    QCOMPARE(Cell(materials, wood, CSolveResultPane::ShadowPrice), QStringLiteral("0.00"));

    // Ranges of the relaxation: wood left over keeps its price of 0 from what is used upwards.
    QCOMPARE(Cell(materials, wood, CSolveResultPane::AvailableRange), QStringLiteral("from 490.00"));
    // P01 is made up to its maximum, and that stays the best choice however high its profit goes,
    // so the range has a lower end only.
    QCOMPARE(Cell(productions, RowOf(productions, "P01"), CSolveResultPane::UnitProfitRange), QStringLiteral("from 0.00"));

    // One bar per material, its use as a share of what is available, fullest at the top.
    const QList<QAbstractSeries*> series = pane.ChartView()->chart()->series();
    QCOMPARE(series.size(), 1);
    const QList<QBarSet*> sets = static_cast<QHorizontalBarSeries*>(series[0])->barSets();
    QCOMPARE(sets.size(), 1);
    // Nails use 1000 of 2000, which is 50 percent, and wood 490 of 500, which is 98. A horizontal
    // bar chart draws its first category at the bottom, so ascending order puts the fullest
    // material at the top.
    QCOMPARE(sets[0]->at(0), 50.0);
    QCOMPARE(sets[0]->at(1), 98.0);
    const auto axes = pane.ChartView()->chart()->axes(Qt::Vertical);
    QCOMPARE(axes.size(), 1);
    QCOMPARE(static_cast<QBarCategoryAxis*>(axes[0])->categories(), (QStringList{"N01", "W01"}));

    // With wood cut to 400 it binds: the tables give way, and wood has a price.
    fx.doc->plan.materials.head->next->available = 400;
    // The session must leave the Solved state within the command itself; if it did so later, the
    // wait that follows would be met by the first result. The tests that solve repeatedly all
    // depend on this.
    QVERIFY(fx.Command(ID_PLAN_SOLVE));
    QTRY_VERIFY_WITH_TIMEOUT(fx.Solved(), 30000);
    QCOMPARE(Cell(materials, RowOf(materials, "W01"), CSolveResultPane::Binding), QStringLiteral("Binding"));
    QVERIFY(Cell(materials, RowOf(materials, "W01"), CSolveResultPane::ShadowPrice).toDouble() > 0);
}

void SolveTest::infeasiblePlanShowsTheReason() {
    SolveFixture fx;
    // Five tables need 30 wood; 20 are available.
    FillWorkedExample(fx.doc->plan, 20);

    QVERIFY(fx.Command(ID_PLAN_SOLVE));
    QTRY_VERIFY_WITH_TIMEOUT(fx.Solved(), 30000);
    // An infeasible plan is an answer, not a failure: the run ends normally, and its one problem
    // text must reach the summary word for word, with no profit, rows or bars beside it.
    QCOMPARE(fx.Session()->Result().status, Status::Infeasible);
    QCOMPARE(fx.Session()->Result().problems.size(), 1);
    const QString reason = fx.Session()->Result().problems[0];
    QVERIFY2(reason.contains(QStringLiteral("W01")) || reason.contains(QStringLiteral("Wood")), qPrintable(reason));
    const QString summary = fx.Pane().Summary()->text();
    QVERIFY2(summary.startsWith(QStringLiteral("No plan keeps every bound and material:")), qPrintable(summary));
    QVERIFY2(summary.contains(reason), qPrintable(summary));
    QVERIFY(!summary.contains(QStringLiteral("Total profit")));
    QCOMPARE(fx.Pane().ProductionTable()->rowCount(), 0);
    QVERIFY(fx.Pane().ChartView()->chart()->series().isEmpty());
}

void SolveTest::editingMarksTheResultOutOfDate() {
    SolveFixture fx;
    FillWorkedExample(fx.doc->plan);
    // A new plan has no path yet, so the name for its first save is set beforehand.
    fx.env.nextFileName = fx.env.Path(QStringLiteral("example.tkw"));
    QVERIFY(fx.Command(ID_FILE_SAVE));
    QVERIFY(fx.Command(ID_PLAN_SOLVE));
    QTRY_VERIFY_WITH_TIMEOUT(fx.Solved(), 30000);
    const QLabel* banner = fx.Pane().Banner();
    QVERIFY(banner->isHidden());

    // Saving changes nothing in the plan.
    QVERIFY(fx.Command(ID_FILE_SAVE));
    QVERIFY(!fx.doc->IsModified());
    QVERIFY(banner->isHidden());

    // An edit, as the production commands make one: change the plan, mark it modified.
    fx.doc->plan.productions.head->maximum = 50;
    fx.doc->SetModifiedFlag(true);
    // No Pump stands between the edit and this check: the banner has to appear within
    // SetModifiedFlag. The old result stays readable beneath it, still with the profit of the plan
    // as it was solved.
    QVERIFY(!banner->isHidden());
    QCOMPARE(banner->text(), QStringLiteral("Out of date: the plan changed since it was solved"));
    QVERIFY(fx.Pane().Summary()->text().contains(QStringLiteral("2750.00")));

    // Solving again brings it up to date; an edit while it runs leaves it out of date.
    QVERIFY(fx.Command(ID_PLAN_SOLVE));
    // The solver is working on the plan as it was handed over, so a change made now is not in its
    // answer. The banner must outlast the end of this run, and only the next solve, with no edit
    // during it, hides it.
    fx.doc->SetModifiedFlag(true);
    QTRY_VERIFY_WITH_TIMEOUT(fx.Solved(), 30000);
    QVERIFY(!banner->isHidden());
    QVERIFY(fx.Command(ID_PLAN_SOLVE));
    QTRY_VERIFY_WITH_TIMEOUT(fx.Solved(), 30000);
    QVERIFY(banner->isHidden());
}

// Shows that the banner can't be derived from the modified flag. The plan is saved with 500 wood,
// solved with 400, and undone to 500: it is unmodified, yet the result is out of date. After a
// solve at 500, redo to 400 must raise the banner again.
void SolveTest::undoAndRedoMarkTheResultOutOfDate() {
    SolveFixture fx;
    FillWorkedExample(fx.doc->plan);
    fx.env.nextFileName = fx.env.Path(QStringLiteral("example.tkw"));
    QVERIFY(fx.Command(ID_FILE_SAVE));
    // This pointer is used again after the undo, which counts on the command changing the value in
    // place and not replacing the material.
    tarnwick::Material* wood = fx.doc->plan.materials.head->next;
    QCOMPARE(wood->id, std::u16string(u"W01"));
    fx.doc->PushEdit(NewMaterialValueCommand(*fx.doc, *wood, MaterialField::Available, 400));
    QVERIFY(fx.Command(ID_PLAN_SOLVE));
    QTRY_VERIFY_WITH_TIMEOUT(fx.Solved(), 30000);
    const QLabel* banner = fx.Pane().Banner();
    QVERIFY(banner->isHidden());

    // Undo brings back the saved plan, and clears the modified flag with it; the
    // result is still that of 400 wood.
    fx.doc->UndoStack().undo();
    AppFixture::Pump();
    QVERIFY(!fx.doc->IsModified());
    QCOMPARE(wood->available, 500.0f);
    QVERIFY(!banner->isHidden());

    QVERIFY(fx.Command(ID_PLAN_SOLVE));
    QTRY_VERIFY_WITH_TIMEOUT(fx.Solved(), 30000);
    QVERIFY(banner->isHidden());
    fx.doc->UndoStack().redo();
    AppFixture::Pump();
    QVERIFY(!banner->isHidden());
}

void SolveTest::handoverFoldersOfGoneProcessesAreClearedAtStart() {
    SolveFixture fx;
    const QString temp = fx.env.Path(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(temp));
    const QByteArray tmpdir = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp));
    // Null means the variable was not set, which differs from set but empty, so each case is
    // restored in its own way. The guard keeps TMPDIR in place until the test ends, as the
    // restarted application must look in the same folder.
    const auto restore = qScopeGuard([tmpdir] {
        if (tmpdir.isNull()) qunsetenv("TMPDIR");
        else qputenv("TMPDIR", tmpdir);
    });
    const auto touch = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
    };

    // The plan is handed over in a folder that names this process.
    FillWorkedExample(fx.doc->plan);
    // The long sleep keeps the run alive while its folder is examined. With `exec` the sleep takes
    // the shell's place and process id, so ending the solver process leaves no child behind.
    fx.UseStandIn(QStringLiteral("exec sleep 60"));
    QVERIFY(fx.Command(ID_PLAN_SOLVE));
    const QStringList handed = QDir(temp).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(handed.size(), 1);
    // The dash after the process id belongs to the check: without it, process 432 would also
    // accept a folder named for process 4321.
    const QString ours = QStringLiteral("tarnwick-solve-%1-").arg(QCoreApplication::applicationPid());
    QVERIFY2(handed[0].startsWith(ours), qPrintable(handed[0]));
    fx.Session()->Cancel();
    QTRY_VERIFY_WITH_TIMEOUT(fx.Solved(), 30000);

    // What killed runs left: a process that is gone, whose folder holds a link to a
    // folder that must survive; a link with such a name; a process that lives (the
    // first process always does); and names that say no process.
    QProcess ended;
    ended.start(QStringLiteral("sleep"), {QStringLiteral("0.1")});
    QVERIFY(ended.waitForStarted());
    // The id is read while the process runs, as QProcess gives 0 once it has ended.
    // waitForFinished then collects it, so the id no longer names even a zombie.
    const qint64 gonePid = ended.processId();
    QVERIFY(ended.waitForFinished());
    const QString gone = temp + QStringLiteral("/tarnwick-solve-%1-Ab12Cd").arg(gonePid);
    const QString outside = fx.env.Path(QStringLiteral("outside"));
    QVERIFY(QDir().mkpath(gone + QStringLiteral("/deeper")) && QDir().mkpath(outside));
    QVERIFY(touch(gone + QStringLiteral("/plan.tkw")) && touch(gone + QStringLiteral("/deeper/plan.tkw")));
    QVERIFY(touch(outside + QStringLiteral("/keep.tkw")));
    // Clearing the folder must remove this link itself and not follow it, or keep.tkw outside
    // would be deleted too.
    QVERIFY(QFile::link(outside, gone + QStringLiteral("/link")));
    const QString goneLink = temp + QStringLiteral("/tarnwick-solve-%1-Link00").arg(gonePid);
    QVERIFY(QFile::link(outside, goneLink));
    // In turn: a process that lives, a name with no process id, the id 0, which names no single
    // process, and the id of the ended process behind another prefix. None of these folders may be
    // removed.
    const QStringList kept{QStringLiteral("tarnwick-solve-1-Xy12Zz"), QStringLiteral("tarnwick-solve-Xy12Zz"),
                           QStringLiteral("tarnwick-solve-0-Xy12Zz"), QStringLiteral("other-%1-Xy12Zz").arg(gonePid)};
    for (const QString& name : kept) QVERIFY(QDir(temp).mkdir(name));

    QVERIFY(fx.Restart());
    QVERIFY(!QFileInfo::exists(gone));
    QVERIFY(QFileInfo::exists(outside + QStringLiteral("/keep.tkw")));
    // Asks about the link itself; `exists` would follow it and answer for the folder it points to.
    QVERIFY(QFileInfo(goneLink).isSymLink());
    for (const QString& name : kept) QVERIFY2(QFileInfo::exists(temp + u'/' + name), qPrintable(name));
}

void SolveTest::cancelShowsTheBestPlanFound() {
    SolveFixture fx;
    fx.FillSlowPlan(fx.doc->plan);

    QVERIFY(fx.Command(ID_PLAN_SOLVE));
    fx.Frame().UpdateCommandUi();
    QVERIFY(!fx.Frame().ActionFor(ID_PLAN_SOLVE)->isEnabled());
    CSolveResultPane& pane = fx.Pane();
    QVERIFY(!pane.ProgressBar()->isHidden());
    QPushButton* cancel = pane.CancelButton();
    QVERIFY(!cancel->isHidden() && cancel->isEnabled());
    // Waits for the first sign of searching, a node or a plan, so that Cancel meets a solver at
    // work and not one still starting. The next check makes sure there is still a run to cancel.
    QTRY_VERIFY_WITH_TIMEOUT(fx.Session()->Progress().nodes > 0 || fx.Session()->Progress().hasPlan, 60000);
    QVERIFY(fx.Session()->GetState() == PlanSolveSession::State::Solving);

    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(fx.Session()->CancelRequested());
    // The button is disabled by the click itself, before the solver has ended, so the request
    // can't be made twice.
    QVERIFY(!cancel->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(fx.Solved(), 60000);
    const auto& result = fx.Session()->Result();
    QCOMPARE(result.status, Status::StoppedWithPlan);
    // The time limit is 120 seconds, so a run of under 100 was ended by Cancel and not by the
    // limit.
    QVERIFY(result.seconds < 100);
    QVERIFY(pane.Summary()->text().contains(QStringLiteral("Solve stopped: the best plan found so far is shown.")));
    QVERIFY(pane.Summary()->text().contains(QStringLiteral("Total profit: ")));
    QCOMPARE(pane.ProductionTable()->rowCount(), 2000);
    AppFixture::Pump();
    fx.Frame().UpdateCommandUi();
    QVERIFY(fx.Frame().ActionFor(ID_PLAN_SOLVE)->isEnabled());
}

void SolveTest::twoPlansSolveAtOnceEachWithItsOwnResult() {
    SolveFixture fx;
    CTarnwickDoc* slow = fx.doc;
    fx.FillSlowPlan(slow->plan);
    CTarnwickDoc* quick = fx.NewPlan();
    QVERIFY(quick && quick != slow);
    FillWorkedExample(quick->plan);

    // The new quick plan was opened last, so the slow one is brought to the front for the command
    // to reach it.
    fx.Activate(slow);
    QVERIFY(fx.Command(ID_PLAN_SOLVE));
    QVERIFY(!fx.SolveEnabled());
    // Solve is greyed only for the plan that is solving.
    fx.Activate(quick);
    QVERIFY(fx.SolveEnabled());
    QVERIFY(fx.Command(ID_PLAN_SOLVE));
    QVERIFY(fx.Session(slow)->SolverProcessId() > 0);
    QVERIFY(fx.Session(quick)->SolverProcessId() > 0);
    QVERIFY(fx.Session(slow)->SolverProcessId() != fx.Session(quick)->SolverProcessId());

    // The pane follows the active plan: the quick one's result while the slow one runs on.
    QTRY_VERIFY_WITH_TIMEOUT(fx.Solved(quick), 30000);
    // Both must hold at the same moment for the test to mean anything: the quick plan is done
    // while the slow one is still being solved.
    QCOMPARE(fx.Session(slow)->GetState(), PlanSolveSession::State::Solving);
    QVERIFY(fx.SolveEnabled());
    CSolveResultPane& pane = fx.Pane();
    QVERIFY(pane.Summary()->text().contains(QStringLiteral("Total profit: 2750.00")));
    QCOMPARE(pane.ProductionTable()->rowCount(), 2);

    fx.Activate(slow);
    QVERIFY(!fx.SolveEnabled());
    QVERIFY(!pane.ProgressBar()->isHidden());
    // Nothing of the other plan's result stays in the pane.
    QCOMPARE(pane.ProductionTable()->rowCount(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(fx.Session(slow)->Progress().nodes > 0 || fx.Session(slow)->Progress().hasPlan, 60000);
    // There is one pane and one Cancel button for all plans; the click must reach the active
    // plan's session only. The quick plan's result is checked afterwards to be still Optimal, and
    // is shown again without another solve.
    QTest::mouseClick(pane.CancelButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(fx.Solved(slow), 60000);
    QCOMPARE(pane.ProductionTable()->rowCount(), 2000);
    QCOMPARE(fx.Session(quick)->Result().status, Status::Optimal);
    fx.Activate(quick);
    QCOMPARE(pane.ProductionTable()->rowCount(), 2);
    QVERIFY(pane.Summary()->text().contains(QStringLiteral("Total profit: 2750.00")));
}

// Each row holds the body of a shell script and a part of the message expected for it. An empty
// body stands for a program that doesn't exist.
void SolveTest::failingSolverLeavesThePlanAndTheEditor_data() {
    QTest::addColumn<QString>("standIn");
    QTest::addColumn<QString>("message");
    // `$$` is the shell's own process id, so the signal ends the very process that the session
    // started.
    QTest::newRow("crash") << "kill -SEGV $$" << "The solver ended abnormally (signal 11";
    QTest::newRow("out of memory") << "kill -KILL $$" << "The solver ended abnormally (signal 9";
    // A well-formed progress line comes before the abort: having heard from the solver must not
    // make the run count as answered.
    QTest::newRow("abort after progress")
        << "echo '{\"progress\": {\"seconds\": 0.1, \"nodes\": 5, \"hasPlan\": false, \"bestProfit\": null, "
           "\"bound\": 9}}'; kill -ABRT $$"
        << "The solver ended abnormally (signal 6";
    QTest::newRow("garbled answer") << "echo 'Optimal plan: total profit 12'" << "The solver's answer could not be read.";
    // Status 4 is reported by its missing answer, while 9 below is reported by the status itself:
    // the session accepts 4 as an outcome that has to come with an answer.
    QTest::newRow("no answer") << "exit 4" << "The solver's answer could not be read.";
    QTest::newRow("undefined status") << "echo 'out of licences' >&2; exit 9"
                                      << "The solver ended with status 9, which does not say how the solve went.\n"
                                         "out of licences";
    QTest::newRow("refused") << "echo 'Parsing plan.tkw failed.' >&2; exit 1"
                             << "The solver could not solve the plan (status 1): Parsing plan.tkw failed.";
    QTest::newRow("not a program") << "" << "could not be started";
}

void SolveTest::failingSolverLeavesThePlanAndTheEditor() {
    QFETCH(QString, standIn);
    QFETCH(QString, message);
    SolveFixture fx;
    FillWorkedExample(fx.doc->plan);
    if (standIn.isEmpty()) solve::SolverProgramForTests() = fx.env.Path(QStringLiteral("no-such-solver"));
    else fx.UseStandIn(standIn);
    // Remembered rather than assumed, as the check is that a failed solve leaves the flag alone,
    // whichever value it had.
    const bool modified = fx.doc->IsModified();

    QVERIFY(fx.Command(ID_PLAN_SOLVE));
    QTRY_VERIFY_WITH_TIMEOUT(fx.Solved(), 30000);
    QCOMPARE(fx.Session()->Result().status, Status::Failed);
    const QString summary = fx.Pane().Summary()->text();
    QVERIFY2(summary.startsWith(QStringLiteral("The solve failed; the plan is unchanged.")), qPrintable(summary));
    QVERIFY2(summary.contains(message), qPrintable(summary));
    QCOMPARE(fx.Pane().ProductionTable()->rowCount(), 0);
    QVERIFY(fx.Pane().Banner()->isHidden());

    // The editor goes on with the plan as it was, and Solve works again.
    QCOMPARE(fx.doc->IsModified(), modified);
    QCOMPARE(fx.doc->plan.productions.head->id, std::u16string(u"P01"));
    QCOMPARE(fx.PlanWindowCount(), 1);
    QVERIFY(fx.SolveEnabled());
    // With no program set for tests the usual solver is used again, so this shows that the same
    // session recovers from a failed run.
    solve::SolverProgramForTests().clear();
    QVERIFY(fx.Command(ID_PLAN_SOLVE));
    QTRY_VERIFY_WITH_TIMEOUT(fx.Solved(), 30000);
    QCOMPARE(fx.Session()->Result().status, Status::Optimal);
}

void SolveTest::closingAPlanEndsItsSolverProcess() {
    SolveFixture fx;
    fx.FillSlowPlan(fx.doc->plan);
    QVERIFY(fx.Command(ID_PLAN_SOLVE));
    // Taken before the close, since afterwards there is no document left through which to find the
    // session.
    const qint64 pid = fx.Session()->SolverProcessId();
    QVERIFY(pid > 0);
    QTRY_VERIFY_WITH_TIMEOUT(fx.Session()->Progress().nodes > 0 || fx.Session()->Progress().hasPlan, 60000);

    // The answer must be in place before the close command, which may ask about unsaved changes.
    fx.env.saveChangesAnswer = platform::SaveChangesAnswer::Discard;
    fx.Command(ID_FILE_CLOSE);
    AppFixture::Pump();
    QCOMPARE(fx.PlanWindowCount(), 0);
    // Checked once, without waiting: by the end of Pump the solver must be both ended and
    // collected, not merely told to stop.
    QVERIFY(ProcessGone(pid));
    QVERIFY(fx.Frame().isVisible());
}

QTEST_MAIN(SolveTest)
#include "solve_test.moc"
