// SPDX-License-Identifier: MIT
#pragma once
// Where unsaved edits are kept until the plan is saved or closed: the folder
// "recovery" in the per-user data folder holds, for each modified plan, its last
// snapshot as a plan file and a small index entry (KEY.json) saying which plan it is,
// where it was saved, when it last changed and which process keeps it. Snapshots go
// to two files in turn (KEY-a.tkw, KEY-b.tkw) and the index is rewritten only after
// the new file is complete, so that a cut-short write leaves the older snapshot.
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "model/plan.h"
#include "planfile/plan_lock.h"

struct RecoverySnapshotFile {
    QString name;  // within the recovery folder
    qint64 size = 0;
};

struct RecoveryEntry {
    QString key;
    QString planName;
    QString originalPath;  // empty for a plan never saved
    QDateTime changed;
    tarnwick::LockOwner owner;
    std::optional<RecoverySnapshotFile> current;
    std::optional<RecoverySnapshotFile> previous;
};

namespace recovery_store {

QString Folder();
// "Recovery/IntervalSeconds" in the settings: the most seconds between a change and
// its snapshot; 0 (or less) turns recovery off. Default 60.
int IntervalSeconds();
QString NewKey();
QString IndexPath(const QString& key);

// Writes `plan` as the entry's next snapshot, then the entry's index with this
// process as its keeper. Safe on any thread: touches only the files and `entry`.
bool WriteSnapshot(RecoveryEntry& entry, const tarnwick::Plan& plan);
// Rewrites the index with this process as the entry's keeper.
bool Claim(RecoveryEntry& entry);
// Deletes the entry's index and snapshots.
void Remove(const QString& key);

std::optional<RecoveryEntry> ReadEntry(const QString& key);
// The snapshot that reads back whole: the current one, or else the previous one;
// nothing when neither does. Reads the file to be sure.
std::optional<QString> ReadableSnapshot(const RecoveryEntry& entry);
// Entries whose keeper is gone, each with a snapshot that reads back whole, oldest
// change first. Entries without one, and leftovers of writes cut short, are cleared away.
// Called at start: the folder and its files are first narrowed to this user.
QList<RecoveryEntry> LeftBehind();

}  // namespace recovery_store
