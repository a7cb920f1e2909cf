// SPDX-License-Identifier: MIT
#include "app/ctarnwickapp.h"

#include <QCoreApplication>
#include <cstdio>

#include "app/caboutdlg.h"
#include "app/cmainframe.h"
#include "app/command_ids.h"
#include "app/user_guide.h"
#include "dialogs/cdlgperiod.h"
#include "doc/ctarnwickdoc.h"
#include "doc/plan_file_guard.h"
#include "doc/recovery_offer.h"
#include "doc/recovery_store.h"
#include "platform/document_template.h"
#include "platform/modal.h"
#include "process/solver_program.h"
#include "views/cchildframe.h"

namespace {

// Document template 130: window title, document name, New name, filter name,
// filter extension, file type ID and file type name.
platform::DocumentTemplate::TemplateStrings PlanTemplateStrings() {
    return {QString(),
            QStringLiteral("Tarnwick"),
            QStringLiteral("Tarnwick"),
            QStringLiteral("Tarnwick files  (.tkw)"),
            QStringLiteral(".tkw"),
            QStringLiteral("Tarnwick.Document"),
            QStringLiteral("Tarnwick.Document")};
}

}  // namespace

const QString CTarnwickApp::kRecoveryWaitingNotice =
    QStringLiteral("Unsaved edits of %1 plan(s) are kept for recovery: the next interactive start offers them.");

CTarnwickApp::CTarnwickApp() {
    OnCommand(ID_FILE_NEW, [this] { OnFileNew(); });
    OnCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
    OnCommand(ID_APP_ABOUT, [this] { OnAppAbout(); });
    OnCommand(ID_HELP_FINDER, [] { help::OpenGuide(); });
}

CTarnwickApp::~CTarnwickApp() {
    // Plan windows live in the main frame; they go first, with their documents.
    if (docTemplate_) docTemplate_->CloseAllDocuments();
    mainFrame_.reset();
    docTemplate_.reset();
}

bool CTarnwickApp::InitInstance(const QStringList& arguments) {
    recentFiles_.ReadList();
    docTemplate_ = std::make_unique<platform::DocumentTemplate>(
        PlanTemplateStrings(),
        [this] {
            auto document = std::make_unique<CTarnwickDoc>();
            document->FileGuard().SetUnattended(unattended_);
            document->askNewPlan = [] { return CDLGPERIOD::Ask(); };
            return document;
        },
        [](platform::Document& document) { return new CChildFrame(static_cast<CTarnwickDoc&>(document)); });
    docTemplate_->SetRecentFileList(&recentFiles_);

    mainFrame_ = std::make_unique<CMainFrame>(*this);
    if (!mainFrame_->LoadFrame()) {
        mainFrame_.reset();
        return false;
    }
    docTemplate_->SetMdiArea(mainFrame_->MdiArea());
    connect(docTemplate_.get(), &platform::DocumentTemplate::documentsChanged, mainFrame_.get(),
            &CMainFrame::ScheduleUpdate);
    connect(docTemplate_.get(), &platform::DocumentTemplate::recentFilesChanged, mainFrame_.get(),
            &CMainFrame::UpdateRecentFileMenu);

    // Started without a file name, no plan is opened and no New dialog appears.
    QString file;
    for (const QString& argument : arguments) {
        if (!argument.startsWith(u'-')) {
            file = argument;
            break;
        }
    }
    // A plan that fails to open ends the start; one the user cancelled (at the lock
    // question) leaves the application running, as a cancelled File > Open does.
    if (!file.isEmpty() && !OpenDocumentFile(file) && !docTemplate_->LastOpenCancelled()) return false;

    mainFrame_->show();
    // What a killed run handed to its solvers is no use to anyone now.
    solve::ClearLeftHandoverFolders();
    if (!unattended_) {
        OfferLeftBehindPlans(*docTemplate_);
    } else if (const qsizetype waiting = recovery_store::LeftBehind().size(); waiting > 0) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()),
                     qPrintable(kRecoveryWaitingNotice.arg(waiting)));
    }
    mainFrame_->UpdateCommandUi();
    return true;
}

int CTarnwickApp::ExitInstance() {
    if (docTemplate_) docTemplate_->CloseAllDocuments();
    return 0;
}

platform::Document* CTarnwickApp::OpenDocumentFile(const QString& path) {
    platform::Document* document = docTemplate_->OpenDocumentFile(path);
    if (mainFrame_) mainFrame_->UpdateCommandUi();
    return document;
}

void CTarnwickApp::OnFileNew() { OpenDocumentFile(QString()); }

void CTarnwickApp::OnFileOpen() {
    platform::FileDialogRequest request;
    request.filters = {docTemplate_->FileDialogFilter(), QStringLiteral("All Files (*)")};
    const auto chosen = platform::AskFileName(request);
    if (chosen) OpenDocumentFile(*chosen);
}

void CTarnwickApp::OnAppAbout() {
    CAboutDlg about(mainFrame_.get());
    about.DoModal();
}
