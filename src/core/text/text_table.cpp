// SPDX-License-Identifier: MIT
#include "text/text_table.h"

#include <algorithm>

namespace tarnwick {

// Lays out rows of UTF-8 cells as padded lines, with widths counted in characters rather than
// bytes. Lines first runs every row through Fit, which can only raise the column widths, and then
// formats each with Line. Line itself measures nothing into the table, so a column not yet widened
// gets no padding.
size_t DisplayWidth(std::string_view utf8) {
    // Continuation bytes have the form 10xxxxxx and are skipped, so C3 A9 counts as one.
    return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string OnOneLine(std::string utf8) {
    std::replace_if(utf8.begin(), utf8.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
    return utf8;
}

void TextTable::Grow(size_t columns) {
    if (widths_.size() >= columns) return;
    widths_.resize(columns, 0);
    right_.resize(columns, false);
}

void TextTable::AlignRight(size_t column, bool right) {
    Grow(column + 1);
    right_[column] = right;
}

void TextTable::Widen(size_t column, size_t width) {
    Grow(column + 1);
    widths_[column] = std::max(widths_[column], width);
}

void TextTable::Fit(const std::vector<std::string>& cells) {
    for (size_t c = 0; c < cells.size(); ++c) Widen(c, DisplayWidth(cells[c]));
}

std::string TextTable::Line(const std::vector<std::string>& cells) const {
    std::string line;
    for (size_t c = 0; c < cells.size(); ++c) {
        const size_t width = DisplayWidth(cells[c]);
        // The subtraction is unsigned: without the test, a cell wider than its column would wrap
        // to a huge pad.
        const std::string pad(Width(c) > width ? Width(c) - width : 0, ' ');
        if (c) line += "  ";
        const bool right = c < right_.size() && right_[c];
        const bool last = c + 1 == cells.size();
        line += right ? pad + cells[c] : cells[c] + (last && !trimLineEnd_ ? std::string() : pad);
    }
    if (trimLineEnd_)
        while (!line.empty() && line.back() == ' ') line.pop_back();
    return line + "\n";
}

std::string TextTable::Lines(const std::vector<std::vector<std::string>>& rows) {
    for (const auto& row : rows) Fit(row);
    std::string out;
    for (const auto& row : rows) out += Line(row);
    return out;
}

}  // namespace tarnwick
