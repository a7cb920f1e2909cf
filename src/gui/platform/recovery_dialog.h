// SPDX-License-Identifier: MIT
#pragma once
// The dialog that offers, at start, the plans whose unsaved edits a run left behind.
#include "platform/modal.h"

namespace platform {

// One row per offer with its plan name, original file and last change, and a choice
// of Recover, Discard or Later; closing the dialog leaves every offer for later.
QList<RecoveryChoice> RunRecoveryDialog(const QList<RecoveryOffer>& offers);

}  // namespace platform
