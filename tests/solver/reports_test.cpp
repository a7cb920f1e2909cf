// SPDX-License-Identifier: MIT
// The reports of five textbook product-mix problems against the figures their books
// publish, written here by hand from the books (the allowable increase and decrease
// of each unit profit and amount available, the prices, the optimum), with the total
// profit at each end of a range worked out by hand from them; and a degenerate plan.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "csv_reader.h"
#include "export/workbook.h"
#include "plan_builder.h"
#include "run_cli.h"

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

constexpr double kNoLimit = 1e30;  // the spreadsheet's infinity

// One row of the Sensitivity report: for a production its final value, reduced cost
// and unit profit; for a material its final value, shadow price and amount
// available; for a bound its final value, dual and bound; then the allowable
// increase and decrease, the total profit at the range's low and high ends, the note.
struct Expected {
    std::string id;
    double finalValue, price, today, increase, decrease, atLow, atHigh;
    std::string note;
};

struct Textbook {
    std::string name;
    std::function<void(Plan&)> build;
    double totalProfit;       // the plan with whole numbers
    double relaxationProfit;  // the same with whole numbers not required
    std::vector<std::pair<std::string, int>> plan;
    std::vector<Expected> productions, materials, bounds;
    bool degenerate;
};

// Unit profits as price less a cost of 0; an unlimited demand as a maximum no plan reaches.
void Product(Plan& plan, const char16_t* id, const char16_t* name, float profit, uint16_t maximum,
             std::initializer_list<std::pair<Text, float>> needs) {
    AddProduction(plan, id, name, 0, profit, 0, maximum, needs);
}

// Hillier & Lieberman, Wyndor Glass: max 3 x1 + 5 x2 (thousands of dollars a week);
// plant 1: x1 <= 4, plant 2: 2 x2 <= 12, plant 3: 3 x1 + 2 x2 <= 18. Optimum x1 = 2,
// x2 = 6, Z = 36; shadow prices 0, 1.5, 1; 0 <= c1 <= 7.5, c2 >= 2; b1 >= 2,
// 6 <= b2 <= 18, 12 <= b3 <= 24.
Textbook Wyndor() {
    return {"Wyndor Glass",
            [](Plan& p) {
                AddMaterial(p, u"M1", u"Plant 1 hours", 4);
                AddMaterial(p, u"M2", u"Plant 2 hours", 12);
                AddMaterial(p, u"M3", u"Plant 3 hours", 18);
                Product(p, u"P1", u"Doors", 3, 1000, {{u"M1", 1}, {u"M3", 3}});
                Product(p, u"P2", u"Windows", 5, 1000, {{u"M2", 2}, {u"M3", 2}});
            },
            36,
            36,
            {{"P1", 2}, {"P2", 6}},
            {{"P1", 2, 0, 3, 4.5, 3, 36 - 3 * 2, 36 + 4.5 * 2, ""},
             {"P2", 6, 0, 5, kNoLimit, 3, 36 - 3 * 6, kNoLimit, ""}},
            {{"M1", 2, 0, 4, kNoLimit, 2, 36, 36, ""},
             {"M2", 12, 1.5, 12, 6, 6, 36 - 1.5 * 6, 36 + 1.5 * 6, ""},
             {"M3", 18, 1, 18, 6, 6, 36 - 6, 36 + 6, ""}},
            {},
            false};
}

