// SPDX-License-Identifier: MIT
#include "database/database_task.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <exception>
#include <thread>
#include <utility>

namespace {

// Often enough to see a long read move, seldom enough to cost nothing.
constexpr int kStageMilliseconds = 250;
const QString kStage = QStringLiteral("%1 %2");
const QString kStageRows = QStringLiteral("%1: %2 rows");

// Counts the work of all tasks, abandoned work included. Atomic because the worker threads lower
// it while the window's thread raises and reads it.
std::atomic<int>& WorkInFlight() {
    static std::atomic<int> count{0};
    return count;
}

}  // namespace

void DatabaseCancel::Request() {
    // Set before the mutex is taken. StopWith stores its function under the mutex and then reads
    // this flag, so a request arriving at the same moment is seen by one side or the other; both
    // may call the function.
    requested_.store(true);
    const std::shared_ptr<DatabaseCancel> self = weak_from_this().lock();
    const auto stop = [](const DatabaseCancel& cancel) {
        std::lock_guard lock(cancel.mutex_);
        if (cancel.stop_) cancel.stop_();
    };
    // An object that no shared_ptr owns cannot be kept alive for another thread, so its stop
    // function runs here.
    if (!self) {
        stop(*this);
        return;
    }
    std::thread([self, stop] { stop(*self); }).detach();
}

DatabaseCancel::Guard DatabaseCancel::StopWith(std::function<void()> stop) const {
    std::lock_guard lock(mutex_);
    stop_ = std::move(stop);
    if (requested_.load() && stop_) stop_();
    return Guard(*this);
}

DatabaseCancel::Guard::~Guard() {
    if (!cancel_) return;
    // Waits for a stop function that is running, so what it touches may be destroyed once the
    // guard is gone.
    std::lock_guard lock(cancel_->mutex_);
    cancel_->stop_ = nullptr;
}

void DatabaseCancel::Report(std::string_view stage, int64_t rows) const {
    QString text = QString::fromUtf8(stage.data(), static_cast<qsizetype>(stage.size()));
    // "Reading ingredients" with 1200 rows becomes "Reading ingredients: 1200 rows"; with 0 rows
    // the stage stands alone.
    if (rows > 0) text = kStageRows.arg(text).arg(rows);
    std::lock_guard lock(stageMutex_);
    stage_ = std::move(text);
}

std::optional<QString> DatabaseCancel::TakeStage() const {
    std::lock_guard lock(stageMutex_);
    // Emptied on reading, so the timer emits progressed only for news; stages overwritten between
    // two ticks are not shown.
    return std::exchange(stage_, std::nullopt);
}

DatabaseTask::DatabaseTask(QObject* parent) : QObject(parent) {
    stageTimer_.setInterval(kStageMilliseconds);
    connect(&stageTimer_, &QTimer::timeout, this, [this] {
        if (!running_ || !cancel_) return;
        if (const std::optional<QString> stage = cancel_->TakeStage()) emit progressed(kStage.arg(what_, *stage));
    });
}

DatabaseTask::~DatabaseTask() {
    if (cancel_) cancel_->Request();
}

void DatabaseTask::Start(const QString& what, std::function<void(const CancelFlag&)> work, std::function<void()> done) {
    Cancel();
    // Marks whose answer is awaited. Work started as 1 and cancelled moves the count to 2, and the
    // next Start to 3; when the first thread finishes, its 1 no longer matches and its answer is
    // dropped.
    const quint64 generation = ++generation_;
    auto cancel = std::make_shared<CancelFlag>();
    // Written by the worker before its thread finishes and read only after the finished signal, so
    // it needs no lock.
    auto failure = std::make_shared<QString>();
    cancel_ = cancel;
    running_ = true;
    what_ = what;
    ++WorkInFlight();
    // The thread holds what it needs by value: it may outlive this task.
    QThread* thread = QThread::create([work = std::move(work), cancel, failure] {
        try {
            work(*cancel);
        } catch (const std::exception& error) {
            *failure = QString::fromLocal8Bit(error.what());
        } catch (...) {
            *failure = QStringLiteral("unknown error");
        }
        // Reached after a throw as well, since the handlers above catch everything.
        --WorkInFlight();
    });
    // Queued to this object's thread; dropped with the connection if this task is gone.
    connect(thread, &QThread::finished, this, [this, generation, failure, done = std::move(done)] {
        if (generation != generation_) return;
        stageTimer_.stop();
        running_ = false;
        what_.clear();
        cancel_.reset();
        // Ended first: `done` may start the next piece of work.
        emit ended(false);
        if (!failure->isEmpty()) emit failed(*failure);
        else done();
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    stageTimer_.start();
    emit started(what);
}

void DatabaseTask::Cancel() {
    if (!running_) return;
    // The work stays current, so its answer still arrives through the finished handler. Asking a
    // second time does nothing.
    if (cancelWaits_) {
        if (cancel_ && !cancel_->Requested()) {
            cancel_->Request();
            emit stopping();
        }
        return;
    }
    if (cancel_) cancel_->Request();
    cancel_.reset();
    stageTimer_.stop();
    // Makes the finished handler of the abandoned thread ignore its answer.
    ++generation_;
    running_ = false;
    what_.clear();
    emit ended(true);
}

bool DatabaseTask::WaitForAllWork(int milliseconds) {
    QDeadlineTimer deadline(milliseconds);
    while (WorkInFlight().load() > 0) {
        if (deadline.hasExpired()) return false;
        // Keeps this thread's events moving while it waits, so that queued answers are delivered.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    QCoreApplication::processEvents();
    return true;
}
