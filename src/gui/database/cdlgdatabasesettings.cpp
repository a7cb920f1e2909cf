// SPDX-License-Identifier: MIT
#include "database/cdlgdatabasesettings.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>

#include "database/database_progress.h"
#include "database/plant_access.h"
#include "platform/dialog_builder.h"

namespace {

using platform::ControlKind;
using platform::kStatic;
using Kind = DatabaseChoice::Kind;

// Lays out and runs a dialog that picks no database, an SQLite file or a PostgreSQL URI. The
// stored choice fills the controls when the dialog opens; from then on the controls hold the
// state, and Choice() reads them afresh whenever a button needs it. Creating demo data and testing
// a connection both go through the one task_, which the progress line watches and which ends by
// showing a report there. Settings are written on OK alone, after CheckEntries() passes, and both
// ways out cancel the task before the dialog ends.
const platform::DialogTemplate kDatabaseSettingsTemplate{
    CDLGDatabaseSettings::IDD, QStringLiteral("Database Settings"), 320, 218,
    {
        {CDLGDatabaseSettings::IDC_NO_DATABASE, ControlKind::AutoRadioButton,
         QStringLiteral("No database: new plans and productions get demo data"), 7, 7, 306, 12},
        {CDLGDatabaseSettings::IDC_SQLITE, ControlKind::AutoRadioButton, QStringLiteral("SQLite file"), 7, 25, 150, 12},
        {CDLGDatabaseSettings::IDC_SQLITE_FILE, ControlKind::Edit, QString(), 19, 39, 198, 14},
        {CDLGDatabaseSettings::IDC_BROWSE, ControlKind::PushButton, QStringLiteral("Browse..."), 223, 39, 90, 14},
        {CDLGDatabaseSettings::IDC_CREATE_DEMO, ControlKind::PushButton, QStringLiteral("Create with demo data"), 223,
         56, 90, 14},
        {CDLGDatabaseSettings::IDC_POSTGRESQL, ControlKind::AutoRadioButton, QStringLiteral("PostgreSQL URI"), 7, 76,
         150, 12},
        {CDLGDatabaseSettings::IDC_POSTGRESQL_URI, ControlKind::Edit, QString(), 19, 90, 294, 14},
        {kStatic, ControlKind::Label,
         QStringLiteral("Such as postgresql://planner@dbhost/plant. No password is stored: libpq reads "
                        "~/.pgpass and service files, and where the server still wants one you are asked "
                        "once per run."),
         19, 107, 294, 26},
        {kStatic, ControlKind::Label, QStringLiteral("Give up when the database does not answer within"), 7, 140,
         170, 10},
        {CDLGDatabaseSettings::IDC_TIMEOUT, ControlKind::Edit, QString(), 179, 138, 36, 14},
        {kStatic, ControlKind::Label, QStringLiteral("seconds"), 219, 140, 60, 10},
        {CDLGDatabaseSettings::IDC_TEST_CONNECTION, ControlKind::PushButton, QStringLiteral("Test Connection"), 7, 156,
         80, 14},
        {platform::kIdOk, ControlKind::DefPushButton, QStringLiteral("OK"), 199, 198, 50, 14},
        {platform::kIdCancel, ControlKind::PushButton, QStringLiteral("Cancel"), 263, 198, 50, 14},
    }};

// In dialog units like the template, because the progress line is no template control and
// OnInitDialog() places it by hand. It fills the gap between Test Connection, which ends at 156 +
// 14 = 170, and OK at 198: the line runs from 174 to 194.
constexpr int kProgressX = 7, kProgressY = 174, kProgressWidth = 306, kProgressHeight = 20;

const QString kTesting = QStringLiteral("Connecting to %1...");
const QString kCreating = QStringLiteral("Creating %1 with demo data...");
const QString kSQLiteFilter = QStringLiteral("SQLite database (*.sqlite *.sqlite3 *.db)");
const QString kAllFilesFilter = QStringLiteral("All files (*)");
const QString kDefaultDemoName = QStringLiteral("plant.sqlite");

}  // namespace

const QString CDLGDatabaseSettings::kNoFileChosen = QStringLiteral("Please choose an SQLite file.");
const QString CDLGDatabaseSettings::kNoUriGiven = QStringLiteral("Please input the PostgreSQL URI.");
const QString CDLGDatabaseSettings::kBadTimeout =
    QStringLiteral("Please input how long to wait for the database: a whole number of seconds from 1 to %1.")
        .arg(tarnwick::data::kLongestAnswerTimeoutSeconds);
