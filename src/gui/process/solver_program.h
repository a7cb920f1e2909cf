// SPDX-License-Identifier: MIT
#pragma once
// Where the application finds `tarnwick-cli`, which solves each plan in a process
// of its own (the application itself links no solver).
#include <QString>
#include <QStringList>
#include <memory>

class QObject;
class QProcess;
class QTemporaryDir;

namespace solve {

// The program to run: beside the application; else, for a program run from the
// build folder it was built in, that build's tarnwick-cli; else the installed one.
// Empty when none exists; `searched` then lists where it was looked for.
QString FindSolverProgram(QStringList* searched = nullptr);

// Readies a solver process: no input, ended with the application, and SIGINT
// (Cancel) reaching it whatever the application blocks.
void PrepareSolverProcess(QProcess& process);

// Asks a running solver process to stop with its best plan, as Ctrl-C does; false
// when it is not running.
bool InterruptSolverProcess(QProcess& process);

// Ends `process` at once, if there is one, after cutting its signals to `receiver`
// (which may be going away), waits for it and deletes it.
void EndSolverProcess(QProcess*& process, QObject* receiver);

// A new folder, readable only by this user, for handing a plan to a solver process.
// Its name says which process made it (tarnwick-solve-PID-XXXXXX in the temporary
// folder), so that a later run can clear what a killed application left behind.
std::unique_ptr<QTemporaryDir> NewHandoverFolder();

// Removes the hand-over folders whose process is gone, never following a symlink
// and touching only this user's folders; returns how many went. Run at start.
int ClearLeftHandoverFolders();

// A stand-in program that FindSolverProgram returns while set; only tests set it,
// to run solvers that crash or answer nonsense.
QString& SolverProgramForTests();

}  // namespace solve