// Winston, Dakota Furniture: max 60 desks + 30 tables + 20 chairs; lumber
// 8/6/1 <= 48, finishing 4/2/1.5 <= 20, carpentry 2/1.5/0.5 <= 8, tables <= 5 (here
// the tables' maximum). Optimum 2 desks, 8 chairs, z = 280; finishing and carpentry
// 10 an hour; desks 60 +20/-4, tables 30 +5/-no limit, chairs 20 +2.5/-5; lumber
// +no limit/-24, finishing +4/-4, carpentry +2/-1.33. Winston's (LINDO's) reduced
// cost of tables, 5, is by how much their profit must rise before any are made; here
// it is what one table made would add to the profit, -5.
Textbook Dakota() {
    return {"Dakota Furniture",
            [](Plan& p) {
                AddMaterial(p, u"M1", u"Lumber (board ft)", 48);
                AddMaterial(p, u"M2", u"Finishing hours", 20);
                AddMaterial(p, u"M3", u"Carpentry hours", 8);
                Product(p, u"P1", u"Desks", 60, 1000, {{u"M1", 8}, {u"M2", 4}, {u"M3", 2}});
                Product(p, u"P2", u"Tables", 30, 5, {{u"M1", 6}, {u"M2", 2}, {u"M3", 1.5f}});
                Product(p, u"P3", u"Chairs", 20, 1000, {{u"M1", 1}, {u"M2", 1.5f}, {u"M3", 0.5f}});
            },
            280,
            280,
            {{"P1", 2}, {"P2", 0}, {"P3", 8}},
            {{"P1", 2, 0, 60, 20, 4, 280 - 4 * 2, 280 + 20 * 2, ""},
             {"P2", 0, -5, 30, 5, kNoLimit, 280, 280, ""},
             {"P3", 8, 0, 20, 2.5, 5, 280 - 5 * 8, 280 + 2.5 * 8, ""}},
            {{"M1", 24, 0, 48, kNoLimit, 24, 280, 280, ""},
             {"M2", 20, 10, 20, 4, 4, 280 - 10 * 4, 280 + 10 * 4, ""},
             {"M3", 8, 10, 8, 2, 4.0 / 3, 280 - 10 * 4.0 / 3, 280 + 10 * 2, ""}},
            {},
            false};
}

// Winston, Giapetto's Woodcarving: max 3 soldiers + 2 trains; finishing 2/1 <= 100,
// carpentry 1/1 <= 80, soldiers <= 40. Optimum 20 soldiers, 60 trains, z = 180;
// both hours at 1; soldiers 3 +1/-1, trains 2 +1/-0.5; finishing and carpentry +20/-20.
Textbook Giapetto(uint16_t soldiers) {
    return {"Giapetto",
            [soldiers](Plan& p) {
                AddMaterial(p, u"M1", u"Finishing hours", 100);
                AddMaterial(p, u"M2", u"Carpentry hours", 80);
                Product(p, u"P1", u"Soldiers", 3, soldiers, {{u"M1", 2}, {u"M2", 1}});
                Product(p, u"P2", u"Trains", 2, 1000, {{u"M1", 1}, {u"M2", 1}});
            },
            180,
            180,
            {{"P1", 20}, {"P2", 60}},
            {{"P1", 20, 0, 3, 1, 1, 180 - 20, 180 + 20, ""}, {"P2", 60, 0, 2, 1, 0.5, 180 - 0.5 * 60, 180 + 60, ""}},
            {{"M1", 100, 1, 100, 20, 20, 160, 200, ""}, {"M2", 80, 1, 80, 20, 20, 160, 200, ""}},
            {},
            false};
}

// Giapetto with at most 20 soldiers: the optimum stays, but three limits meet at it.
// The relaxation's basis keeps soldiers basic at their maximum: finishing and
// carpentry keep their prices of 1 on one side only (one more finishing hour adds
// nothing, one more carpentry hour adds 1), and the maximum's dual of 0 holds only
// while it is raised. Another basis, as optimal, prices finishing 0, carpentry 2
// and the maximum 1.
Textbook DegenerateGiapetto() {
    Textbook t = Giapetto(20);
    t.name = "Giapetto, at most 20 soldiers";
    t.materials = {{"M1", 100, 1, 100, 0, 20, 180 - 20, 180, "holds for a decrease only"},
                   {"M2", 80, 1, 80, 20, 0, 180, 180 + 20, "holds for an increase only"}};
    t.bounds = {{"P1", 20, 0, 20, kNoLimit, 0, 180, 180, "holds for an increase only"}};
    t.degenerate = true;
    return t;
}

// Giapetto with at most 15 soldiers, worked by hand: 15 soldiers and 65 trains use all
// 80 carpentry hours (now 2 each, a train's profit) and 95 finishing hours. The
// maximum's dual, 3 - 2 = 1, holds from 0 up to 20 soldiers, where finishing runs out.
Textbook GiapettoAtMost15() {
    Textbook t = Giapetto(15);
    t.name = "Giapetto, at most 15 soldiers";
    t.totalProfit = t.relaxationProfit = 175;
    t.plan = {{"P1", 15}, {"P2", 65}};
    t.productions = {{"P1", 15, 1, 3, kNoLimit, 1, 175 - 15, kNoLimit, ""},
                     {"P2", 65, 0, 2, 1, 2, 175 - 2 * 65, 175 + 65, ""}};
    t.materials = {{"M1", 95, 0, 100, kNoLimit, 5, 175, 175, ""}, {"M2", 80, 2, 80, 5, 65, 175 - 2 * 65, 175 + 2 * 5, ""}};
    t.bounds = {{"P1", 15, 1, 15, 5, 15, 175 - 15, 175 + 5, ""}};
    return t;
}

