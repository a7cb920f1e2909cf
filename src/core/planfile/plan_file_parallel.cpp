// SPDX-License-Identifier: MIT
// The second thread of a large file's reading (see ProductionsAhead).
#include "planfile/plan_file_parser.h"

namespace tarnwick::plan_file_detail {

void ProductionsAhead::ReadFrom(const Text& path, Utf16LineReader::FileIdentity file, uint64_t from,
                                bool ingredientsInPlace) {
    try {
        PlanFileMatcher in;
        if (!in.Open(path, ingredientsInPlace) || !(in.Identity() == file) || !in.Seek(from)) return;
        in.Next();  // the rest of a line the point fell in
        uint64_t start = 0;
        do {
            start = in.Offset();
            if (start > from + kSearchLimit || !in.More()) return;
            in.Next();
        } while (!in.Line().starts_with(u"  <production id=\""sv));
        if (!in.Seek(start)) return;
        end_ = start;
        Publish(start);
        DetachedProduction steps;
        PlanFileParser<DetachedProduction> parser(in, steps);
        while (!stop_.load(std::memory_order_relaxed) && parser.ParseProduction()) {
            read_.push_back({nullptr, end_});
            read_.back().production = steps.Release();
            end_ = in.Offset();
        }
    } catch (...) {
        // Out of memory: the main reader reads on from `end_` itself and meets
        // the same shortage, or has memory by then.
    }
}

}  // namespace tarnwick::plan_file_detail
