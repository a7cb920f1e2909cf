// SPDX-License-Identifier: MIT
#pragma once
// Keeps a modified plan's unsaved edits in the recovery folder: at most the set
// interval after a change, the plan is copied on this thread and the copy written
// in the background, so the window stays responsive for a plan of any size. A save,
// an undo back to the saved state, or a close that ends without error removes them.
#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <memory>
#include <thread>

#include "doc/recovery_store.h"

class CTarnwickDoc;

class RecoveryKeeper : public QObject {
    Q_OBJECT
public:
    explicit RecoveryKeeper(CTarnwickDoc& document);
    ~RecoveryKeeper() override;  // waits for a write under way, then removes the files

    // Goes on keeping a recovered plan's entry, in place of a new one.
    void Adopt(const RecoveryEntry& entry);
    // Takes the snapshot now and writes it in the background (also when not modified).
    void WriteNow();
    // Waits until the background write, if any, has ended; true when it succeeded.
    bool WaitForWrite();
    const QString& Key() const { return entry_.key; }

signals:
    // The snapshot is on disk and the index names it.
    void snapshotWritten();

private:
    void OnModifiedFlagSet(bool modified);
    void OnTimer();
    void OnWriteEnded();
    void Join();
    void Discard();

    CTarnwickDoc& document_;
    QTimer timer_;
    int intervalSeconds_ = 0;
    RecoveryEntry entry_;
    // The entry as the writing thread writes it; this thread reads it only after joining.
    RecoveryEntry writingEntry_;
    std::thread writer_;
    std::atomic<bool> writing_{false};
    bool writeSucceeded_ = false;
    bool writeAgain_ = false;
};