// Anderson, Sweeney & Williams, Par, Inc.: max 10 standard + 9 deluxe bags; cutting
// and dyeing 7/10 h and 1 h <= 630 h, sewing 1/2 and 5/6 <= 600, finishing 1 and 2/3
// <= 708, inspection and packaging 1/10 and 1/4 <= 135. A plan holds two decimals,
// so the hours are written as minutes (42, 60; 30, 50; 60, 40; 6, 15 a bag; 37,800,
// 36,000, 42,480 and 8,100 available): the plan and the ranges are the book's, each
// amount 60 times the book's, each price a 60th. Optimum 540 standard, 252 deluxe,
// 7,668; dual values 4.375 and 6.9375 an hour; standard 6.3 to 13.5, deluxe 6.67 to
// 14.29; cutting 630 +52.36/-134.4, sewing 600 +no limit/-120, finishing 708
// +192/-128, inspection 135 +no limit/-18.
Textbook Par() {
    const double cut = 4.375 / 60, finish = 6.9375 / 60;
    return {"Par, Inc.",
            [](Plan& p) {
                AddMaterial(p, u"M1", u"Cutting and dyeing (min)", 37800);
                AddMaterial(p, u"M2", u"Sewing (min)", 36000);
                AddMaterial(p, u"M3", u"Finishing (min)", 42480);
                AddMaterial(p, u"M4", u"Inspection and packaging (min)", 8100);
                Product(p, u"P1", u"Standard bag", 10, 2000, {{u"M1", 42}, {u"M2", 30}, {u"M3", 60}, {u"M4", 6}});
                Product(p, u"P2", u"Deluxe bag", 9, 2000, {{u"M1", 60}, {u"M2", 50}, {u"M3", 40}, {u"M4", 15}});
            },
            7668,
            7668,
            {{"P1", 540}, {"P2", 252}},
            {{"P1", 540, 0, 10, 3.5, 3.7, 7668 - 3.7 * 540, 7668 + 3.5 * 540, ""},
             {"P2", 252, 0, 9, 100.0 / 7 - 9, 9 - 20.0 / 3, 7668 - (9 - 20.0 / 3) * 252, 7668 + (100.0 / 7 - 9) * 252,
              ""}},
            {{"M1", 37800, cut, 37800, 576.0 / 11 * 60, 134.4 * 60, 7668 - 4.375 * 134.4, 7668 + 4.375 * 576.0 / 11, ""},
             {"M2", 480 * 60, 0, 36000, kNoLimit, 120 * 60, 7668, 7668, ""},
             {"M3", 42480, finish, 42480, 192 * 60, 128 * 60, 7668 - 6.9375 * 128, 7668 + 6.9375 * 192, ""},
             {"M4", 117 * 60, 0, 8100, kNoLimit, 18 * 60, 7668, 7668, ""}},
            {},
            false};
}

