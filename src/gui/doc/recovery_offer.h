// SPDX-License-Identifier: MIT
#pragma once
namespace platform {
class DocumentTemplate;
}

// At start: offers, in one dialog, the unsaved edits that runs which did not end
// properly left behind, and recovers, discards or keeps each as the user chooses.
void OfferLeftBehindPlans(platform::DocumentTemplate& documentTemplate);
