// SPDX-License-Identifier: MIT
#pragma once
// "Publish to Database": writes the numbers to make of a solved plan, as the result
// pane holds them, into the database's published plans for one period, replacing
// that plan's earlier rows for the period in one transaction. Asks for the plan's
// name and the period (the plan's own when it was loaded from the database), runs
// off the window's thread, and says what was written.
#include <QDate>
#include <vector>

#include "database/plant_access.h"
#include "platform/template_dialog.h"

class DatabaseProgressLine;

class CDLGPublish : public platform::TemplateDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 326;
    static constexpr int IDC_PLAN_NAME = 1050;
    static constexpr int IDC_PERIOD = 1051;
    static constexpr int IDC_SUMMARY = 1052;

    // `rows` are the plan's numbers to make; `period` the date shown at first.
    CDLGPublish(QString planName, QDate period, std::vector<PublishedRow> rows, QWidget* parent = nullptr);

    // What was written, after OK.
    QString written;

    DatabaseTask& Task() { return task_; }
    DatabaseProgressLine* ProgressLine() const { return progress_; }

    static const QString kNoPlanName;

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    QString planName_;
    QDate period_;
    std::vector<PublishedRow> rows_;
    DatabaseTask task_;
    DatabaseProgressLine* progress_ = nullptr;
};
