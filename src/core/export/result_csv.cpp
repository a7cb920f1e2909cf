// SPDX-License-Identifier: MIT
#include "export/result_csv.h"

#include "text/number.h"

namespace tarnwick {
namespace {

// Writes a solve's result as CSV rows of one fixed width. The constructor puts the header first;
// each row method then starts from kColumns empty fields, fills those of its kind by position and
// appends the row through PutCsvRow, where Field quotes and marks the texts. The positions must
// follow the header's order: a column inserted there shifts the indexes after it and changes this
// count.
constexpr size_t kColumns = 19;

// A number as CsvNumber and std::to_string write it: -?digits[.digits][e[+-]digits].
bool IsNumber(std::string_view field) {
    // -1.5e3 is a number; -5+A1 is not, as the scan stops at the plus before the end; +5 is not
    // either, so Field marks it.
    size_t i = field.starts_with('-') ? 1 : 0;
    const auto digits = [&] {
        const size_t from = i;
        while (i < field.size() && field[i] >= '0' && field[i] <= '9') ++i;
        return i > from;
    };
    if (!digits()) return false;
    if (i < field.size() && field[i] == '.') {
        ++i;
        if (!digits()) return false;
    }
    if (i < field.size() && (field[i] == 'e' || field[i] == 'E')) {
        ++i;
        if (i < field.size() && (field[i] == '+' || field[i] == '-')) ++i;
        if (!digits()) return false;
    }
    return i == field.size();
}

std::string Field(std::string_view field) {
    // A spreadsheet takes a cell that starts so for a formula and runs it when the file
    // is opened: a name like =HYPERLINK(...) gets an apostrophe before it, which makes
    // it text. A number stays a number.
    std::string text;
    // The mark goes in before quoting is decided, so it ends up inside the quotes: -a,b becomes
    // "'-a,b".
    if (!field.empty() && std::string_view("=+-@\t\r").find(field.front()) != std::string_view::npos &&
        !IsNumber(field))
        text = '\'';
    text += field;
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    // A quote inside is doubled: 5" pipe is written as "5"" pipe".
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace

void PutCsvRow(std::string& out, const std::vector<std::string>& fields) {
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) out += ',';
        out += Field(fields[i]);
    }
    // An empty list of fields gives a bare line end, which is how a blank report row comes out.
    out += "\r\n";
}

std::string CsvNumber(double value) { return std::isfinite(value) ? FormatShortest(value) : std::string(); }

ResultCsvWriter::ResultCsvWriter() {
    PutCsvRow(out_, {"Kind", "ID", "Name", "Status", "Total profit", "Number to make", "Minimum", "Maximum",
                  "Unit profit", "Reduced cost", "Unit profit from", "Unit profit to", "Used", "Available", "Slack",
                  "Binding", "Shadow price", "Available from", "Available to"});
}

void ResultCsvWriter::PlanRow(std::string_view planName, std::string_view status, double totalProfit) {
    std::vector<std::string> row(kColumns);
    row[0] = "plan";
    row[2] = planName;
    row[3] = status;
    row[4] = CsvNumber(totalProfit);
    PutCsvRow(out_, row);
}

void ResultCsvWriter::ProductionRow(const CsvProductionRow& p) {
    std::vector<std::string> row(kColumns);
    row[0] = "production";
    row[1] = p.id;
    row[2] = p.name;
    // Without a plan the field stays empty, where a 0 would read as a decision to make none.
    if (p.numberToMake) row[5] = std::to_string(*p.numberToMake);
    row[6] = std::to_string(p.minimum);
    row[7] = std::to_string(p.maximum);
    row[8] = CsvNumber(p.unitProfit);
    row[9] = CsvNumber(p.reducedCost);
    row[10] = CsvNumber(p.profitFrom);
    row[11] = CsvNumber(p.profitTo);
    PutCsvRow(out_, row);
}

void ResultCsvWriter::MaterialRow(const CsvMaterialRow& m) {
    std::vector<std::string> row(kColumns);
    row[0] = "material";
    row[1] = m.id;
    row[2] = m.name;
    row[12] = CsvNumber(m.used);
    row[13] = CsvNumber(m.available);
    row[14] = CsvNumber(m.slack);
    // Three outcomes: yes, no, and an empty field when there is no plan to judge by.
    if (m.binding) row[15] = *m.binding ? "yes" : "no";
    row[16] = CsvNumber(m.shadowPrice);
    row[17] = CsvNumber(m.availableFrom);
    row[18] = CsvNumber(m.availableTo);
    PutCsvRow(out_, row);
}

}  // namespace tarnwick
