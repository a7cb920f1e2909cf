// SPDX-License-Identifier: MIT
#pragma once
// One `tarnwick-cli` process working on a plan: finds the program, hands it the plan
// as the editor holds it now (saved or not) in a folder only this user can read, runs
// it, passes its lines on as they come and says how it ended. A fault in the process
// ends only the process. Solve (PlanSolveSession) and What-If each run one.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <functional>
#include <memory>

class QTemporaryDir;

namespace tarnwick {
struct Plan;
}

class SolverChild : public QObject {
    Q_OBJECT
public:
    // How the process ended, or why none ran.
    struct End {
        enum class Kind {
            Answered,       // it exited with a status that comes with a complete answer (0, 3, 4, 5)
            Interrupted,    // Interrupt came before it could catch it, and SIGINT ended it
            Crashed,        // a signal ended it (exitCode is the signal)
            Refused,        // status 1 or 2: the handed plan or the command line could not be read
            OtherStatus,    // any other status
            NotFound,       // no program: `detail` lists where it was looked for
            NotHandedOver,  // the plan could not be written: `detail` says why
            NotStarted,     // the program did not start: `detail` says why
        };
        Kind kind = Kind::Answered;
        int exitCode = 0;
        QString detail;
        QString program;
        QString errorText;      // what it said on standard error, its last part at most
        QByteArray unfinished;  // what it wrote after its last line break
    };

    explicit SolverChild(QObject* parent = nullptr);
    ~SolverChild() override;

    // Runs `tarnwick-cli` with the arguments `arguments` gives for the path of the
    // handed plan. False when nothing could start; `failure` then says why.
    bool Start(const tarnwick::Plan& plan, const std::function<QStringList(const QString& planPath)>& arguments,
               End& failure);
    // Asks the process to stop with its best plan, as Ctrl-C does; false when none runs.
    bool Interrupt();
    // Ends the process at once; nothing more is heard of it.
    void Stop();
    bool Running() const { return process_ != nullptr; }
    qint64 ProcessId() const;

    // The message for the user of an end that brought no answer, as a solve shows it
    // (an OtherStatus with what the process said).
    static QString Failure(const End& end);

signals:
    // Lines of standard output, each with its line break.
    void lines(const QList<QByteArray>& lines);
    void ended(const SolverChild::End& end);

private:
    void ReadLines();
    void OnFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void Close();

    QProcess* process_ = nullptr;
    std::unique_ptr<QTemporaryDir> handover_;
    bool interrupted_ = false;
};
