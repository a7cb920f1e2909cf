// SPDX-License-Identifier: MIT
// CSV fields as a spreadsheet reads them: quoted where they must be, and no text that
// it would run as a formula.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/result_csv.h"

namespace tarnwick {
namespace {

TEST(ResultCsv, TextsThatASpreadsheetWouldRunAreWrittenAsText) {
    struct Case {
        std::string field;
        std::string written;
    };
    // A field that starts with =, +, -, @, tab or CR gets an apostrophe, unless it is a plain
    // negative number: -12.5 stays as it is, -2+3 and -inf do not. Quoting comes after that, so in
    // the first row the apostrophe stands inside the quotes and the inner quotes are doubled.
    const std::vector<Case> cases = {
        {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {"+1+1", "'+1+1"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1:A9)", "'@SUM(A1:A9)"},
        {"\tTab", "'\tTab"},
        {"\rCR", "\"'\rCR\""},
        {"-", "'-"},
        {"-inf", "'-inf"},
        {"-1e+30", "-1e+30"},
        {"-12.5", "-12.5"},
        {"-7", "-7"},
        {"1e-05", "1e-05"},
        {"Chair", "Chair"},
        {"a=b", "a=b"},
        {"", ""},
        {"G,1", "\"G,1\""},
    };
    for (const Case& c : cases) {
        std::string out;
        PutCsvRow(out, {c.field});
        EXPECT_EQ(out, c.written + "\r\n") << c.field;
    }
}

TEST(ResultCsv, NamesInTheResultTableAreWrittenAsText) {
    ResultCsvWriter csv;
    CsvProductionRow production;
    production.id = "-P1";
    production.name = "=cmd|' /C calc'!A0";
    production.unitProfit = -2.5;
    csv.ProductionRow(production);
    // The leading CR LF ties the match to the start of a row. The profit of -2.5 is a number and
    // takes no apostrophe.
    EXPECT_NE(csv.Csv().find("\r\nproduction,'-P1,'=cmd|' /C calc'!A0,,,,0,0,-2.5,"), std::string::npos)
        << csv.Csv();
}

}  // namespace
}  // namespace tarnwick
