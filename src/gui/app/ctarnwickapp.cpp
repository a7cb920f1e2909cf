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
    if (m_docTemplate) m_docTemplate->CloseAllDocuments();
    m_pMainWnd.reset();
    m_docTemplate.reset();
}

bool CTarnwickApp::InitInstance(const QStringList& arguments) {
    m_recentFiles.ReadList();
    m_docTemplate = std::make_unique<platform::DocumentTemplate>(
        PlanTemplateStrings(),
        [this] {
            auto document = std::make_unique<CTarnwickDoc>();
            document->FileGuard().SetUnattended(m_unattended);
            document->askNewPlan = [] { return CDLGPERIOD::Ask(); };
            return document;
        },
        [](platform::Document& document) { return new CChildFrame(static_cast<CTarnwickDoc&>(document)); });
    m_docTemplate->SetRecentFileList(&m_recentFiles);

    m_pMainWnd = std::make_unique<CMainFrame>(*this);
    if (!m_pMainWnd->LoadFrame()) {
        m_pMainWnd.reset();
        return false;
    }
    m_docTemplate->SetMdiArea(m_pMainWnd->MdiArea());
    connect(m_docTemplate.get(), &platform::DocumentTemplate::documentsChanged, m_pMainWnd.get(),
            &CMainFrame::ScheduleUpdate);
    connect(m_docTemplate.get(), &platform::DocumentTemplate::recentFilesChanged, m_pMainWnd.get(),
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
    if (!file.isEmpty() && !OpenDocumentFile(file) && !m_docTemplate->LastOpenCancelled()) return false;

    m_pMainWnd->show();
    // What a killed run handed to its solvers is no use to anyone now.
    solve::ClearLeftHandoverFolders();
    if (!m_unattended) {
        OfferLeftBehindPlans(*m_docTemplate);
    } else if (const qsizetype waiting = recovery_store::LeftBehind().size(); waiting > 0) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()),
                     qPrintable(kRecoveryWaitingNotice.arg(waiting)));
    }
    m_pMainWnd->UpdateCommandUi();
    return true;
}

int CTarnwickApp::ExitInstance() {
    if (m_docTemplate) m_docTemplate->CloseAllDocuments();
    return 0;
}

platform::Document* CTarnwickApp::OpenDocumentFile(const QString& path) {
    platform::Document* document = m_docTemplate->OpenDocumentFile(path);
    if (m_pMainWnd) m_pMainWnd->UpdateCommandUi();
    return document;
}

void CTarnwickApp::OnFileNew() { OpenDocumentFile(QString()); }

void CTarnwickApp::OnFileOpen() {
    platform::FileDialogRequest request;
    request.filters = {m_docTemplate->FileDialogFilter(), QStringLiteral("All Files (*)")};
    const auto chosen = platform::AskFileName(request);
    if (chosen) OpenDocumentFile(*chosen);
}

void CTarnwickApp::OnAppAbout() {
    CAboutDlg about(m_pMainWnd.get());
    about.DoModal();
}
