// SPDX-License-Identifier: MIT
// Recovery indexes sit in a folder that anything may have written to: any bytes must
// read as an index or as none, without a crash or unbounded work, and an index that
// reads must write out and read back as the same index.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "planfile/recovery_index.h"

using namespace tarnwick;

namespace {

bool SameCopy(const std::optional<RecoveryCopy>& a, const std::optional<RecoveryCopy>& b) {
    return a.has_value() == b.has_value() && (!a || (a->file == b->file && a->size == b->size));
}

bool SameIndex(const RecoveryIndex& a, const RecoveryIndex& b) {
    return a.planName == b.planName && a.originalPath == b.originalPath && a.changed == b.changed &&
           FormatOwner(a.keeper) == FormatOwner(b.keeper) && SameCopy(a.current, b.current) &&
           SameCopy(a.previous, b.previous);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto index = ParseRecoveryIndex(bytes);
    if (!index) return 0;
    fuzz::Check(index->keeper.pid > 0 && !index->keeper.host.empty() ? "" : "an index without its keeper", "parse");
    for (const auto& copy : {index->current, index->previous}) {
        if (!copy) continue;
        const bool plain = !copy->file.empty() && copy->file[0] != '.' && copy->file.find('/') == std::string::npos;
        fuzz::Check(plain && copy->size >= 0 ? "" : "a snapshot outside the folder or of no size: " + copy->file,
                    "parse");
    }
    const std::string written = FormatRecoveryIndex(*index);
    const auto again = ParseRecoveryIndex(written);
    fuzz::Check(again && SameIndex(*index, *again) ? "" : "an index that does not read back:\n" + written,
                "round trip");
    fuzz::Check(FormatRecoveryIndex(*again) == written ? "" : "an index written two ways", "round trip");
    return 0;
}
