// SPDX-License-Identifier: MIT
#pragma once
// The plan settings dialog (template 310, "Select Period and Lines"): the name and
// starting date of a new plan and whether its data comes from the database. New
// runs one (Ask) for the document it makes.
//
// With the database box checked the dialog grows by a list of the lines (the
// productions) offered in the period the starting date falls in, all checked; OK
// loads the checked ones, off the window's thread, and closes when the plan is
// there. With no database set up the box means demo data, as it always did.
#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "database/database_task.h"
#include "doc/ctarnwickdoc.h"
#include "platform/template_dialog.h"

class DatabaseProgressLine;
class QTimer;
class QTreeWidget;
namespace tarnwick {
struct Plan;
}

class CDLGPERIOD : public platform::TemplateDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 310;
    static constexpr int IDC_PLAN_NAME = 1033;
    static constexpr int IDC_FROM_DATABASE = 1018;
    static constexpr int IDC_DATABASE_SETTINGS = 1034;
    static constexpr int IDC_START_DATE = 1005;
    static constexpr int IDC_END_DATE = 1006;

    enum LineColumn { LineId, LineName, LineMinimum, LineMaximum };

    explicit CDLGPERIOD(QWidget* parent = nullptr);
    ~CDLGPERIOD() override;
    // Shows the dialog for New: what the planner chose, or nothing on Cancel.
    static std::optional<NewPlanSettings> Ask();

    QString planName = QStringLiteral("Untitled");
    bool fromDatabase = false;
    QString startDateText;

    // After OK with the box checked and a database set up: the plan loaded for the
    // checked lines, its period and what the load warned about. Empty otherwise.
    std::shared_ptr<tarnwick::Plan> loadedPlan;
    QDate periodStart;
    QStringList loadWarnings;

    // The list of lines, null until the dialog has shown it.
    QTreeWidget* Lines() const { return lines_; }
    QStringList CheckedLineIds() const;
    DatabaseTask& Task() { return task_; }
    DatabaseProgressLine* ProgressLine() const { return progress_; }

    static const QString kNoDatabaseNotice;
    static const QString kNoLineChecked;

protected:
    void OnInitDialog() override;
    void OnCommand(int id) override;
    void OnOK() override;
    void OnCancel() override;

private:
    // The dialog as its template draws it, or grown by the lines.
    void ShowLinesArea(bool shown);
    void ReadLines();
    void LoadPlan();
    QDate StartDate() const;

    DatabaseTask task_;
    QTreeWidget* lines_ = nullptr;
    DatabaseProgressLine* progress_ = nullptr;
    QTimer* dateSettled_ = nullptr;
    QDate linesDate_;        // the date the list was read for
    bool linesRead_ = false;  // the list holds the period of linesDate_
};
