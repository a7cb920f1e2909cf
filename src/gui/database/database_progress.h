// SPDX-License-Identifier: MIT
#pragma once
// The progress line of a dialog's database work: what runs, a busy bar and Cancel
// while it runs; afterwards the last word about it (what was found, or what failed).
#include <QPointer>
#include <QWidget>

class DatabaseTask;
class QLabel;
class QProgressBar;
class QPushButton;

class DatabaseProgressLine : public QWidget {
    Q_OBJECT
public:
    explicit DatabaseProgressLine(QWidget* parent = nullptr);

    // Follows `task`: shown with its work's text while it runs.
    void Watch(DatabaseTask& task);
    // A line of text that stays until the next work starts; empty hides it.
    void ShowStatus(const QString& text);

    QLabel* Text() const { return text_; }
    QProgressBar* Bar() const { return bar_; }
    QPushButton* CancelButton() const { return cancel_; }

private:
    QPointer<DatabaseTask> task_;
    QLabel* text_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* cancel_ = nullptr;
};
