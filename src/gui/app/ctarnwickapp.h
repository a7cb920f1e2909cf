// SPDX-License-Identifier: MIT
#pragma once
// The application object: registers the plan document template, creates the main
// frame, opens a plan named on the command line, and handles New, Open, Help and About.
// It lives inside the process's QApplication (made by main() or a test runner), so
// that a test can start the application more than once in one process.
#include <QObject>
#include <QStringList>
#include <memory>

#include "platform/command_target.h"
#include "platform/recent_file_list.h"

class CMainFrame;
namespace platform {
class Document;
class DocumentTemplate;
}

class CTarnwickApp : public QObject, public platform::CommandTarget {
    Q_OBJECT
public:
    CTarnwickApp();
    ~CTarnwickApp() override;

    // A run without a person (a picture or a printout made from the command line),
    // set before InitInstance: nothing is asked that nobody would answer. A plan held
    // by another program opens read-only, and unsaved edits left behind wait for the
    // next interactive start; each is told on standard error.
    void SetUnattended(bool unattended) { unattended_ = unattended; }

    // Start-up; `arguments` without the program name. False ends the application.
    bool InitInstance(const QStringList& arguments);
    int ExitInstance();

    void OnFileNew();
    void OnFileOpen();
    void OnAppAbout();
    platform::Document* OpenDocumentFile(const QString& path);

    CMainFrame* MainFrame() const { return mainFrame_.get(); }
    platform::DocumentTemplate* DocTemplate() const { return docTemplate_.get(); }
    platform::RecentFileList& RecentFiles() { return recentFiles_; }

    // The current application look, a command from 205 to 219.
    int m_nAppLook = 0;

    static const QString kRecoveryWaitingNotice;

private:
    bool unattended_ = false;
    platform::RecentFileList recentFiles_;
    std::unique_ptr<platform::DocumentTemplate> docTemplate_;
    std::unique_ptr<CMainFrame> mainFrame_;
};
