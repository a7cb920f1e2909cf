// SPDX-License-Identifier: MIT
#pragma once
#include <string>
#include <vector>

namespace tarnwick::testing {

// RFC 4180 records: fields split at commas outside quotes, "" inside quotes a quote.
inline std::vector<std::vector<std::string>> ReadCsv(const std::string& text) {
    // Starts with one record of one empty field, which is also what an empty text gives.
    std::vector<std::vector<std::string>> records(1, std::vector<std::string>(1));
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        std::string& field = records.back().back();
        if (quoted) {
            // Takes both quotes of a pair at once, so the second cannot end the field.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') field += text[++i];
            else if (c == '"') quoted = false;
            else field += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            records.back().emplace_back();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            // A line end that closes the text opens no further record.
            if (i + 1 < text.size()) records.emplace_back(1);
        } else {
            // A \r or \n on its own is kept as text.
            field += c;
        }
    }
    return records;
}

}  // namespace tarnwick::testing
