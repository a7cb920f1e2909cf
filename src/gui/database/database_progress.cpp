// SPDX-License-Identifier: MIT
#include "database/database_progress.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "database/database_task.h"

namespace {
// Shows the state of one DatabaseTask as a text, a busy bar and a Cancel button. After Watch
// connects them, the task's signals drive the display: the button only calls Cancel, and the line
// changes when stopping or ended comes back. ShowStatus writes to the same label, so the next
// started signal replaces its text.
const QString kCancelled = QStringLiteral("Cancelled.");
const QString kStopping = QStringLiteral("Stopping...");
}  // namespace

DatabaseProgressLine::DatabaseProgressLine(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    text_ = new QLabel(this);
    text_->setWordWrap(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bar_ = new QProgressBar(this);
    // How long database work takes is not known beforehand: the bar only shows it runs.
    bar_->setRange(0, 0);
    bar_->setTextVisible(false);
    bar_->setMaximumWidth(120);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    // Otherwise Enter could press this button in a dialog instead of the dialog's own default
    // button.
    cancel_->setAutoDefault(false);
    layout->addWidget(text_, 1);
    layout->addWidget(bar_);
    layout->addWidget(cancel_);
    bar_->hide();
    cancel_->hide();
    connect(cancel_, &QPushButton::clicked, this, [this] {
        // The QPointer turns null when the task is destroyed first.
        if (task_) task_->Cancel();
    });
}

void DatabaseProgressLine::Watch(DatabaseTask& task) {
    task_ = &task;
    connect(&task, &DatabaseTask::started, this, [this](const QString& what) {
        text_->setText(what);
        bar_->show();
        cancel_->show();
    });
    connect(&task, &DatabaseTask::progressed, this, [this](const QString& text) {
        if (cancel_->isEnabled()) text_->setText(text);  // not over "Stopping..."
    });
    connect(&task, &DatabaseTask::stopping, this, [this] {
        text_->setText(kStopping);
        // The disabled button is also the mark that the progressed handler checks; ended enables
        // it again for the next work.
        cancel_->setEnabled(false);
    });
    connect(&task, &DatabaseTask::ended, this, [this](bool cancelled) {
        cancel_->setEnabled(true);
        bar_->hide();
        cancel_->hide();
        text_->setText(cancelled ? kCancelled : QString());
    });
    // The task emits failed after ended, so the message is not wiped by the text that ended sets.
    connect(&task, &DatabaseTask::failed, this, [this](const QString& message) { text_->setText(message); });
}

void DatabaseProgressLine::ShowStatus(const QString& text) { text_->setText(text); }
