// SPDX-License-Identifier: MIT
#pragma once
// The application's door to the plant database: each call opens the database the
// settings name, does one thing and answers in the application's terms. The calls
// run on a worker thread (DatabaseTask) and touch no widget; RunDatabaseWork runs
// one, asks for a password where the server wants one, and hands the answer back
// on the window's thread.
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "data/plant_database.h"
#include "database/database_task.h"
#include "protocol/answer.h"

namespace tarnwick {
struct Plan;
struct Production;
}  // namespace tarnwick

// The database to open, with the password given in this run if any.
struct DatabaseTarget {
    QString target;
    QString password;
    bool hasPassword = false;
    int timeoutSeconds = tarnwick::data::kDefaultAnswerTimeoutSeconds;  // the longest silence waited for
};

// What every answer carries: empty `failure` means it worked.
struct DatabaseAnswer {
    QString failure;
    bool needsPassword = false;  // the server asked for a password that was not given
    bool Ok() const { return failure.isEmpty() && !needsPassword; }
};

struct ConnectionReport : DatabaseAnswer {
    QString found;          // what the database holds, or exactly what it lacks
    bool complete = false;  // every documented table and column is there
};

struct PeriodLine {
    QString id;
    QString name;
    int minimum = 0;
    int maximum = 0;
};

struct PeriodLines : DatabaseAnswer {
    QDate periodStart;  // invalid when no period holds the date
    std::vector<PeriodLine> lines;
};

struct LoadedPlan : DatabaseAnswer {
    std::shared_ptr<tarnwick::Plan> plan;
    QDate periodStart;
    QStringList warnings;
};

struct RetrievedProduction : DatabaseAnswer {
    std::shared_ptr<tarnwick::Production> production;  // with its ingredients
    bool found = false;
    bool hasLimits = false;  // minimum and maximum came from the period asked for
    QStringList warnings;    // values the plan holds only rounded to two decimals
};

struct HistoryRow {
    QDate periodStart;
    double made = 0;
    double price = 0;
    double cost = 0;
};

struct History : DatabaseAnswer {
    std::vector<HistoryRow> rows;
};

// A production's numbers to make and its share of the profit (see protocol/answer.h).
using PublishedRow = tarnwick::protocol::BasicPublishedRow<QString>;

struct PublishReport : DatabaseAnswer {
    QString written;  // what was written, for the planner
};

namespace plant {

// The stored choice with the password given in this run for it.
DatabaseTarget CurrentTarget();

ConnectionReport TestConnection(const DatabaseTarget& target, const DatabaseTask::CancelFlag& cancel);
// Makes an SQLite file with the tables and the demo data.
ConnectionReport CreateDemoDatabase(const QString& sqliteFile, const DatabaseTask::CancelFlag& cancel);
PeriodLines ReadPeriodLines(const DatabaseTarget& target, QDate date, const DatabaseTask::CancelFlag& cancel);
LoadedPlan LoadPlan(const DatabaseTarget& target, QDate date, const QStringList& productionIds,
                    const DatabaseTask::CancelFlag& cancel);
// The production with `id` and its ingredients; minimum and maximum from the period
// starting `periodStart` when it is valid.
RetrievedProduction RetrieveProduction(const DatabaseTarget& target, const QString& id, QDate periodStart,
                                       const DatabaseTask::CancelFlag& cancel);
History ReadHistory(const DatabaseTarget& target, const QString& productionId, QDate from, QDate to,
                    const DatabaseTask::CancelFlag& cancel);
PublishReport Publish(const DatabaseTarget& target, const QString& planName, QDate period,
                      const std::vector<PublishedRow>& rows, const DatabaseTask::CancelFlag& cancel);

}  // namespace plant

// Runs `work` on `task` against `target`. When the server wants a password the
// planner is asked for one and the work runs again; a password that worked is kept
// for the rest of the run.
template <typename Answer>
void RunDatabaseWork(DatabaseTask& task, const QString& what, const DatabaseTarget& target,
                     std::function<Answer(const DatabaseTarget&, const DatabaseTask::CancelFlag&)> work,
                     std::function<void(Answer)> done);

inline const QString kNoPasswordGiven = QStringLiteral("The server wants a password, and none was given.");

// Asks for the password of `target`; false on Cancel.
bool AskDatabasePassword(DatabaseTarget& target);
void KeepWorkingPassword(const DatabaseTarget& target);

template <typename Answer>
void RunDatabaseWork(DatabaseTask& task, const QString& what, const DatabaseTarget& target,
                     std::function<Answer(const DatabaseTarget&, const DatabaseTask::CancelFlag&)> work,
                     std::function<void(Answer)> done) {
    task.Run<Answer>(
        what, [target, work](const DatabaseTask::CancelFlag& cancel) { return work(target, cancel); },
        [&task, what, target, work, done](Answer answer) mutable {
            if (answer.needsPassword) {
                DatabaseTarget retry = target;
                if (!AskDatabasePassword(retry)) {
                    answer.failure = kNoPasswordGiven;
                    answer.needsPassword = false;
                    done(std::move(answer));
                    return;
                }
                task.Run<Answer>(
                    what, [retry, work](const DatabaseTask::CancelFlag& cancel) { return work(retry, cancel); },
                    [retry, done](Answer second) {
                        if (second.Ok()) KeepWorkingPassword(retry);
                        if (second.needsPassword && second.failure.isEmpty())
                            second.failure = kNoPasswordGiven;
                        second.needsPassword = false;
                        done(std::move(second));
                    });
                return;
            }
            done(std::move(answer));
        });
}