const QString CDLGDatabaseSettings::kPasswordTakenOut =
    QStringLiteral("The password was taken out of the URI: Tarnwick keeps it only until it ends, and stores "
                   "the URI without it.");

CDLGDatabaseSettings::CDLGDatabaseSettings(QWidget* parent)
    : TemplateDialog(kDatabaseSettingsTemplate, parent) {
    // Created before OnInitDialog() uses it, with the dialog as parent.
    progress_ = new DatabaseProgressLine(this);
    progress_->Watch(task_);
}

void CDLGDatabaseSettings::OnInitDialog() {
    const platform::DialogBuilder units(Template());
    progress_->setGeometry(units.ToPixels(kProgressX, kProgressY, kProgressWidth, kProgressHeight));
    progress_->ShowStatus(QString());
    // The note under the URI field is far longer than one line of its 294-unit label and would be
    // cut off without wrapping.
    for (QLabel* label : findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) label->setWordWrap(true);
    const DatabaseChoice stored = StoredDatabaseChoice();
    // Both the file and the URI are filled in, whichever kind is stored, so switching the radio
    // button brings up the other entry again.
    SetControlText(IDC_SQLITE_FILE, QDir::toNativeSeparators(stored.sqliteFile));
    SetControlText(IDC_POSTGRESQL_URI, stored.postgresUri);
    SetControlText(IDC_TIMEOUT, QString::number(stored.timeoutSeconds));
    // A stored kind that is neither SQLite nor PostgreSQL checks "No database".
    const int checked = stored.kind == Kind::SQLite       ? IDC_SQLITE
                        : stored.kind == Kind::PostgreSQL ? IDC_POSTGRESQL
                                                          : IDC_NO_DATABASE;
    SetChecked(checked, true);
    // Must follow SetChecked(): the kind is read back from the radio buttons.
    EnableForKind();
}

// Reads every field, also those disabled for the chosen kind, so the result can carry a URI
// although SQLite is chosen. Nothing is validated here; that is left to CheckEntries().
DatabaseChoice CDLGDatabaseSettings::Choice() const {
    DatabaseChoice choice;
    if (IsChecked(IDC_SQLITE)) choice.kind = Kind::SQLite;
    else if (IsChecked(IDC_POSTGRESQL)) choice.kind = Kind::PostgreSQL;
    choice.sqliteFile = QDir::fromNativeSeparators(ControlText(IDC_SQLITE_FILE).trimmed());
    choice.postgresUri = ControlText(IDC_POSTGRESQL_URI).trimmed();
    bool number = false;
    choice.timeoutSeconds = ControlText(IDC_TIMEOUT).trimmed().toInt(&number);
    // Text that is no whole number, such as an empty field or "2.5", becomes 0, which lies below
    // the allowed minimum of 1 and so fails in CheckEntries().
    if (!number) choice.timeoutSeconds = 0;
    return choice;
}

void CDLGDatabaseSettings::EnableForKind() {
    const Kind kind = Choice().kind;
    for (int id : {IDC_SQLITE_FILE, IDC_BROWSE, IDC_CREATE_DEMO}) EnableControl(id, kind == Kind::SQLite);
    EnableControl(IDC_POSTGRESQL_URI, kind == Kind::PostgreSQL);
    EnableControl(IDC_TEST_CONNECTION, kind != Kind::None);
    EnableControl(IDC_TIMEOUT, kind != Kind::None);
}

void CDLGDatabaseSettings::OnCommand(int id) {
    switch (id) {
    case IDC_NO_DATABASE:
    case IDC_SQLITE:
    case IDC_POSTGRESQL: EnableForKind(); break;
    case IDC_BROWSE: Browse(); break;
    case IDC_CREATE_DEMO: CreateDemo(); break;
    case IDC_TEST_CONNECTION: TestConnection(); break;
    default: break;
    }
}

void CDLGDatabaseSettings::Browse() {
    platform::FileDialogRequest request;
    request.initialName = Choice().sqliteFile;
    request.filters = {kSQLiteFilter, kAllFilesFilter};
    if (const auto chosen = platform::AskFileName(request))
        SetControlText(IDC_SQLITE_FILE, QDir::toNativeSeparators(*chosen));
}