// Taha, Reddy Mikks: max 5 exterior + 4 interior (tons a day, thousands of dollars);
// raw material M1: 6/4 <= 24, M2: 1/2 <= 6, interior - exterior <= 1, interior <= 2.
// Optimum 3 and 1.5, z = 21; dual prices 0.75 and 0.5; 20 <= M1 <= 36, 4 <= M2 <=
// 6.67; 2 <= c1 <= 6, 3.33 <= c2 <= 10. A plan's amounts cannot be negative, so the
// market limit interior - exterior <= 1 is left out: it does not bind (-1.5 at the
// optimum), its price is 0, and none of the ranges above ends at it (M1's ends at
// 20 by the demand of 2 before the market's 17.33, M2's at 6.67 before 8), so the
// figures hold without it. Whole tons: 4 exterior, 20.
Textbook ReddyMikks() {
    return {"Reddy Mikks",
            [](Plan& p) {
                AddMaterial(p, u"M1", u"Raw material M1 (tons)", 24);
                AddMaterial(p, u"M2", u"Raw material M2 (tons)", 6);
                Product(p, u"P1", u"Exterior paint", 5, 1000, {{u"M1", 6}, {u"M2", 1}});
                Product(p, u"P2", u"Interior paint", 4, 2, {{u"M1", 4}, {u"M2", 2}});
            },
            20,
            21,
            {{"P1", 4}, {"P2", 0}},
            {{"P1", 3, 0, 5, 1, 3, 21 - 3 * 3, 21 + 1 * 3, ""},
             {"P2", 1.5, 0, 4, 6, 4 - 10.0 / 3, 21 - (4 - 10.0 / 3) * 1.5, 21 + 6 * 1.5, ""}},
            {{"M1", 24, 0.75, 24, 12, 4, 21 - 0.75 * 4, 21 + 0.75 * 12, ""},
             {"M2", 6, 0.5, 6, 2.0 / 3, 2, 21 - 0.5 * 2, 21 + 0.5 * 2.0 / 3, ""}},
            {},
            false};
}

bool Near(double actual, double expected) { return std::fabs(actual - expected) <= 1e-6 * std::max(1.0, std::fabs(expected)); }

// A report's CSV by section: each row under a section's heading, by its first field.
using Sections = std::map<std::string, std::map<std::string, std::vector<std::string>>>;

Sections ReadSections(const std::string& csv) {
    Sections sections;
    std::string section;
    for (const std::vector<std::string>& record : ReadCsv(csv)) {
        if (record.size() == 1 && (record[0] == "Variable Cells" || record[0] == "Constraints" ||
                                   record[0] == "Bounds" || record[0].rfind("Objective Cell", 0) == 0)) {
            section = record[0];
        } else if (!section.empty() && record.size() > 1 && record[0] != "ID") {
            sections[section][record[0].empty() ? record[1] : record[0]] = record;
        }
    }
    return sections;
}

double Number(const std::vector<std::string>& row, size_t field) { return std::stod(row.at(field)); }

void ExpectRows(const std::map<std::string, std::vector<std::string>>& rows, const std::vector<Expected>& expected,
                size_t first, const std::string& what) {
    EXPECT_EQ(rows.size(), expected.size()) << what;
    for (const Expected& e : expected) {
        SCOPED_TRACE(what + " " + e.id);
        const auto found = rows.find(e.id);
        ASSERT_NE(found, rows.end());
        const std::vector<std::string>& row = found->second;
        ASSERT_EQ(row.size(), first + 8);
        const double values[] = {e.finalValue, e.price, e.today, e.increase, e.decrease, e.atLow, e.atHigh};
        const char* names[] = {"final value", "price", "today", "increase", "decrease", "at low end", "at high end"};
        for (size_t i = 0; i < 7; ++i)
            EXPECT_TRUE(Near(Number(row, first + i), values[i]))
                << names[i] << ": " << row[first + i] << ", the book's " << values[i];
        EXPECT_EQ(row[first + 7], e.note);
    }
}

}  // namespace

TEST(Reports, TextbookProblemsGiveTheirPublishedFigures) {
    for (const Textbook& book : {Wyndor(), Dakota(), Giapetto(40), DegenerateGiapetto(), GiapettoAtMost15(), Par(), ReddyMikks()}) {
        SCOPED_TRACE(book.name);
        TempFolder folder;
        Plan plan;
        book.build(plan);
        ASSERT_TRUE(WritePlanFile(plan, folder.FileText("book.tkw")));

        const Result sensitivity = RunCli(folder, {"report", "book.tkw", "--sensitivity", "--csv"});
        ASSERT_EQ(sensitivity.status, 0) << sensitivity.err;
        Sections s = ReadSections(sensitivity.out);
        ExpectRows(s["Variable Cells"], book.productions, 2, "production");
        ExpectRows(s["Constraints"], book.materials, 2, "material");
        ExpectRows(s["Bounds"], book.bounds, 3, "bound");
        const bool degenerateLine = sensitivity.out.find("The relaxation is degenerate") != std::string::npos;
        EXPECT_EQ(degenerateLine, book.degenerate);

        const Result answer = RunCli(folder, {"report", "book.tkw", "--answer", "--csv"});
        ASSERT_EQ(answer.status, 0) << answer.err;
        Sections a = ReadSections(answer.out);
        EXPECT_TRUE(Near(Number(a["Objective Cell (Max)"]["Total profit"], 3), book.totalProfit));
        // Both profits where the plan with whole numbers differs from the relaxation's.
        const auto& objective = a["Objective Cell (Max)"];
        if (book.totalProfit != book.relaxationProfit) {
            ASSERT_EQ(objective.count("Total profit of the relaxation"), 1u) << answer.out;
            EXPECT_TRUE(Near(Number(objective.at("Total profit of the relaxation"), 3), book.relaxationProfit));
        } else {
            EXPECT_EQ(objective.size(), 1u) << answer.out;
        }
        for (const auto& [id, number] : book.plan) {
            SCOPED_TRACE(id);
            const std::vector<std::string>& row = a["Variable Cells"][id];
            ASSERT_GE(row.size(), 5u);
            EXPECT_EQ(row[2], "0");  // the workbook's decision cells start at 0
            EXPECT_EQ(row[3], std::to_string(number));
            EXPECT_EQ(row[4], "Integer");
        }
    }
}

