// SPDX-License-Identifier: MIT
#pragma once
// The real application, started as a user would start it, with its modal questions
// answered by TestEnvironment and helpers to reach the plan windows' parts.
#include <QAction>
#include <QDate>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>
#include <QString>
#include <memory>

#include "app/cmainframe.h"
#include "app/ctarnwickapp.h"
#include "doc/ctarnwickdoc.h"
#include "support/test_environment.h"
#include "views/cchildframe.h"
#include "views/cleftview.h"
#include "views/ctarnwickview.h"

struct NewPlanAnswer {
    QString name = QStringLiteral("Week");
    QDate start = QDate(2022, 6, 10);
    bool fromDatabase = false;
};

class AppFixture {
public:
    explicit AppFixture(const QStringList& arguments = {});
    ~AppFixture();

    TestEnvironment env;
    std::unique_ptr<CTarnwickApp> app;
    bool started = false;

    CMainFrame& Frame() const { return *app->MainFrame(); }
    CChildFrame* ActiveChildFrame() const;
    CTarnwickDoc* ActiveDoc() const;
    CLeftView* Tree() const;
    CTarnwickView* Matrix() const;
    int PlanWindowCount() const;

    // Handles what has been posted (the window messages, deferred updates).
    static void Pump();

    // Ends the application and starts it again, as the user's next start would,
    // with the settings it left; whether it started.
    bool Restart();

    // File New, answering the plan settings dialog; returns the new document or null.
    CTarnwickDoc* NewPlan(const NewPlanAnswer& answer = {});
    // File Open through the open dialog's hook.
    CTarnwickDoc* OpenPlan(const QString& path);
    // Runs a command as a menu click does.
    bool Command(int id);
};

// Writes `text` as a UTF-16LE file with byte order mark and CR LF line breaks.
void WriteUtf16File(const QString& path, const QString& text);
// A valid plan file of `productions` productions needing `materials` materials each.
QString PlanFileText(int productions, int materials);

// The menu bar's popup titled `title` (as shown, with its '&'), or none.
inline QMenu* Popup(const QMenuBar* bar, const QString& title) {
    for (QAction* action : bar->actions())
        if (action->text() == title) return action->menu();
    return nullptr;
}

// The texts of a menu's visible items, separators left out.
inline QStringList ItemTexts(const QMenu* menu) {
    QStringList texts;
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && action->isVisible()) texts << action->text();
    return texts;
}
