// SPDX-License-Identifier: MIT
#pragma once
// The index entry (KEY.json) that the application keeps beside the snapshots of a
// plan's unsaved edits in its recovery folder: which plan they are, where it was
// saved, when it last changed, which process keeps it and which snapshot files hold
// it. Anything may stand in that folder's files, so reading trusts nothing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "planfile/plan_lock.h"
#include "text/text.h"

namespace tarnwick {

struct RecoveryCopy {
    std::string file;  // a plain name within the recovery folder
    int64_t size = 0;
};

struct RecoveryIndex {
    Text planName;
    Text originalPath;    // empty for a plan never saved
    std::string changed;  // UTC, ISO 8601 with milliseconds
    LockOwner keeper;
    std::optional<RecoveryCopy> current;
    std::optional<RecoveryCopy> previous;
};

// Larger index files are none of ours.
inline constexpr size_t kRecoveryIndexLimit = size_t{1} << 20;

// The index as a JSON object.
std::string FormatRecoveryIndex(const RecoveryIndex& index);
// Nothing when the text is not an index: not one JSON object, no keeper record, or a
// field of the wrong kind. A snapshot file that is not a plain name (a folder in it,
// a leading dot) or has no size is left out, as if not named.
std::optional<RecoveryIndex> ParseRecoveryIndex(std::string_view text);

}  // namespace tarnwick