// Reddy Mikks makes 4 tons of exterior paint alone with whole tons, against the
// relaxation's 3 and 1.5: the Answer report says so, and the Limits report holds each
// production against the other's whole number.
TEST(Reports, AnswerAndLimitsOfAPlanThatDiffersFromItsRelaxation) {
    TempFolder folder;
    Plan plan;
    ReddyMikks().build(plan);
    ASSERT_TRUE(WritePlanFile(plan, folder.FileText("paint.tkw")));
    const Result answer = RunCli(folder, {"report", "paint.tkw", "--answer"});
    ASSERT_EQ(answer.status, 0) << answer.err;
    EXPECT_NE(answer.out.find("    Total profit of the relaxation                        21.00\n"), std::string::npos)
        << answer.out;
    EXPECT_NE(answer.out.find("P2  Interior paint               0            0  Integer               1.5\n"),
              std::string::npos)
        << answer.out;
    EXPECT_NE(answer.out.find("The plan with whole numbers differs from the relaxation's: its total profit is 20.00, "
                              "the relaxation's 21.00; the Sensitivity report belongs to the relaxation.\n"),
              std::string::npos)
        << answer.out;
    // 6 of M1 and 1 of M2 a ton of exterior paint: 4 of it use all 24 of M1.
    EXPECT_NE(answer.out.find("M1  Raw material M1 (tons)  24.00      24.00  Binding       0.00\n"), std::string::npos)
        << answer.out;

    const Result limits = RunCli(folder, {"report", "paint.tkw", "--limits", "--csv"});
    ASSERT_EQ(limits.status, 0);
    Sections l = ReadSections(limits.out);
    const std::vector<std::string> exterior{"P1", "Exterior paint", "4", "0", "0", "4", "20"};
    const std::vector<std::string> interior{"P2", "Interior paint", "0", "0", "20", "0", "20"};
    EXPECT_EQ(l["Variable Cells"]["P1"], exterior);
    EXPECT_EQ(l["Variable Cells"]["P2"], interior);
}

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// LibreOffice's CSV against ours, cell by cell: numbers as numbers (it writes 1E+30
// as 1E+030 and keeps fifteen digits), texts as they are; it pads each row to the
// sheet's width with empty fields.
void ExpectSameCells(const std::string& theirs, const std::string& ours) {
    std::string crlf;
    for (const char c : theirs) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const auto a = ReadCsv(crlf), b = ReadCsv(ours);
    ASSERT_EQ(a.size(), b.size()) << theirs;
    for (size_t r = 0; r < a.size(); ++r)
        for (size_t c = 0; c < std::max(a[r].size(), b[r].size()); ++c) {
            const std::string x = c < a[r].size() ? a[r][c] : "", y = c < b[r].size() ? b[r][c] : "";
            char* xEnd = nullptr;
            char* yEnd = nullptr;
            const double xn = std::strtod(x.c_str(), &xEnd), yn = std::strtod(y.c_str(), &yEnd);
            if (!x.empty() && !y.empty() && *xEnd == 0 && *yEnd == 0)
                EXPECT_TRUE(std::fabs(xn - yn) <= 1e-12 * std::max(1.0, std::fabs(yn))) << "row " << r << ": " << x << " " << y;
            else
                EXPECT_EQ(x, y) << "row " << r << ", field " << c;
        }
}

}  // namespace

