// SPDX-License-Identifier: MIT
#include "dialogs/entry_message.h"

#include "platform/modal.h"
#include "platform/text_edge.h"

// Converts the text for Qt and shows it with the warning icon.
void ShowEntryMessage(tarnwick::TextView message) {
    platform::ShowMessage(platform::ToQString(message), platform::MessageIcon::Warning);
}
