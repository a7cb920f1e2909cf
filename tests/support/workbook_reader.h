// SPDX-License-Identifier: MIT
#pragma once
// What a spreadsheet reads from a workbook, through a conforming XML parser (expat),
// and the rules every written workbook must keep; shared by the core tests and the
// fuzz targets, so it uses no test framework.
#include <charconv>
#include <cmath>
#include <expat.h>
#include <set>
#include <string>
#include <vector>

#include "model/plan.h"
#include "text/text.h"

namespace tarnwick::testing {

struct Cell {
    std::string type;
    Text data;
    std::string formula;
    std::vector<std::string> marks;
};

// What a spreadsheet reads from the workbook, through a conforming XML parser.
struct Workbook {
    bool wellFormed = false;
    std::string error;
    std::vector<std::pair<std::string, std::string>> names;  // in file order
    std::vector<std::vector<Cell>> rows;
    std::string author, lastAuthor;
    std::string columnCount, rowCount;

    std::string Name(const std::string& name) const {
        for (const auto& [n, value] : names)
            if (n == name) return value;
        return "(none)";
    }
};

class WorkbookReader {
public:
    static Workbook Read(const std::string& bytes) {
        WorkbookReader reader;
        XML_Parser parser = XML_ParserCreateNS(nullptr, '|');
        XML_SetUserData(parser, &reader);
        XML_SetElementHandler(parser, Start, End);
        XML_SetCharacterDataHandler(parser, Characters);
        reader.book_.wellFormed =
            XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), XML_TRUE) == XML_STATUS_OK;
        if (!reader.book_.wellFormed) reader.book_.error = XML_ErrorString(XML_GetErrorCode(parser));
        XML_ParserFree(parser);
        return reader.book_;
    }

private:
    static std::string Local(const XML_Char* name) {
        const std::string s = name;
        const auto bar = s.rfind('|');
        return bar == std::string::npos ? s : s.substr(bar + 1);
    }
    static std::string Attribute(const XML_Char** atts, const std::string& local) {
        for (; *atts; atts += 2)
            if (Local(atts[0]) == local) return atts[1];
        return {};
    }
    static void XMLCALL Start(void* self, const XML_Char* name, const XML_Char** atts) {
        auto& r = *static_cast<WorkbookReader*>(self);
        const std::string element = Local(name);
        r.text_.clear();
        if (element == "NamedRange") {
            r.book_.names.emplace_back(Attribute(atts, "Name"), Attribute(atts, "RefersTo"));
        } else if (element == "Row") {
            r.book_.rows.emplace_back();
        } else if (element == "Cell") {
            r.book_.rows.back().push_back(Cell{{}, {}, Attribute(atts, "Formula"), {}});
        } else if (element == "Data") {
            r.book_.rows.back().back().type = Attribute(atts, "Type");
        } else if (element == "NamedCell") {
            r.book_.rows.back().back().marks.push_back(Attribute(atts, "Name"));
        } else if (element == "Table") {
            r.book_.columnCount = Attribute(atts, "ExpandedColumnCount");
            r.book_.rowCount = Attribute(atts, "ExpandedRowCount");
        }
    }
    static void XMLCALL End(void* self, const XML_Char* name) {
        auto& r = *static_cast<WorkbookReader*>(self);
        const std::string element = Local(name);
        if (element == "Data") r.book_.rows.back().back().data = FromUtf8(r.text_);
        if (element == "Author") r.book_.author = r.text_;
        if (element == "LastAuthor") r.book_.lastAuthor = r.text_;
    }
    static void XMLCALL Characters(void* self, const XML_Char* s, int len) {
        static_cast<WorkbookReader*>(self)->text_.append(s, static_cast<size_t>(len));
    }

    Workbook book_;
    std::string text_;
};

// The text a workbook's String cell shows for a name: what XML 1.0 cannot carry
// (C0 controls but tab, line feed and carriage return; U+FFFE, U+FFFF; unpaired
// surrogates) is U+FFFD.
inline Text ShownName(TextView name) {
    Text shown;
    for (size_t i = 0; i < name.size(); ++i) {
        const char16_t c = name[i];
        const bool high = c >= 0xD800 && c <= 0xDBFF, low = c >= 0xDC00 && c <= 0xDFFF;
        if (high && i + 1 < name.size() && name[i + 1] >= 0xDC00 && name[i + 1] <= 0xDFFF) {
            shown += name.substr(i++, 2);
        } else if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF || high || low) {
            shown += char16_t(0xFFFD);
        } else {
            shown += c;
        }
    }
    return shown;
}

// A Number cell's text as a spreadsheet must read it: a finite decimal number.
inline bool IsSpreadsheetNumber(const Text& data) {
    const std::string text = ToUtf8(data);
    double value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return !text.empty() && result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

// "" when the workbook keeps the rules a spreadsheet relies on for `plan`: it is
// well-formed; the table's counts hold its rows and cells; each name is defined once
// and every mark names a defined one; every Number cell holds a finite number; and
// the production and resource names stand in their cells as the plan holds them.
inline std::string WorkbookFault(const Workbook& book, const Plan& plan) {
    if (!book.wellFormed) return "not well-formed: " + book.error;
    std::set<std::string> defined;
    for (const auto& named : book.names)
        if (!defined.insert(named.first).second) return "the name " + named.first + " is defined twice";
    if (book.rowCount != std::to_string(book.rows.size())) return "ExpandedRowCount differs from the rows";
    size_t columns = 0;
    std::from_chars(book.columnCount.data(), book.columnCount.data() + book.columnCount.size(), columns);
    for (const auto& row : book.rows) {
        if (row.size() > columns) return "a row has more cells than ExpandedColumnCount";
        for (const Cell& cell : row) {
            for (const std::string& mark : cell.marks)
                if (!defined.count(mark)) return "the mark " + mark + " is not defined";
            if (cell.type == "Number" && !IsSpreadsheetNumber(cell.data))
                return "a Number cell holds " + ToUtf8(cell.data);
        }
    }
    if (book.rows.size() < 6) return "fewer than six rows";
    size_t column = 1;
    for (const Production* p = plan.productions.head; p; p = p->next, ++column)
        if (column >= book.rows[0].size() || book.rows[0][column].data != ShownName(p->name))
            return "production name " + ToUtf8(p->name) + " is not in its cell";
    size_t row = 6;
    for (const Material* m = plan.materials.head; m; m = m->next, ++row)
        if (row >= book.rows.size() || book.rows[row].empty() || book.rows[row][0].data != ShownName(m->name))
            return "resource name " + ToUtf8(m->name) + " is not in its cell";
    return "";
}

}  // namespace tarnwick::testing
