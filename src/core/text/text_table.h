// SPDX-License-Identifier: MIT
#pragma once
// Tables of text for a terminal: each column as wide as its widest cell, counted in
// characters, columns two blanks apart, each to the left or to the right.
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// The characters of a UTF-8 text, as a terminal gives each a column.
size_t DisplayWidth(std::string_view utf8);
// Names may hold line breaks and tabs; a table cell shows them as blanks.
std::string OnOneLine(std::string utf8);

class TextTable {
public:
    // Where Line cuts the blanks: after a left-aligned last column only (false), or
    // every blank at the end of the line (true).
    explicit TextTable(bool trimLineEnd = false) : trimLineEnd_(trimLineEnd) {}

    void AlignRight(size_t column, bool right = true);
    // At least as wide as `width` characters.
    void Widen(size_t column, size_t width);
    // Wide enough for each of `cells`.
    void Fit(const std::vector<std::string>& cells);
    size_t Width(size_t column) const { return column < widths_.size() ? widths_[column] : 0; }

    // One line of `cells`, ending in a line break. A cell wider than its column is not cut.
    std::string Line(const std::vector<std::string>& cells) const;
    // Fits every row, then all of them, a line each.
    std::string Lines(const std::vector<std::vector<std::string>>& rows);

private:
    void Grow(size_t columns);

    bool trimLineEnd_;
    std::vector<size_t> widths_;
    std::vector<bool> right_;
};

}  // namespace tarnwick
