// SPDX-License-Identifier: MIT
// Draws the dialogs of the plant database for docs/database.md, as
// scripts/make-pictures.sh makes every other picture: from the demo data, without a
// display. The settings go where XDG_CONFIG_HOME says (the script gives a folder of
// its own).
//
//   picture_driver OUTPUT_FOLDER WORK_FOLDER
//       writes line-picker.png (File > New with "Get Data From Database") and
//       history-data.png (History Data of production 1004)
#include <QAbstractButton>
#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QThread>
#include <QTreeWidget>
#include <cstdio>
#include <functional>

#include "database/database_choice.h"
#include "database/plant_access.h"
#include "dialogs/cdlg_historydata.h"
#include "dialogs/cdlgperiod.h"
#include "platform/modal.h"

namespace {

// Creates the demo database, runs two dialogs on it and writes a picture of each. main installs a
// hook that is handed each dialog run by DoModal, works it as a user would, waits for its
// background task and grabs the window. The hook answers cancel in every case, so success travels
// back through the shared flag saved. The database and the stored choice must be in place before
// the first dialog runs. Waiting pumps events and gives up after 30 seconds.
bool WaitFor(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 30000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    // Handles what was still queued when the condition came true, so that a caller grabbing the
    // window next gets its latest state.
    QCoreApplication::processEvents();
    return true;
}

bool Save(QWidget& window, const QString& path) {
    if (window.grab().save(path)) return true;
    std::fprintf(stderr, "picture_driver: writing %s failed\n", qPrintable(path));
    return false;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: picture_driver OUTPUT_FOLDER WORK_FOLDER\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString database = QString::fromLocal8Bit(argv[2]) + QStringLiteral("/plant.sqlite");
    DatabaseCancel cancel;
    const ConnectionReport made = plant::CreateDemoDatabase(database, cancel);
    if (!made.Ok()) {
        std::fprintf(stderr, "picture_driver: %s\n", qPrintable(made.failure));
        return 1;
    }
    // Neither dialog is told which database to use, so the choice is stored before they are built.
    StoreDatabaseChoice({DatabaseChoice::Kind::SQLite, database, {}});

    bool saved = false;
    platform::Hooks().dialog = [&](QDialog& shown) {
        if (auto* period = qobject_cast<CDLGPERIOD*>(&shown)) {
            period->SetControlText(CDLGPERIOD::IDC_PLAN_NAME,
                                   QStringLiteral("Week %1").arg(QDate::currentDate().weekNumber()));
            // A click, unlike setting the checked state, also emits clicked, as a user's press
            // would.
            platform::FindControlAs<QAbstractButton>(period, CDLGPERIOD::IDC_FROM_DATABASE)->click();
            // Both conditions are needed: an idle task alone could mean that no lines came. An
            // empty list therefore runs into the time limit and leaves saved false.
            const bool listed = WaitFor(
                [period] { return !period->Task().IsRunning() && period->Lines()->topLevelItemCount() > 0; });
            // Two lines left out, as a planner would.
            for (int row = 0; listed && row < period->Lines()->topLevelItemCount(); ++row) {
                QTreeWidgetItem* line = period->Lines()->topLevelItem(row);
                const QString id = line->text(CDLGPERIOD::LineId);
                if (id == QStringLiteral("1002") || id == QStringLiteral("1007"))
                    line->setCheckState(CDLGPERIOD::LineId, Qt::Unchecked);
            }
            saved = listed && Save(shown, out + QStringLiteral("/line-picker.png"));
        } else if (auto* history = qobject_cast<CDLG_HISTORYDATA*>(&shown)) {
            saved = WaitFor([history] { return !history->Task().IsRunning(); }) &&
                    Save(shown, out + QStringLiteral("/history-data.png"));
        }
        return platform::kIdCancel;
    };
    CDLGPERIOD period;
    period.DoModal();
    if (!saved) return 1;
    // Reset so that the first picture's success cannot pass for the second's.
    saved = false;
    CDLG_HISTORYDATA history;
    history.productionId = QStringLiteral("1004");
    history.DoModal();
    if (!saved) return 1;
    DatabaseTask::WaitForAllWork(30000);
    return 0;
}
