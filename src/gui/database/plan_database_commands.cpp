// SPDX-License-Identifier: MIT
#include "database/plan_database_commands.h"

#include "database/database_choice.h"
#include "database/cdlgdatabasesettings.h"
#include "database/cdlgpublish.h"
#include "doc/ctarnwickdoc.h"
#include "platform/command_target.h"
#include "platform/modal.h"
#include "platform/text_edge.h"
#include "doc/plan_solve_session.h"

namespace plan_database {

// Runs the two database commands of the plan menu. RegisterCommands ties them to a command target;
// the publish command is enabled by CanPublish, and Publish checks that again before it asks for a
// stored database, shows the dialog and reports what was written. The settings and the document's
// solve session are read afresh at each use.
bool ShowDatabaseSettings(QWidget* parent) {
    CDLGDatabaseSettings settings(parent);
    return settings.DoModal() == platform::kIdOk;
}

bool CanPublish(const CTarnwickDoc* document) {
    if (!document) return false;
    // A document may have no session yet, so the pointer is tested before its state is read.
    const PlanSolveSession* session = PlanSolveSession::Find(*document);
    return session && session->GetState() == PlanSolveSession::State::Solved && session->Result().hasPlan &&
           !session->OutOfDate();
}

bool Publish(CTarnwickDoc& document, QWidget* parent) {
    // Checked here too, as callers may come without the menu's enabled state; it also ensures that
    // Find below returns a session with a plan.
    if (!CanPublish(&document)) return false;
    if (!StoredDatabaseChoice().IsSet()) {
        platform::ShowMessage(kNoDatabaseToPublish);
        return false;
    }
    const solve::Result& result = PlanSolveSession::Find(document)->Result();
    // The plan's own period when it came from the database; this week's otherwise.
    const QDate period = document.databasePeriod.isValid() ? document.databasePeriod : QDate::currentDate();
    // The dialog gets rows of its own, built from the result.
    CDLGPublish dialog(platform::ToQString(document.plan.name), period, tarnwick::protocol::PublishedRows<QString>(result), parent);
    if (dialog.DoModal() != platform::kIdOk) return false;
    platform::ShowMessage(dialog.written, platform::MessageIcon::Information);
    return true;
}

void RegisterCommands(platform::CommandTarget& target, QWidget* parent,
                      std::function<CTarnwickDoc*()> activeDocument) {
    target.OnCommand(ID_PLAN_DATABASE_SETTINGS, [parent] { ShowDatabaseSettings(parent); });
    // The active document is asked for at each call and not kept, since it can change or be
    // absent; with none, the command does nothing.
    target.OnCommand(ID_PLAN_PUBLISH, [parent, activeDocument] {
        if (CTarnwickDoc* document = activeDocument()) Publish(*document, parent);
    }, [activeDocument](platform::CommandState& state) { state.enabled = CanPublish(activeDocument()); });
}

}  // namespace plan_database
