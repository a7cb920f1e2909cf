// SPDX-License-Identifier: MIT
#include "doc/plan_file_guard.h"

#include <QApplication>
#include <QDateTime>
#include <QLocale>
#include <QEvent>
#include <QFile>
#include <QMdiArea>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <sys/stat.h>
#include <utility>

#include "doc/ctarnwickdoc.h"
#include "planfile/plan_lock.h"
#include "platform/document_template.h"
#include "platform/mdi_child_frame.h"
#include "platform/modal.h"
#include "platform/text_edge.h"

using platform::ToText;

const QString PlanFileGuard::kLockedQuestion = QStringLiteral(
    "%1 is open in another program, by %2.\n\n"
    "Open it read-only (Save then asks for a new name), open it anyway, or cancel?");
const QString PlanFileGuard::kChangedQuestion = QStringLiteral(
    "%1 was changed by another program.\n\n"
    "Reload it, or keep editing (the next Save asks before writing over it)?");
const QString PlanFileGuard::kReloadQuestion =
    QStringLiteral("Reloading %1 loses the changes you have not saved. Reload it?");
const QString PlanFileGuard::kOverwriteChangedQuestion = QStringLiteral(
    "%1 was changed by another program since this plan was read or saved.\n\nWrite over it with this plan?");
const QString PlanFileGuard::kOverwriteLockedQuestion = QStringLiteral(
    "%1 is open in another program, by %2, and its changes there would be lost.\n\nSave over it anyway?");
const QString PlanFileGuard::kDeletedMessage =
    QStringLiteral("%1 was deleted or moved by another program. Save writes the plan there again.");
const QString PlanFileGuard::kNotReloaded = QStringLiteral("The plan stays open as it was.");
const QString PlanFileGuard::kOpenedReadOnlyNotice =
    QStringLiteral("%1 is open in another program, by %2: opened read-only.");
const QString PlanFileGuard::kNotLockedQuestion = QStringLiteral(
    "%1 could not be locked (%2), so another program may open it for editing as well.\n\n"
    "Open it read-only (Save then asks for a new name), open it anyway, or cancel?");
const QString PlanFileGuard::kNotLockedNotice = QStringLiteral("%1 could not be locked (%2): opened read-only.");

namespace {

QString Owner(const tarnwick::LockOwner& owner) {
    // The lock records its time in UTC for machines; a person reads local time.
    tarnwick::LockOwner described = owner;
    described.time.clear();
    QString text = QString::fromStdString(tarnwick::DescribeOwner(described));
    if (owner.time.empty()) return text;
    const QDateTime since = QDateTime::fromString(QString::fromStdString(owner.time), Qt::ISODate);
    return text + u' ' +
           (since.isValid() ? PlanFileGuard::SinceText(since, QDateTime::currentDateTime())
                            : QStringLiteral("since ") + QString::fromStdString(owner.time));
}

}  // namespace

QString PlanFileGuard::SinceText(const QDateTime& since, const QDateTime& now) {
    const QDateTime local = since.toLocalTime();
    const QDate day = local.date();
    const QDate today = now.toLocalTime().date();
    const QString time = local.toString(QStringLiteral("HH:mm"));
    if (day == today) return QStringLiteral("since %1 today").arg(time);
    if (day == today.addDays(-1)) return QStringLiteral("since %1 yesterday").arg(time);
    // Month names in English, whatever the locale, as every other text here is.
    return QStringLiteral("since %1 on %2").arg(time, QLocale(QLocale::English).toString(day, QStringLiteral("d MMM yyyy")));
}

PlanFileGuard::PlanFileGuard(CTarnwickDoc& document) : document_(document) {
    qApp->installEventFilter(this);
}

PlanFileGuard::~PlanFileGuard() { ReleaseLock(); }

PlanFileGuard::Stamp PlanFileGuard::StampOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return {true, static_cast<qint64>(st.st_size),
            static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, st.st_ino, st.st_dev};
}

void PlanFileGuard::TakeLock(const QString& path) {
    // A folder that cannot take the lock file leaves the plan unlocked; its save
    // reports that folder's trouble.
    if (tarnwick::TakePlanLock(ToText(path))) lockedPath_ = path;
}

void PlanFileGuard::ReleaseLock() {
    if (lockedPath_.isEmpty()) return;
    tarnwick::ReleasePlanLock(ToText(lockedPath_));
    lockedPath_.clear();
}

bool PlanFileGuard::BeforeOpen(const QString& path) {
    // Taken first and asked about only if that fails: a check before taking it would
    // let two processes opening at once both find it free.
    tarnwick::LockCheck check;
    std::string error;
    const bool taken = tarnwick::TakePlanLock(ToText(path), &error, &check);
    if (taken && check.state != tarnwick::LockState::Ours) lockedPath_ = path;
    if (taken) return true;
    // Held by another, or not to be taken at all (a folder we may not write, a stale lock
    // we may not remove): either way nothing keeps another editor off the file.
    const bool held = check.state == tarnwick::LockState::HeldByOther;
    QString reason = QString::fromStdString(error);
    if (check.state == tarnwick::LockState::Stale)
        reason = QStringLiteral("the stale lock of %1 cannot be removed: %2").arg(Owner(check.owner), reason);
    if (unattended_) {
        // Nobody would see the question: only read the plan, and leave the file to its holder.
        std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()),
                     qPrintable(held ? kOpenedReadOnlyNotice.arg(path, Owner(check.owner))
                                     : kNotLockedNotice.arg(path, reason)));
        readOnly_ = true;
        return true;
    }
    platform::QuestionRequest question;
    question.text = held ? kLockedQuestion.arg(path, Owner(check.owner)) : kNotLockedQuestion.arg(path, reason);
    question.buttons = {QStringLiteral("Open Read-Only"), QStringLiteral("Open Anyway"), QStringLiteral("Cancel")};
    question.defaultButton = 0;
    question.escapeButton = 2;
    switch (platform::AskQuestion(question)) {
    case 0: readOnly_ = true; return true;
    case 1: return true;
    default: return false;
    }
}

