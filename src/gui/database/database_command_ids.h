// SPDX-License-Identifier: MIT
#pragma once
// The commands of the plant database (plan_database::RegisterCommands).
// Chooses the plant database (also the plan settings dialog's "Database Settings").
inline constexpr int ID_PLAN_DATABASE_SETTINGS = 32840;
// Writes the numbers to make of the active plan's solve result into the database.
inline constexpr int ID_PLAN_PUBLISH = 32841;
