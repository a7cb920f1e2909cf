// SPDX-License-Identifier: MIT
#pragma once
// Guards the plan file a document has open against other programs: takes the lock
// file beside it on Open (asking what to do when a live process holds it, or when it
// cannot be taken at all), notices when another program has changed the file, asks on
// the next activation of the plan's window whether to reload it, and asks before a
// save writes over such a change.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <sys/types.h>

class CTarnwickDoc;

class PlanFileGuard : public QObject {
    Q_OBJECT
public:
    explicit PlanFileGuard(CTarnwickDoc& document);
    ~PlanFileGuard() override;  // gives the lock up

    // The step before Open reads `path`: false when the user cancelled.
    bool BeforeOpen(const QString& path);
    // `path` was read (or recovered from it): its state now is the plan's.
    void Opened(const QString& path);
    // False when the user would rather not write the plan file at `path`: another
    // live process holds it, or another program changed it since it was read.
    bool MayWrite(const QString& path);
    // The plan file at `path` has been written: the lock and the watch move there.
    void Written(const QString& path);

    // Opened read-only: Save asks for a new name.
    bool ReadOnly() const { return readOnly_; }
    // A run without a person (a picture or a printout made from the command line):
    // a plan held by another program opens read-only, with a notice on standard
    // error, and changes on disk are not asked about.
    void SetUnattended(bool unattended) { unattended_ = unattended; }
    // Asks about a change on disk, if there is a new one. Runs by itself when a
    // window of the plan is activated.
    void CheckDisk();

    // When a lock was taken, as a person reads it: "since 21:49 today".
    static QString SinceText(const QDateTime& since, const QDateTime& now);

    static const QString kLockedQuestion;
    static const QString kChangedQuestion;
    static const QString kReloadQuestion;
    static const QString kOverwriteChangedQuestion;
    static const QString kOverwriteLockedQuestion;
    static const QString kDeletedMessage;
    static const QString kNotReloaded;
    static const QString kOpenedReadOnlyNotice;
    static const QString kNotLockedQuestion;
    static const QString kNotLockedNotice;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Stamp {
        bool exists = false;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        ino_t inode = 0;
        dev_t device = 0;
        bool operator==(const Stamp&) const = default;
    };
    static Stamp StampOf(const QString& path);
    void TakeLock(const QString& path);
    void ReleaseLock();
    void Reload();

    CTarnwickDoc& document_;
    QString lockedPath_;  // where this process holds the lock; empty when none
    QString watchedPath_;
    Stamp known_;         // the file as the plan last read or wrote it
    Stamp answered_;      // the change the user last answered "Keep Editing" to
    bool readOnly_ = false;
    bool checkPending_ = false;
    bool asking_ = false;
    bool unattended_ = false;
};