// `report --workbook` writes "NAME reports.xml" beside the plan, no more readable than
// the plan file, and leaves the plan's own workbook as it was; LibreOffice reads it
// back with a sheet per report, each cell as the report's CSV has it.
TEST(ReportsWorkbook, ReadsBackInLibreOffice) {
    const std::string soffice = "/usr/bin/soffice";
    ASSERT_TRUE(std::filesystem::exists(soffice))
        << "LibreOffice is missing: install the Debian package libreoffice-calc-nogui (scripts/install-deps.sh)";
    TempFolder folder;
    Plan plan;
    Wyndor().build(plan);
    plan.materials.head->name = u"Plant \"1\" <north>, & hours";
    ASSERT_TRUE(WritePlanFile(plan, folder.FileText("glass.tkw")));
    ASSERT_TRUE(WriteWorkbook(plan, folder.FileText("glass.xml")));
    std::filesystem::permissions(folder.File("glass.tkw"), std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::owner_write);
    const std::string planWorkbook = ReadBytes(folder.File("glass.xml"));

    const Result written = RunCli(folder, {"report", "glass.tkw", "--workbook"});
    ASSERT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(written.out, "");
    const std::string reports = folder.File("glass reports.xml");
    ASSERT_TRUE(std::filesystem::exists(reports));
    EXPECT_EQ(std::filesystem::status(reports).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(ReadBytes(folder.File("glass.xml")), planWorkbook);

    const std::string command = soffice + " -env:UserInstallation=file://" + folder.File("profile") +
                                " --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,"
                                "false,false,false,-1' --outdir " +
                                folder.File("read") + " '" + reports + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<std::pair<std::string, std::string>> sheets{
        {"Answer Report", "--answer"}, {"Sensitivity Report", "--sensitivity"}, {"Limits Report", "--limits"}};
    for (const auto& [sheet, option] : sheets) {
        SCOPED_TRACE(sheet);
        const std::string read = folder.File("read/glass reports-" + sheet + ".csv");
        ASSERT_TRUE(std::filesystem::exists(read)) << "LibreOffice read no sheet named " << sheet;
        const Result csv = RunCli(folder, {"report", "glass.tkw", option, "--csv"});
        ASSERT_EQ(csv.status, 0);
        // The solve's time differs from run to run.
        const std::string ours = csv.out.substr(0, csv.out.find("Solution time")) +
                                 csv.out.substr(csv.out.find("\r\n", csv.out.find("Solution time")) + 2);
        std::string theirs = ReadBytes(read);
        const size_t time = theirs.find("Solution time");
        if (time != std::string::npos) theirs.erase(time, theirs.find('\n', time) + 1 - time);
        ExpectSameCells(theirs, option == "--answer" ? ours : csv.out);
    }
    EXPECT_TRUE(Contains(ReadBytes(folder.File("read/glass reports-Sensitivity Report.csv")),
                         "\"Plant \"\"1\"\" <north>, & hours\""));
}

TEST(ReportCli, RefusesWhatItCannotDo) {
    TempFolder folder;
    Plan plan;
    Dakota().build(plan);
    ASSERT_TRUE(WritePlanFile(plan, folder.FileText("dakota.tkw")));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"report", "dakota.tkw"},
          {"report", "dakota.tkw", "--answer", "--json", "--csv"},
          {"report", "dakota.tkw", "--answer", "--limits", "--csv"},
          {"report", "dakota.tkw", "--answer", "--time-limit", "soon"},
          {"report", "--answer"}}) {
        const Result r = RunCli(folder, args);
        EXPECT_EQ(r.status, 2) << args.back();
        EXPECT_EQ(r.out, "");
    }
    // Several reports in text come one after another.
    const Result two = RunCli(folder, {"report", "dakota.tkw", "--limits", "--answer"});
    EXPECT_EQ(two.status, 0);
    EXPECT_LT(two.out.find("Tarnwick Limits Report"), two.out.find("Tarnwick Answer Report"));

    // A link at the reports workbook's name is never written through to the plan or
    // to the plan's own workbook.
    ASSERT_TRUE(WriteWorkbook(plan, folder.FileText("dakota.xml")));
    for (const char* kept : {"dakota.tkw", "dakota.xml"}) {
        SCOPED_TRACE(kept);
        const std::string bytes = ReadBytes(folder.File(kept));
        std::filesystem::remove(folder.File("dakota reports.xml"));
        std::filesystem::create_symlink(kept, folder.File("dakota reports.xml"));
        const Result linked = RunCli(folder, {"report", "dakota.tkw", "--answer", "--workbook"});
        EXPECT_EQ(linked.status, 1);
        EXPECT_EQ(linked.err, "Writing dakota reports.xml failed: it is the plan file or its workbook.\n");
        EXPECT_EQ(ReadBytes(folder.File(kept)), bytes);
    }

    // Without a plan there is nothing to report: what solve says, with its status.
    plan.productions.head->minimum = 100;
    ASSERT_TRUE(WritePlanFile(plan, folder.FileText("short.tkw")));
    const Result none = RunCli(folder, {"report", "short.tkw", "--sensitivity", "--workbook"});
    EXPECT_EQ(none.status, 3);
    EXPECT_TRUE(Contains(none.out, "No plan is possible:\n")) << none.out;
    EXPECT_TRUE(Contains(none.err, "No reports workbook: the solve found no plan.")) << none.err;
    EXPECT_FALSE(std::filesystem::exists(folder.File("short reports.xml")));
}

