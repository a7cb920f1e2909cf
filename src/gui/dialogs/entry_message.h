// SPDX-License-Identifier: MIT
#pragma once
// The one way the production and resource dialogs tell the user that an entry was
// refused: a modal warning box with an OK button, captioned with the application's
// title, through the platform's message-box hook (so a test reads the text).
#include "text/text.h"

void ShowEntryMessage(tarnwick::TextView message);
