// SPDX-License-Identifier: MIT
#include "doc/recovery_keeper.h"

#include "doc/ctarnwickdoc.h"
#include "model/plan_copy.h"
#include "platform/text_edge.h"

RecoveryKeeper::RecoveryKeeper(CTarnwickDoc& document)
    : document_(document), intervalSeconds_(recovery_store::IntervalSeconds()) {
    entry_.key = recovery_store::NewKey();
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &RecoveryKeeper::OnTimer);
    connect(&document_, &platform::Document::modifiedFlagSet, this, &RecoveryKeeper::OnModifiedFlagSet);
}

RecoveryKeeper::~RecoveryKeeper() { Discard(); }

void RecoveryKeeper::Adopt(const RecoveryEntry& entry) {
    Join();
    timer_.stop();
    recovery_store::Remove(entry_.key);  // anything this document wrote so far
    entry_ = entry;
    // Another run starting now must not offer it while this one keeps it.
    recovery_store::Claim(entry_);
    if (intervalSeconds_ > 0 && document_.IsModified()) timer_.start(intervalSeconds_ * 1000);
}

void RecoveryKeeper::OnModifiedFlagSet(bool modified) {
    if (!modified) {
        // Saved, opened, or back to the saved state: nothing left to recover.
        Discard();
        return;
    }
    entry_.changed = QDateTime::currentDateTimeUtc();
    // The first change starts the clock; later ones ride on it, so that no change
    // waits longer than the interval.
    if (intervalSeconds_ > 0 && !timer_.isActive()) timer_.start(intervalSeconds_ * 1000);
}

void RecoveryKeeper::OnTimer() {
    if (!document_.IsModified()) return;
    if (writing_) {
        writeAgain_ = true;
        return;
    }
    WriteNow();
}

void RecoveryKeeper::WriteNow() {
    Join();
    auto snapshot = std::make_unique<tarnwick::Plan>();
    tarnwick::CopyPlan(document_.plan, *snapshot);
    entry_.planName = platform::ToQString(document_.plan.name);
    entry_.originalPath = document_.savePath;
    if (!entry_.changed.isValid()) entry_.changed = QDateTime::currentDateTimeUtc();
    writingEntry_ = entry_;
    writing_ = true;
    writer_ = std::thread([this, plan = std::move(snapshot)]() mutable {
        writeSucceeded_ = recovery_store::WriteSnapshot(writingEntry_, *plan);
        plan.reset();  // freed here, off the window's thread
        writing_ = false;
        QMetaObject::invokeMethod(this, &RecoveryKeeper::OnWriteEnded, Qt::QueuedConnection);
    });
}

void RecoveryKeeper::OnWriteEnded() {
    if (writing_) return;
    Join();
    if (writeSucceeded_) emit snapshotWritten();
    if (writeAgain_) {
        writeAgain_ = false;
        if (document_.IsModified()) WriteNow();
    }
}

bool RecoveryKeeper::WaitForWrite() {
    Join();
    return writeSucceeded_;
}

void RecoveryKeeper::Join() {
    if (!writer_.joinable()) return;
    writer_.join();
    // Which snapshot the index now names; the plan's name, path and time may have
    // moved on meanwhile and go into the next one.
    entry_.current = writingEntry_.current;
    entry_.previous = writingEntry_.previous;
    entry_.owner = writingEntry_.owner;
}

void RecoveryKeeper::Discard() {
    timer_.stop();
    writeAgain_ = false;
    Join();
    recovery_store::Remove(entry_.key);
    writeSucceeded_ = false;
    entry_.current.reset();
    entry_.previous.reset();
    entry_.changed = QDateTime();
}