// What the reports need travels in the solve's JSON after every earlier key, and each
// report has a JSON form of its own.
TEST(ReportCli, JsonOfTheSolveAndOfTheReports) {
    TempFolder folder;
    Plan plan;
    GiapettoAtMost15().build(plan);
    ASSERT_TRUE(WritePlanFile(plan, folder.FileText("toys.tkw")));
    const Result solve = RunCli(folder, {"solve", "toys.tkw", "--json"});
    ASSERT_EQ(solve.status, 0);
    for (const char* part :
         {"\n  ],\n  \"relaxationProfit\": 175,\n  \"degenerate\": false,\n  \"relaxation\": {\"productions\": [\n",
          "{\"id\": \"P1\", \"relaxedNumber\": 15, \"profitRangeTotalProfit\": [160, null], \"activeBound\": {\"kind\": "
          "\"maximum\", \"value\": 15, \"dual\": 1, \"range\": [0, 20], \"rangeTotalProfit\": [160, 180]}}",
          "{\"id\": \"P2\", \"relaxedNumber\": 65, \"profitRangeTotalProfit\": [45, 240], \"activeBound\": null}",
          "{\"id\": \"M2\", \"relaxedUse\": 80, \"availableRangeTotalProfit\": [45, 185]}",
          "\"limits\": [\n    {\"id\": \"P1\", \"lowest\": 0, \"highest\": 15, \"totalProfitAtLowest\": 130, "
          "\"totalProfitAtHighest\": 175},"})
        EXPECT_TRUE(Contains(solve.out, part)) << part << "\n" << solve.out;

    const Result sensitivity = RunCli(folder, {"report", "toys.tkw", "--sensitivity", "--json"});
    ASSERT_EQ(sensitivity.status, 0);
    for (const char* part :
         {"{\"report\": \"sensitivity\", \"plan\": \"toys\", \"status\": \"optimal\", \"ranged\": true, "
          "\"relaxationProfit\": 175, \"totalProfit\": 175, \"degenerate\": false, \"productions\": [",
          "{\"id\": \"P1\", \"name\": \"Soldiers\", \"finalValue\": 15, \"reducedCost\": 1, \"objectiveCoefficient\": 3, "
          "\"allowableIncrease\": null, \"allowableDecrease\": 1, \"totalProfitAtLowEnd\": 160, "
          "\"totalProfitAtHighEnd\": null, \"holds\": \"bothWays\"}",
          "\"bounds\": [\n    {\"id\": \"P1\", \"name\": \"Soldiers\", \"bound\": \"maximum\", \"finalValue\": 15, "
          "\"dual\": 1, \"value\": 15, \"allowableIncrease\": 5, \"allowableDecrease\": 15, \"totalProfitAtLowEnd\": "
          "160, \"totalProfitAtHighEnd\": 180, \"holds\": \"bothWays\"}\n  ]}\n"})
        EXPECT_TRUE(Contains(sensitivity.out, part)) << part << "\n" << sensitivity.out;
}
