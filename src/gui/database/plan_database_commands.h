// SPDX-License-Identifier: MIT
#pragma once
// The Plan menu's database commands: Database Settings... and Publish to Database,
// which the database feature registers itself.
#include <functional>

#include "database/database_command_ids.h"
#include "database/plant_access.h"

class CTarnwickDoc;
class QWidget;

namespace platform {
class CommandTarget;
}

namespace plan_database {

inline const QString kNoDatabaseToPublish =
    QStringLiteral("No database is set up to publish to. Choose one in Plan > Database Settings...");

// Shows the Database Settings dialog; true when its choice was kept.
bool ShowDatabaseSettings(QWidget* parent);

// A plan that was solved, has a plan to make, and was not changed since.
bool CanPublish(const CTarnwickDoc* document);

// Asks for the plan name and period, publishes the result the pane shows for
// `document`, and says what was written. False when nothing was written.
bool Publish(CTarnwickDoc& document, QWidget* parent);

// Registers both commands with `target`: they act on the plan `activeDocument` gives
// (none when no plan window is active), their dialogs over `parent`.
void RegisterCommands(platform::CommandTarget& target, QWidget* parent,
                      std::function<CTarnwickDoc*()> activeDocument);

}  // namespace plan_database
