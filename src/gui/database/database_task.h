// SPDX-License-Identifier: MIT
#pragma once
// Database work off the window's thread, one piece at a time per task. The window
// stays usable while it runs; Cancel lets the work go at once (its answer is dropped
// and the work is asked to stop where it can) and a task destroyed while its work
// runs abandons it the same way.
//
//   task.Run<PeriodLines>(QStringLiteral("Reading the lines..."),
//       [target, date](const DatabaseTask::CancelFlag& cancel) { return ReadLines(target, date, cancel); },
//       [this](PeriodLines lines) { ShowLines(lines); });
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

// Cancel, as the work sees it: asked from the window's thread, heard on the worker's.
class DatabaseCancel : public std::enable_shared_from_this<DatabaseCancel> {
public:
    // Any thread, and it returns at once: the stop function of the work, if one is set,
    // runs on a thread of its own, since telling a server to stop may itself wait on
    // the network.
    void Request();
    bool Requested() const { return requested_.load(); }

    // While the returned guard lives, Request() calls `stop` (at once if it came
    // already). The guard must end before what `stop` touches does.
    class Guard {
    public:
        explicit Guard(const DatabaseCancel& cancel) : cancel_(&cancel) {}
        Guard(Guard&& other) noexcept : cancel_(other.cancel_) { other.cancel_ = nullptr; }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        Guard& operator=(Guard&&) = delete;
        ~Guard();

    private:
        const DatabaseCancel* cancel_;
    };
    [[nodiscard]] Guard StopWith(std::function<void()> stop) const;

    // Any thread: how far the work has come, as the plant database tells it ("Reading
    // ingredients", rows done). The task shows the latest on its progress line.
    void Report(std::string_view stage, int64_t rows) const;
    // The stage told since the last call, as the progress line shows it; none if none.
    std::optional<QString> TakeStage() const;

private:
    std::atomic<bool> requested_{false};
    mutable std::mutex mutex_;
    mutable std::function<void()> stop_;
    mutable std::mutex stageMutex_;
    mutable std::optional<QString> stage_;
};

class DatabaseTask : public QObject {
    Q_OBJECT
public:
    using CancelFlag = DatabaseCancel;

    explicit DatabaseTask(QObject* parent = nullptr);
    ~DatabaseTask() override;

    // Runs `work` on a thread of its own and then `done` with its answer on this
    // object's thread, unless Cancel came first. Work still running is cancelled.
    template <typename Answer>
    void Run(const QString& what, std::function<Answer(const CancelFlag&)> work, std::function<void(Answer)> done) {
        auto answer = std::make_shared<std::optional<Answer>>();
        Start(
            what,
            [answer, work = std::move(work)](const CancelFlag& cancel) { *answer = work(cancel); },
            [answer, done = std::move(done)] {
                if (*answer) done(std::move(**answer));
            });
    }

    void Cancel();
    // For work that changes the database: Cancel asks it to stop and still waits for
    // its answer, which says whether anything was written.
    void SetCancelWaits(bool waits) { cancelWaits_ = waits; }
    bool IsRunning() const { return running_; }
    // What the running work does, for the progress line.
    QString What() const { return what_; }

    // Waits until no abandoned or running work is left, at most `milliseconds`;
    // true when none is left. Tests use it before their files go away.
    static bool WaitForAllWork(int milliseconds);

signals:
    void started(const QString& what);
    // How far the running work has come: its text and the stage it told last, as
    // the progress line shows them.
    void progressed(const QString& text);
    // Cancel was asked of work whose answer is still awaited.
    void stopping();
    // The work ended and its answer was handled, or it was cancelled.
    void ended(bool cancelled);
    // The work threw; nothing was handed to `done`.
    void failed(const QString& message);

private:
    void Start(const QString& what, std::function<void(const CancelFlag&)> work, std::function<void()> done);

    std::shared_ptr<CancelFlag> cancel_;
    quint64 generation_ = 0;
    bool running_ = false;
    bool cancelWaits_ = false;
    QString what_;
    QTimer stageTimer_;  // reads the work's latest stage now and then
};