// Does not go through CheckEntries(): the file name comes from the file dialog, and the time limit
// plays no part here, so a wrong entry there does not stop it.
void CDLGDatabaseSettings::CreateDemo() {
    platform::FileDialogRequest request;
    request.save = true;
    const QString typed = Choice().sqliteFile;
    request.initialName = typed.isEmpty() ? kDefaultDemoName : typed;
    request.filters = {kSQLiteFilter, kAllFilesFilter};
    request.defaultSuffix = QStringLiteral("sqlite");
    // No question about replacing: an existing database is never changed, it says so.
    const auto chosen = platform::AskFileName(request);
    if (!chosen) return;
    const QString file = *chosen;
    // Entered before the work starts, so the field names the new file even when creating it fails.
    SetControlText(IDC_SQLITE_FILE, QDir::toNativeSeparators(file));
    task_.Run<ConnectionReport>(
        kCreating.arg(QDir::toNativeSeparators(file)),
        [file](const DatabaseTask::CancelFlag& cancel) { return plant::CreateDemoDatabase(file, cancel); },
        [this](ConnectionReport report) { progress_->ShowStatus(report.Ok() ? report.found : report.failure); });
}

void CDLGDatabaseSettings::TestConnection() {
    if (!CheckEntries()) return;
    DatabaseTarget target;
    const DatabaseChoice choice = Choice();
    std::optional<QString> typedPassword;
    // The address without its password is what the progress text shows and what a kept password is
    // looked up by.
    target.target = choice.kind == Kind::PostgreSQL ? UriWithoutPassword(choice.postgresUri, &typedPassword)
                                                    : choice.sqliteFile;
    target.timeoutSeconds = choice.timeoutSeconds;
    // A password typed into the URI wins over one kept earlier in this run. Testing neither keeps
    // the typed one nor changes the field; OnOK() does that.
    if (typedPassword) {
        target.password = *typedPassword;
        target.hasPassword = true;
    } else if (const auto kept = SessionPassword(target.target)) {
        target.password = *kept;
        target.hasPassword = true;
    }
    RunDatabaseWork<ConnectionReport>(
        task_, kTesting.arg(target.target), target,
        [](const DatabaseTarget& to, const DatabaseTask::CancelFlag& cancel) { return plant::TestConnection(to, cancel); },
        [this](ConnectionReport report) { progress_->ShowStatus(report.Ok() ? report.found : report.failure); });
}

// Stops at the first problem, so one message is shown at a time. With no database chosen nothing
// is checked, not even the time limit. Whether the SQLite file exists is not looked at.
bool CDLGDatabaseSettings::CheckEntries() {
    const DatabaseChoice choice = Choice();
    if (choice.kind == Kind::SQLite && choice.sqliteFile.isEmpty()) {
        platform::ShowMessage(kNoFileChosen);
        return false;
    }
    if (choice.kind == Kind::PostgreSQL && choice.postgresUri.isEmpty()) {
        platform::ShowMessage(kNoUriGiven);
        return false;
    }
    if (choice.kind == Kind::PostgreSQL) {
        // An empty answer means that no problem was found.
        if (const QString problem = PostgresAddressProblem(choice.postgresUri); !problem.isEmpty()) {
            platform::ShowMessage(problem);
            return false;
        }
    }
    if (choice.kind != Kind::None &&
        (choice.timeoutSeconds < 1 || choice.timeoutSeconds > tarnwick::data::kLongestAnswerTimeoutSeconds)) {
        platform::ShowMessage(kBadTimeout);
        return false;
    }
    return true;
}

// When an entry is refused the dialog stays open and a running task goes on, since Cancel() comes
// after the check.
void CDLGDatabaseSettings::OnOK() {
    if (!CheckEntries()) return;
    task_.Cancel();
    DatabaseChoice choice = Choice();
    // A relative name would depend on the folder the program is started in: plant.sqlite chosen
    // while in /data is stored as /data/plant.sqlite.
    if (choice.kind == Kind::SQLite) choice.sqliteFile = QFileInfo(choice.sqliteFile).absoluteFilePath();
    std::optional<QString> typedPassword;
    // Done whatever the kind, since the URI field is stored too, and before StoreDatabaseChoice()
    // so that the settings receive the stripped URI.
    choice.postgresUri = UriWithoutPassword(choice.postgresUri, &typedPassword);
    StoreDatabaseChoice(choice);
    if (typedPassword) {
        // Kept under the stripped URI, the same key TestConnection() looks up.
        SetSessionPassword(choice.postgresUri, *typedPassword);
        SetControlText(IDC_POSTGRESQL_URI, choice.postgresUri);
        platform::ShowMessage(kPasswordTakenOut, platform::MessageIcon::Information);
    }
    EndDialog(platform::kIdOk);
}

// Stores nothing, neither the entries nor a password typed into the URI.
void CDLGDatabaseSettings::OnCancel() {
    task_.Cancel();
    EndDialog(platform::kIdCancel);
}
