// SPDX-License-Identifier: MIT
#include "export/solver_reports.h"

#include <algorithm>
#include <charconv>

#include "export/json_text.h"
#include "export/result_csv.h"
#include "export/workbook.h"
#include "text/number.h"

namespace tarnwick {

namespace {

// The spreadsheet's infinity, which its Solver prints for an unbounded side.
constexpr double kSpreadsheetInfinity = 1e30;

bool Nothing(double amount, double today) { return std::fabs(amount) <= 1e-9 * std::max(1.0, std::fabs(today)); }

// One cell of a report's grid, which the text, the CSV and the workbook all show.
struct Cell {
    enum class Kind { Empty, Text, Money, Number, Count };
    Kind kind = Kind::Empty;
    std::string text;  // UTF-8
    double number = 0;
};

Cell TextCell(std::string text) { return {Cell::Kind::Text, std::move(text), 0}; }
Cell TextCell(TextView text) { return {Cell::Kind::Text, ToUtf8(text), 0}; }
Cell Money(double value) { return {Cell::Kind::Money, {}, value}; }     // a plan's two-decimal figure
Cell Number(double value) { return {Cell::Kind::Number, {}, value}; }   // a relaxation's figure
Cell Count(long long value) { return {Cell::Kind::Count, {}, static_cast<double>(value)}; }
Cell Blank() { return {}; }

struct Row {
    enum class Kind { Title, Line, Section, Heading, Body, Blank };
    Kind kind = Kind::Blank;
    std::vector<Cell> cells;
};

struct Grid {
    std::vector<Row> rows;
    void Add(Row::Kind kind, std::vector<Cell> cells = {}) { rows.push_back({kind, std::move(cells)}); }
    void Line(std::string text) { Add(Row::Kind::Line, {TextCell(std::move(text))}); }
    void Section(std::string text) { Add(Row::Kind::Section, {TextCell(std::move(text))}); }
    void Heading(const std::vector<std::string>& titles) {
        std::vector<Cell> cells;
        for (const std::string& title : titles) cells.push_back(TextCell(title));
        Add(Row::Kind::Heading, std::move(cells));
    }
};

std::string Fixed(double value) { return FormatFixed2(value, 0); }

// A relaxation's figure on screen: six significant digits, at least two decimals
// where a plan's figure has them, without trailing zeros.
std::string Significant(double value) {
    const double magnitude = std::fabs(value);
    int digits = magnitude < 1 ? 1 : static_cast<int>(std::floor(std::log10(magnitude))) + 1;
    const int decimals = std::clamp(6 - digits, 2, 6);
    char buffer[400];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string text(buffer, written.ptr);
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text == "-0" ? "0" : text;
}

std::string ScreenText(const Cell& cell) {
    switch (cell.kind) {
    case Cell::Kind::Empty: return {};
    case Cell::Kind::Text: return cell.text;
    case Cell::Kind::Count: return std::to_string(static_cast<long long>(cell.number));
    case Cell::Kind::Money:
    case Cell::Kind::Number:
        if (std::isinf(cell.number)) return "no limit";
        return cell.kind == Cell::Kind::Money ? Fixed(cell.number) : Significant(cell.number);
    }
    return {};
}

// A number as a spreadsheet holds it: infinite sides as its 1E+30.
std::string SpreadsheetNumber(double value) {
    if (std::isinf(value)) return value > 0 ? "1E+30" : "-1E+30";
    if (std::fabs(value) >= kSpreadsheetInfinity) return value > 0 ? "1E+30" : "-1E+30";
    return CsvNumber(value == 0 ? 0.0 : value);
}

std::string SpreadsheetText(const Cell& cell) {
    switch (cell.kind) {
    case Cell::Kind::Empty: return {};
    case Cell::Kind::Text: return cell.text;
    case Cell::Kind::Count: return std::to_string(static_cast<long long>(cell.number));
    case Cell::Kind::Money:
    case Cell::Kind::Number: return SpreadsheetNumber(cell.number);
    }
    return {};
}

std::string HoldsText(PriceHolds holds) {
    switch (holds) {
    case PriceHolds::BothWays: return {};
    case PriceHolds::DecreaseOnly: return "holds for a decrease only";
    case PriceHolds::IncreaseOnly: return "holds for an increase only";
    case PriceHolds::TodayOnly: return "holds at today's value only";
    }
    return {};
}

const char* HoldsName(PriceHolds holds) {
    switch (holds) {
    case PriceHolds::BothWays: return "bothWays";
    case PriceHolds::DecreaseOnly: return "decreaseOnly";
    case PriceHolds::IncreaseOnly: return "increaseOnly";
    case PriceHolds::TodayOnly: return "todayOnly";
    }
    return "";
}

// Twelve significant digits: a difference of two figures keeps their last bits' noise.
double Tidy(double value) {
    if (!std::isfinite(value)) return value;
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 12);
    double tidy = value;
    std::from_chars(text, written.ptr, tidy);
    return tidy;
}

double Increase(const ReportRange& range, double today) { return Tidy(range.high - today); }
double Decrease(const ReportRange& range, double today) { return Tidy(today - range.low); }

// The columns every ranged row ends with: the range as the spreadsheet gives it, the
// total profit at each end, and where a range ends at today's value, on which side
// the price holds.
void PutRangeCells(std::vector<Cell>& cells, const ReportRange& range, double today, const ReportRange& totals) {
    cells.push_back(Number(Increase(range, today)));
    cells.push_back(Number(Decrease(range, today)));
    cells.push_back(Number(totals.low));
    cells.push_back(Number(totals.high));
    cells.push_back(TextCell(HoldsText(HoldsFor(range, today))));
}

std::string ResultLine(const SolverReports& r) {
    if (r.optimal) return "Result: Optimal plan: no plan earns more, and every minimum, maximum and material is kept.";
    return "Result: Stopped before the optimum was proved: the best plan found, which keeps every minimum, maximum "
           "and material; no plan earns more than " +
           Fixed(r.bound) + ".";
}

std::string WholeNumbersLine(const SolverReports& r) {
    return "The plan with whole numbers differs from the relaxation's: its total profit is " + Fixed(r.totalProfit) +
           ", the relaxation's " + Fixed(r.relaxationProfit) +
           "; the Sensitivity report belongs to the relaxation.";
}

std::optional<double> OriginalProfit(const SolverReports& r) {
    double profit = 0;
    for (const ReportProduction& p : r.productions) {
        if (!p.original) return std::nullopt;
        profit += p.unitProfit * *p.original;
    }
    return std::round(profit * 100) / 100;
}

Grid AnswerGrid(const SolverReports& r) {
    Grid g;
    const bool differs = PlanDiffersFromRelaxation(r);
    g.Add(Row::Kind::Title, {TextCell(std::string("Tarnwick Answer Report"))});
    g.Line("Plan: " + ToUtf8(r.planName));
    g.Line(ResultLine(r));
    g.Line("Solver engine: COIN-OR CBC, branch and bound with whole numbers to make");
    g.Line("Solution time: " + Fixed(r.seconds) + " seconds; branch-and-bound nodes: " + std::to_string(r.nodes));
    g.Add(Row::Kind::Blank);
    g.Section("Objective Cell (Max)");
    g.Heading({"ID", "Name", "Original Value", "Final Value"});
    const std::optional<double> original = OriginalProfit(r);
    g.Add(Row::Kind::Body, {Blank(), TextCell(std::string("Total profit")), original ? Money(*original) : Blank(),
                            Money(r.totalProfit)});
    if (differs && r.hasSensitivity)
        g.Add(Row::Kind::Body, {Blank(), TextCell(std::string("Total profit of the relaxation")), Blank(),
                                Money(r.relaxationProfit)});
    g.Add(Row::Kind::Blank);
    g.Section("Variable Cells");
    std::vector<std::string> heading{"ID", "Name", "Original Value", "Final Value", "Integer"};
    if (differs && r.hasSensitivity) heading.push_back("Relaxation Value");
    g.Heading(heading);
    for (const ReportProduction& p : r.productions) {
        std::vector<Cell> cells{TextCell(p.id), TextCell(p.name), p.original ? Count(*p.original) : Blank(),
                                Count(p.numberToMake), TextCell(std::string("Integer"))};
        if (differs && r.hasSensitivity) cells.push_back(Number(p.relaxedNumber));
        g.Add(Row::Kind::Body, std::move(cells));
    }
    g.Add(Row::Kind::Blank);
    g.Section("Constraints");
    g.Heading({"ID", "Name", "Used", "Available", "Status", "Slack"});
    for (const ReportMaterial& m : r.materials)
        g.Add(Row::Kind::Body, {TextCell(m.id), TextCell(m.name), Money(m.used), Money(m.available),
                                TextCell(std::string(m.binding ? "Binding" : "Not Binding")), Money(m.slack)});
    if (differs && r.hasSensitivity) {
        g.Add(Row::Kind::Blank);
        g.Line(WholeNumbersLine(r));
    }
    return g;
}

const char* BoundName(ReportProduction::Bound bound) {
    return bound == ReportProduction::Bound::Minimum ? "Minimum" : "Maximum";
}

double BoundValue(const ReportProduction& p) {
    return p.activeBound == ReportProduction::Bound::Minimum ? p.minimum : p.maximum;
}

const std::vector<std::string> kRangeHeadings{"Allowable Increase", "Allowable Decrease", "Total Profit at Low End",
                                              "Total Profit at High End", "Note"};

std::vector<std::string> WithRangeHeadings(std::vector<std::string> headings) {
    headings.insert(headings.end(), kRangeHeadings.begin(), kRangeHeadings.end());
    return headings;
}

Grid SensitivityGrid(const SolverReports& r) {
    Grid g;
    g.Add(Row::Kind::Title, {TextCell(std::string("Tarnwick Sensitivity Report"))});
    g.Line("Plan: " + ToUtf8(r.planName));
    if (!r.hasSensitivity) {
        g.Line("No sensitivity: the relaxation (the plan with whole numbers not required) could not be ranged.");
        return g;
    }
    std::string of = "Of the relaxation: the plan with whole numbers not required, total profit " +
                     Significant(r.relaxationProfit) + ".";
    if (PlanDiffersFromRelaxation(r))
        of += " The plan with whole numbers differs from it: its total profit is " + Fixed(r.totalProfit) + ".";
    g.Line(of);
    g.Add(Row::Kind::Blank);
    g.Section("Variable Cells");
    g.Heading(WithRangeHeadings({"ID", "Name", "Final Value", "Reduced Cost", "Objective Coefficient"}));
    for (const ReportProduction& p : r.productions) {
        std::vector<Cell> cells{TextCell(p.id), TextCell(p.name), Number(p.relaxedNumber), Number(p.reducedCost),
                                Number(p.unitProfit)};
        PutRangeCells(cells, p.profitRange, p.unitProfit, p.profitRangeTotalProfit);
        g.Add(Row::Kind::Body, std::move(cells));
    }
    g.Add(Row::Kind::Blank);
    g.Section("Constraints");
    g.Heading(WithRangeHeadings({"ID", "Name", "Final Value", "Shadow Price", "Constraint R.H. Side"}));
    for (const ReportMaterial& m : r.materials) {
        std::vector<Cell> cells{TextCell(m.id), TextCell(m.name), Number(m.relaxedUse), Number(m.shadowPrice),
                                Number(m.available)};
        PutRangeCells(cells, m.availableRange, m.available, m.availableRangeTotalProfit);
        g.Add(Row::Kind::Body, std::move(cells));
    }
    g.Add(Row::Kind::Blank);
    g.Section("Bounds");
    const bool anyBound = std::any_of(r.productions.begin(), r.productions.end(), [](const ReportProduction& p) {
        return p.activeBound != ReportProduction::Bound::None;
    });
    if (anyBound) {
        g.Heading(WithRangeHeadings({"ID", "Name", "Bound", "Final Value", "Dual Value", "Bound Value"}));
        for (const ReportProduction& p : r.productions) {
            if (p.activeBound == ReportProduction::Bound::None) continue;
            std::vector<Cell> cells{TextCell(p.id), TextCell(p.name), TextCell(std::string(BoundName(p.activeBound))),
                                    Number(p.relaxedNumber), Number(p.boundDual), Number(BoundValue(p))};
            PutRangeCells(cells, p.boundRange, BoundValue(p), p.boundRangeTotalProfit);
            g.Add(Row::Kind::Body, std::move(cells));
        }
    } else {
        g.Line("The relaxation holds no production at its maximum, nor at a minimum above 0.");
    }
    g.Add(Row::Kind::Blank);
    g.Line("A reduced cost, shadow price or dual value is what one unit more (made, available, of the bound) adds to "
           "the relaxation's total profit; a negative one is what it takes away.");
    if (r.degenerate)
        g.Line("The relaxation is degenerate: other shadow prices, reduced costs and dual values are equally valid, "
               "and a price marked holds on one side of today's value only.");
    return g;
}

Grid LimitsGrid(const SolverReports& r) {
    Grid g;
    g.Add(Row::Kind::Title, {TextCell(std::string("Tarnwick Limits Report"))});
    g.Line("Plan: " + ToUtf8(r.planName));
    g.Line("Each production alone, with the other numbers to make held as they are.");
    g.Add(Row::Kind::Blank);
    g.Section("Objective Cell");
    g.Heading({"ID", "Name", "Value"});
    g.Add(Row::Kind::Body, {Blank(), TextCell(std::string("Total profit")), Money(r.totalProfit)});
    g.Add(Row::Kind::Blank);
    g.Section("Variable Cells");
    g.Heading({"ID", "Name", "Value", "Lower Limit", "Objective Result", "Upper Limit", "Objective Result"});
    for (const ReportProduction& p : r.productions)
        g.Add(Row::Kind::Body, {TextCell(p.id), TextCell(p.name), Count(p.numberToMake), Count(p.lowestNumber),
                                Money(p.totalProfitAtLowest), Count(p.highestNumber), Money(p.totalProfitAtHighest)});
    return g;
}

Grid ReportGrid(const SolverReports& reports, SolverReport report) {
    switch (report) {
    case SolverReport::Answer: return AnswerGrid(reports);
    case SolverReport::Sensitivity: return SensitivityGrid(reports);
    case SolverReport::Limits: return LimitsGrid(reports);
    }
    return {};
}

// Names may hold line breaks and tabs; a table cell on screen shows them as blanks.
std::string OnOneLine(std::string text) {
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
    return text;
}

size_t Width(const std::string& utf8) {
    return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// A heading and the rows under it as one table, each column as wide as its widest
// cell, numbers to the right.
void PutTable(std::string& out, const std::vector<const Row*>& rows) {
    std::vector<size_t> widths;
    std::vector<bool> right;
    for (const Row* row : rows)
        for (size_t c = 0; c < row->cells.size(); ++c) {
            if (c >= widths.size()) {
                widths.push_back(0);
                right.push_back(false);
            }
            widths[c] = std::max(widths[c], Width(OnOneLine(ScreenText(row->cells[c]))));
            const Cell::Kind kind = row->cells[c].kind;
            if (kind == Cell::Kind::Money || kind == Cell::Kind::Number || kind == Cell::Kind::Count) right[c] = true;
        }
    for (const Row* row : rows) {
        std::string line;
        for (size_t c = 0; c < row->cells.size(); ++c) {
            const std::string text = OnOneLine(ScreenText(row->cells[c]));
            const std::string pad(widths[c] - Width(text), ' ');
            if (c) line += "  ";
            line += right[c] ? pad + text : text + pad;
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
    }
}

}  // namespace

PriceHolds HoldsFor(const ReportRange& range, double today) {
    const bool noIncrease = Nothing(Increase(range, today), today), noDecrease = Nothing(Decrease(range, today), today);
    if (noIncrease && noDecrease) return PriceHolds::TodayOnly;
    if (noIncrease) return PriceHolds::DecreaseOnly;
    if (noDecrease) return PriceHolds::IncreaseOnly;
    return PriceHolds::BothWays;
}

bool PlanDiffersFromRelaxation(const SolverReports& reports) {
    if (!reports.hasSensitivity) return false;
    return std::any_of(reports.productions.begin(), reports.productions.end(), [](const ReportProduction& p) {
        return !Nothing(p.relaxedNumber - p.numberToMake, p.numberToMake);
    });
}

std::string ReportText(const SolverReports& reports, SolverReport report) {
    const Grid grid = ReportGrid(reports, report);
    std::string out;
    for (size_t i = 0; i < grid.rows.size();) {
        const Row& row = grid.rows[i];
        if (row.kind == Row::Kind::Heading) {
            std::vector<const Row*> table{&row};
            for (++i; i < grid.rows.size() && grid.rows[i].kind == Row::Kind::Body; ++i) table.push_back(&grid.rows[i]);
            PutTable(out, table);
            continue;
        }
        if (row.kind == Row::Kind::Blank) out += "\n";
        else out += OnOneLine(ScreenText(row.cells.front())) + "\n";
        ++i;
    }
    return out;
}

std::string ReportCsv(const SolverReports& reports, SolverReport report) {
    std::string out;
    for (const Row& row : ReportGrid(reports, report).rows) {
        std::vector<std::string> fields;
        for (const Cell& cell : row.cells) fields.push_back(SpreadsheetText(cell));
        PutCsvRow(out, fields);
    }
    return out;
}

namespace {

// A JSON object's members written in order, each after a comma but the first.
class JsonObject {
public:
    explicit JsonObject(std::string& out) : out_(out) { out_ += '{'; }
    ~JsonObject() { out_ += '}'; }
    JsonObject(const JsonObject&) = delete;
    JsonObject& operator=(const JsonObject&) = delete;

    std::string& Key(const char* key) {
        if (!first_) out_ += ", ";
        first_ = false;
        out_ += '"';
        out_ += key;
        out_ += "\": ";
        return out_;
    }
    void Text(const char* key, TextView value) { PutJsonString(Key(key), value); }
    void Number(const char* key, double value) { Key(key) += JsonNumber(value); }
    void Whole(const char* key, long long value) { Key(key) += std::to_string(value); }
    void Bool(const char* key, bool value) { Key(key) += value ? "true" : "false"; }
    void Word(const char* key, const char* value) { Key(key) += std::string("\"") + value + "\""; }

private:
    std::string& out_;
    bool first_ = true;
};

template <typename Item, typename Put>
void PutArray(std::string& out, const std::vector<Item>& items, Put put) {
    out += '[';
    bool first = true;
    for (const Item& item : items) {
        out += first ? "\n    " : ",\n    ";
        first = false;
        JsonObject object(out);
        put(object, item);
    }
    out += items.empty() ? "]" : "\n  ]";
}

void PutRangeMembers(JsonObject& o, const ReportRange& range, double today, const ReportRange& totals) {
    o.Number("allowableIncrease", Increase(range, today));
    o.Number("allowableDecrease", Decrease(range, today));
    o.Number("totalProfitAtLowEnd", totals.low);
    o.Number("totalProfitAtHighEnd", totals.high);
    o.Word("holds", HoldsName(HoldsFor(range, today)));
}

void PutHead(JsonObject& o, const SolverReports& r, const char* report) {
    o.Word("report", report);
    o.Text("plan", r.planName);
    o.Word("status", r.optimal ? "optimal" : "stoppedWithPlan");
}

}  // namespace

std::string ReportJson(const SolverReports& r, SolverReport report) {
    std::string out;
    {
        JsonObject o(out);
        switch (report) {
        case SolverReport::Answer: {
            PutHead(o, r, "answer");
            o.Number("seconds", r.seconds);
            o.Whole("nodes", r.nodes);
            const std::optional<double> original = OriginalProfit(r);
            o.Number("originalTotalProfit", original ? *original : double(NAN));
            o.Number("totalProfit", r.totalProfit);
            if (!r.optimal) o.Number("bound", r.bound);
            o.Number("relaxationProfit", r.hasSensitivity ? r.relaxationProfit : NAN);
            o.Bool("differsFromRelaxation", PlanDiffersFromRelaxation(r));
            PutArray(o.Key("productions"), r.productions, [&](JsonObject& p, const ReportProduction& x) {
                p.Text("id", x.id);
                p.Text("name", x.name);
                p.Number("originalValue", x.original ? double(*x.original) : NAN);
                p.Whole("finalValue", x.numberToMake);
                p.Number("relaxationValue", r.hasSensitivity ? x.relaxedNumber : NAN);
            });
            PutArray(o.Key("materials"), r.materials, [](JsonObject& m, const ReportMaterial& x) {
                m.Text("id", x.id);
                m.Text("name", x.name);
                m.Number("used", x.used);
                m.Number("available", x.available);
                m.Bool("binding", x.binding);
                m.Number("slack", x.slack);
            });
            break;
        }
        case SolverReport::Sensitivity: {
            PutHead(o, r, "sensitivity");
            o.Bool("ranged", r.hasSensitivity);
            o.Number("relaxationProfit", r.hasSensitivity ? r.relaxationProfit : NAN);
            o.Number("totalProfit", r.totalProfit);
            o.Bool("degenerate", r.hasSensitivity && r.degenerate);
            const std::vector<ReportProduction> none;
            const std::vector<ReportMaterial> noMaterials;
            PutArray(o.Key("productions"), r.hasSensitivity ? r.productions : none,
                     [](JsonObject& p, const ReportProduction& x) {
                         p.Text("id", x.id);
                         p.Text("name", x.name);
                         p.Number("finalValue", x.relaxedNumber);
                         p.Number("reducedCost", x.reducedCost);
                         p.Number("objectiveCoefficient", x.unitProfit);
                         PutRangeMembers(p, x.profitRange, x.unitProfit, x.profitRangeTotalProfit);
                     });
            PutArray(o.Key("materials"), r.hasSensitivity ? r.materials : noMaterials,
                     [](JsonObject& m, const ReportMaterial& x) {
                         m.Text("id", x.id);
                         m.Text("name", x.name);
                         m.Number("finalValue", x.relaxedUse);
                         m.Number("shadowPrice", x.shadowPrice);
                         m.Number("available", x.available);
                         PutRangeMembers(m, x.availableRange, x.available, x.availableRangeTotalProfit);
                     });
            std::vector<ReportProduction> held;
            if (r.hasSensitivity)
                for (const ReportProduction& p : r.productions)
                    if (p.activeBound != ReportProduction::Bound::None) held.push_back(p);
            PutArray(o.Key("bounds"), held, [](JsonObject& b, const ReportProduction& x) {
                b.Text("id", x.id);
                b.Text("name", x.name);
                b.Word("bound", x.activeBound == ReportProduction::Bound::Minimum ? "minimum" : "maximum");
                b.Number("finalValue", x.relaxedNumber);
                b.Number("dual", x.boundDual);
                b.Number("value", BoundValue(x));
                PutRangeMembers(b, x.boundRange, BoundValue(x), x.boundRangeTotalProfit);
            });
            break;
        }
        case SolverReport::Limits: {
            PutHead(o, r, "limits");
            o.Number("totalProfit", r.totalProfit);
            PutArray(o.Key("productions"), r.productions, [](JsonObject& p, const ReportProduction& x) {
                p.Text("id", x.id);
                p.Text("name", x.name);
                p.Whole("value", x.numberToMake);
                p.Whole("lowerLimit", x.lowestNumber);
                p.Number("totalProfitAtLowerLimit", x.totalProfitAtLowest);
                p.Whole("upperLimit", x.highestNumber);
                p.Number("totalProfitAtUpperLimit", x.totalProfitAtHighest);
            });
            break;
        }
        }
    }
    return out + "\n";
}

Text ReportsWorkbookPathFor(TextView planPath) {
    const size_t slash = planPath.rfind(u'/');
    const size_t start = slash == TextView::npos ? 0 : slash + 1;
    TextView base = planPath;
    constexpr TextView kPlanExtension = u".tkw";
    // A file named just ".tkw" keeps its name whole.
    if (base.size() > start + kPlanExtension.size() && base.substr(base.size() - kPlanExtension.size()) == kPlanExtension)
        base.remove_suffix(kPlanExtension.size());
    return Text(base) + u" reports.xml";
}

namespace {

// Character data of XML 1.0: markup escaped, line breaks as references (so that a
// parser keeps them), what XML cannot carry (C0 controls but tab, lone surrogates,
// U+FFFE, U+FFFF) as U+FFFD.
std::string XmlText(const std::string& utf8) {
    const Text text = FromUtf8(utf8);
    Text safe;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const bool high = c >= 0xD800 && c <= 0xDBFF, low = c >= 0xDC00 && c <= 0xDFFF;
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            safe += text.substr(i++, 2);
        } else if (c == u'&') {
            safe += u"&amp;";
        } else if (c == u'<') {
            safe += u"&lt;";
        } else if (c == u'>') {
            safe += u"&gt;";
        } else if (c == u'\n') {
            safe += u"&#10;";
        } else if (c == u'\r') {
            safe += u"&#13;";
        } else if ((c < 0x20 && c != u'\t') || high || low || c == 0xFFFE || c == 0xFFFF) {
            safe += char16_t(0xFFFD);
        } else {
            safe += c;
        }
    }
    return ToUtf8(safe);
}

constexpr const char* kWorkbookHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<?mso-application progid=\"Excel.Sheet\"?>\n"
    "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"\n"
    " xmlns:o=\"urn:schemas-microsoft-com:office:office\"\n"
    " xmlns:x=\"urn:schemas-microsoft-com:office:excel\"\n"
    " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"\n"
    " xmlns:html=\"http://www.w3.org/TR/REC-html40\">\n"
    " <Styles>\n"
    "  <Style ss:ID=\"Default\" ss:Name=\"Normal\">\n"
    "   <Alignment ss:Vertical=\"Bottom\"/>\n"
    "   <Font ss:FontName=\"Calibri\" x:Family=\"Swiss\" ss:Size=\"11\" ss:Color=\"#000000\"/>\n"
    "  </Style>\n"
    "  <Style ss:ID=\"Title\"><Font ss:FontName=\"Calibri\" x:Family=\"Swiss\" ss:Size=\"14\" ss:Bold=\"1\"/></Style>\n"
    "  <Style ss:ID=\"Section\"><Font ss:FontName=\"Calibri\" x:Family=\"Swiss\" ss:Size=\"11\" ss:Bold=\"1\"/></Style>\n"
    "  <Style ss:ID=\"Heading\">\n"
    "   <Borders><Border ss:Position=\"Bottom\" ss:LineStyle=\"Continuous\" ss:Weight=\"1\"/></Borders>\n"
    "   <Font ss:FontName=\"Calibri\" x:Family=\"Swiss\" ss:Size=\"11\" ss:Bold=\"1\"/>\n"
    "   <Alignment ss:Horizontal=\"Center\" ss:WrapText=\"1\"/>\n"
    "  </Style>\n"
    " </Styles>\n";

void PutWorksheet(std::string& out, const char* name, const Grid& grid) {
    out += " <Worksheet ss:Name=\"";
    out += name;
    out += "\">\n  <Table>\n";
    out += "   <Column ss:Width=\"60\"/>\n   <Column ss:Width=\"150\"/>\n";
    out += "   <Column ss:Width=\"90\" ss:Span=\"8\"/>\n";
    for (const Row& row : grid.rows) {
        out += "   <Row>";
        const char* style = row.kind == Row::Kind::Title     ? "Title"
                            : row.kind == Row::Kind::Section ? "Section"
                            : row.kind == Row::Kind::Heading ? "Heading"
                                                             : nullptr;
        for (const Cell& cell : row.cells) {
            out += "<Cell";
            if (style) {
                out += " ss:StyleID=\"";
                out += style;
                out += "\"";
            }
            if (cell.kind == Cell::Kind::Empty) {
                out += "/>";
                continue;
            }
            const bool text = cell.kind == Cell::Kind::Text;
            out += text ? "><Data ss:Type=\"String\">" : "><Data ss:Type=\"Number\">";
            out += text ? XmlText(cell.text) : SpreadsheetText(cell);
            out += "</Data></Cell>";
        }
        out += "</Row>\n";
    }
    out += "  </Table>\n </Worksheet>\n";
}

}  // namespace

bool WriteReportsWorkbook(const SolverReports& reports, TextView path, std::string* reason,
                          const SafeFileOptions& options) {
    std::string out = kWorkbookHead;
    PutWorksheet(out, "Answer Report", AnswerGrid(reports));
    PutWorksheet(out, "Sensitivity Report", SensitivityGrid(reports));
    PutWorksheet(out, "Limits Report", LimitsGrid(reports));
    out += "</Workbook>\n";
    SafeFileWriter file;
    if (file.Open(path, options) && file.Write(out.data(), out.size()) && file.Commit()) return true;
    if (reason) *reason = file.Error();
    return false;
}

bool SaveReportsWorkbook(const SolverReports& reports, TextView planPath, std::string* reason) {
    const Text path = ReportsWorkbookPathFor(planPath);
    if (SameFile(path, planPath) || SameFile(path, WorkbookPathFor(planPath))) {
        if (reason) *reason = "it is the plan file or its workbook";
        return false;
    }
    // Named after the plan file like the workbook, and kept as the workbook is.
    return WriteReportsWorkbook(reports, path, reason, WorkbookFileOptions(planPath));
}

}  // namespace tarnwick