void PlanFileGuard::Opened(const QString& path) {
    watchedPath_ = path;
    known_ = StampOf(path);
    answered_ = {};
}

bool PlanFileGuard::MayWrite(const QString& path) {
    const tarnwick::LockCheck check = tarnwick::CheckPlanLock(ToText(path));
    if (check.state == tarnwick::LockState::HeldByOther) {
        platform::QuestionRequest question;
        question.text = kOverwriteLockedQuestion.arg(path, Owner(check.owner));
        question.buttons = {QStringLiteral("Save Anyway"), QStringLiteral("Cancel")};
        question.defaultButton = question.escapeButton = 1;
        if (platform::AskQuestion(question) != 0) return false;
    }
    if (path == watchedPath_) {
        const Stamp now = StampOf(path);
        if (now.exists && !(now == known_)) {
            platform::QuestionRequest question;
            question.text = kOverwriteChangedQuestion.arg(path);
            question.buttons = {QStringLiteral("Overwrite"), QStringLiteral("Cancel")};
            question.defaultButton = question.escapeButton = 1;
            if (platform::AskQuestion(question) != 0) return false;
        }
    }
    return true;
}

void PlanFileGuard::Written(const QString& path) {
    if (path != lockedPath_) {
        ReleaseLock();
        TakeLock(path);
    }
    readOnly_ = false;
    Opened(path);
}

bool PlanFileGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::WindowActivate || watchedPath_.isEmpty() || checkPending_) return false;
    bool ours = false;
    for (platform::MdiChildFrame* frame : document_.Frames()) {
        // The plan's own window, or the main window coming back with the plan's window active in it.
        const QMdiArea* area = frame->mdiArea();
        ours = watched == frame || (watched == frame->window() && area && area->activeSubWindow() == frame);
        if (ours) break;
    }
    if (ours) {
        // Asked once the activation is over, not inside it.
        checkPending_ = true;
        QTimer::singleShot(0, this, [this] {
            checkPending_ = false;
            CheckDisk();
        });
    }
    return false;
}

void PlanFileGuard::CheckDisk() {
    if (asking_ || unattended_ || watchedPath_.isEmpty()) return;
    const Stamp now = StampOf(watchedPath_);
    if (now == known_ || now == answered_) return;
    answered_ = now;
    asking_ = true;
    if (!now.exists) {
        platform::ShowMessage(kDeletedMessage.arg(watchedPath_), platform::MessageIcon::Information);
        asking_ = false;
        return;
    }
    platform::QuestionRequest question;
    question.text = kChangedQuestion.arg(watchedPath_);
    question.buttons = {QStringLiteral("Reload"), QStringLiteral("Keep Editing")};
    question.defaultButton = 0;
    question.escapeButton = 1;
    bool reload = platform::AskQuestion(question) == 0;
    if (reload && document_.IsModified()) {
        platform::QuestionRequest confirm;
        confirm.text = kReloadQuestion.arg(watchedPath_);
        confirm.buttons = {QStringLiteral("Reload"), QStringLiteral("Cancel")};
        confirm.defaultButton = confirm.escapeButton = 1;
        reload = platform::AskQuestion(confirm) == 0;
    }
    asking_ = false;
    if (reload) Reload();
}

void PlanFileGuard::Reload() {
    platform::DocumentTemplate* documentTemplate = document_.GetDocTemplate();
    if (!documentTemplate) return;
    // Views and dialogs hold links into the plan, so the plan is not read again in
    // place: the file is read into a new window, and only once it has read whole do
    // the plan's windows close, unasked. A file that does not read leaves the plan,
    // its edits and their recovery copies as they were.
    const QString path = watchedPath_;
    QPointer<CTarnwickDoc> document(&document_);
    QPointer<platform::DocumentTemplate> target(documentTemplate);
    QTimer::singleShot(0, documentTemplate, [document, target, path] {
        if (!document || !target) return;
        PlanFileGuard& previous = document->FileGuard();
        const Stamp read = StampOf(path);
        const auto setUp = [&](platform::Document& made) {
            auto& reloaded = static_cast<CTarnwickDoc&>(made);
            if (!reloaded.OnReloadDocument(path)) return false;
            // The lock this process holds on the file goes with the plan, as does read-only.
            PlanFileGuard& guard = reloaded.FileGuard();
            guard.lockedPath_ = std::exchange(previous.lockedPath_, QString());
            guard.readOnly_ = previous.readOnly_;
            guard.Opened(path);
            // A change made while the file was read is asked about on the next activation.
            guard.known_ = read;
            return true;
        };
        if (!target->OpenDocumentWith(setUp)) return;
        document->SetModifiedFlag(false);
        const QList<platform::MdiChildFrame*> frames = document->Frames();
        for (platform::MdiChildFrame* frame : frames) delete frame;
    });
}
