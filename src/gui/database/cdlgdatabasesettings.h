// SPDX-License-Identifier: MIT
#pragma once
// "Database Settings": which plant database New, Add Production, History Data and
// Publish use. An SQLite file (Browse, or "Create with demo data" for a new one) or a
// PostgreSQL URI, and how long the database may stay silent; Test Connection says what
// the database holds or exactly what it lacks. OK keeps the choice in the settings; a
// password typed into the URI is taken out and kept for this run only.
#include "database/database_choice.h"
#include "database/database_task.h"
#include "platform/template_dialog.h"

class DatabaseProgressLine;

class CDLGDatabaseSettings : public platform::TemplateDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 324;
    static constexpr int IDC_NO_DATABASE = 1040;
    static constexpr int IDC_SQLITE = 1041;
    static constexpr int IDC_SQLITE_FILE = 1042;
    static constexpr int IDC_BROWSE = 1043;
    static constexpr int IDC_CREATE_DEMO = 1044;
    static constexpr int IDC_POSTGRESQL = 1045;
    static constexpr int IDC_POSTGRESQL_URI = 1046;
    static constexpr int IDC_TEST_CONNECTION = 1047;
    static constexpr int IDC_TIMEOUT = 1048;

    explicit CDLGDatabaseSettings(QWidget* parent = nullptr);

    // What the controls say now.
    DatabaseChoice Choice() const;

    DatabaseTask& Task() { return task_; }
    DatabaseProgressLine* ProgressLine() const { return progress_; }

    static const QString kNoFileChosen;
    static const QString kNoUriGiven;
    static const QString kPasswordTakenOut;
    static const QString kBadTimeout;

protected:
    void OnInitDialog() override;
    void OnCommand(int id) override;
    void OnOK() override;
    void OnCancel() override;

private:
    void EnableForKind();
    void Browse();
    void CreateDemo();
    void TestConnection();
    // Says what is missing or wrong when the chosen kind has no file or no URI libpq
    // reads, or the time limit is no number of seconds; false then.
    bool CheckEntries();

    DatabaseTask task_;
    DatabaseProgressLine* progress_ = nullptr;
};
