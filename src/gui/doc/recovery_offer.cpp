// SPDX-License-Identifier: MIT
#include "doc/recovery_offer.h"

#include "doc/ctarnwickdoc.h"
#include "doc/recovery_store.h"
#include "platform/document_template.h"
#include "platform/modal.h"

// Asks once about all left-behind entries, then acts on each answer in turn, oldest change first;
// with no entries no dialog appears.
void OfferLeftBehindPlans(platform::DocumentTemplate& documentTemplate) {
    const QList<RecoveryEntry> entries = recovery_store::LeftBehind();
    if (entries.isEmpty()) return;
    QList<platform::RecoveryOffer> offers;
    for (const RecoveryEntry& entry : entries) offers.append({entry.planName, entry.originalPath, entry.changed});
    const QList<platform::RecoveryChoice> choices = platform::AskRecovery(offers);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const RecoveryEntry& entry = entries[i];
        // Answers pair with entries by position, so offers must be built in the order of entries,
        // one for each.
        switch (choices[i]) {
        case platform::RecoveryChoice::Recover:
            documentTemplate.OpenDocumentWith(
                [&entry](platform::Document& document) {
                    return static_cast<CTarnwickDoc&>(document).OnRecoverDocument(entry);
                });
            break;
        case platform::RecoveryChoice::Discard:
            recovery_store::Remove(entry.key);
            break;
        // Nothing is removed, so the index and snapshots stay for LeftBehind to find at a later
        // start.
        case platform::RecoveryChoice::Later:
            break;
        }
    }
}
