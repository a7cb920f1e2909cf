// SPDX-License-Identifier: MIT
#include "export/solver_reports.h"

#include <algorithm>
#include <charconv>

#include "export/result_csv.h"
#include "export/workbook.h"
#include "text/json.h"
#include "text/number.h"
#include "text/text_table.h"

namespace tarnwick {

namespace {

using protocol::BoundKind;
using protocol::Range;
using ReportProduction = protocol::ProductionAnswer;
using ReportMaterial = protocol::MaterialAnswer;

bool Optimal(const SolverReports& r) { return r.answer.status == protocol::SolveStatus::Optimal; }
bool Ranged(const SolverReports& r) { return r.answer.hasRanging; }
// The number to make of production `i` before the solve, if known.
std::optional<int> Original(const SolverReports& r, size_t i) {
    return i < r.original.size() ? r.original[i] : std::nullopt;
}
// A range the answer holds with the relaxation's ranges.
Range RangeOf(const std::optional<Range>& range) { return range.value_or(Range{}); }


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

double Increase(const Range& range, double today) { return Tidy(range.high - today); }
double Decrease(const Range& range, double today) { return Tidy(today - range.low); }

// The columns every ranged row ends with: the range as the spreadsheet gives it, the
// total profit at each end, and where a range ends at today's value, on which side
// the price holds.
void PutRangeCells(std::vector<Cell>& cells, const Range& range, double today, const Range& totals) {
    cells.push_back(Number(Increase(range, today)));
    cells.push_back(Number(Decrease(range, today)));
    cells.push_back(Number(totals.low));
    cells.push_back(Number(totals.high));
    cells.push_back(TextCell(HoldsText(HoldsFor(range, today))));
}

std::string ResultLine(const SolverReports& r) {
    if (Optimal(r)) return "Result: Optimal plan: no plan earns more, and every minimum, maximum and material is kept.";
    return "Result: Stopped before the optimum was proved: the best plan found, which keeps every minimum, maximum "
           "and material; no plan earns more than " +
           Fixed(r.answer.bound) + ".";
}

std::string WholeNumbersLine(const SolverReports& r) {
    return "The plan with whole numbers differs from the relaxation's: its total profit is " + Fixed(r.answer.totalProfit) +
           ", the relaxation's " + Fixed(r.answer.relaxationProfit) +
           "; the Sensitivity report belongs to the relaxation.";
}

std::optional<double> OriginalProfit(const SolverReports& r) {
    double profit = 0;
    for (size_t i = 0; i < r.answer.productions.size(); ++i) {
        const std::optional<int> original = Original(r, i);
        if (!original) return std::nullopt;
        profit += r.answer.productions[i].unitProfit * *original;
    }
    return std::round(profit * 100) / 100;
}

Grid AnswerGrid(const SolverReports& r) {
    Grid g;
    const bool differs = PlanDiffersFromRelaxation(r);
    g.Add(Row::Kind::Title, {TextCell(std::string("Tarnwick Answer Report"))});
    g.Line("Plan: " + ToUtf8(r.answer.planName));
    g.Line(ResultLine(r));
    g.Line("Solver engine: COIN-OR CBC, branch and bound with whole numbers to make");
    g.Line("Solution time: " + Fixed(r.answer.seconds) +
           " seconds; branch-and-bound nodes: " + std::to_string(r.answer.nodes));
    g.Add(Row::Kind::Blank);
    g.Section("Objective Cell (Max)");
    g.Heading({"ID", "Name", "Original Value", "Final Value"});
    const std::optional<double> originalProfit = OriginalProfit(r);
    g.Add(Row::Kind::Body, {Blank(), TextCell(std::string("Total profit")),
                            originalProfit ? Money(*originalProfit) : Blank(),
                            Money(r.answer.totalProfit)});
    if (differs && Ranged(r))
        g.Add(Row::Kind::Body, {Blank(), TextCell(std::string("Total profit of the relaxation")), Blank(),
                                Money(r.answer.relaxationProfit)});
    g.Add(Row::Kind::Blank);
    g.Section("Variable Cells");
    std::vector<std::string> heading{"ID", "Name", "Original Value", "Final Value", "Integer"};
    if (differs && Ranged(r)) heading.push_back("Relaxation Value");
    g.Heading(heading);
    for (size_t i = 0; i < r.answer.productions.size(); ++i) {
        const ReportProduction& p = r.answer.productions[i];
        const std::optional<int> before = Original(r, i);
        std::vector<Cell> cells{TextCell(p.id), TextCell(p.name), before ? Count(*before) : Blank(),
                                Count(p.numberToMake), TextCell(std::string("Integer"))};
        if (differs && Ranged(r)) cells.push_back(Number(p.relaxedNumber));
        g.Add(Row::Kind::Body, std::move(cells));
    }
    g.Add(Row::Kind::Blank);
    g.Section("Constraints");
    g.Heading({"ID", "Name", "Used", "Available", "Status", "Slack"});
    for (const ReportMaterial& m : r.answer.materials)
        g.Add(Row::Kind::Body, {TextCell(m.id), TextCell(m.name), Money(m.used), Money(m.available),
                                TextCell(std::string(m.binding ? "Binding" : "Not Binding")), Money(m.slack)});
    if (differs && Ranged(r)) {
        g.Add(Row::Kind::Blank);
        g.Line(WholeNumbersLine(r));
    }
    return g;
}

const char* BoundName(BoundKind bound) {
    return bound == BoundKind::Minimum ? "Minimum" : "Maximum";
}

double BoundValue(const ReportProduction& p) {
    return p.activeBound == BoundKind::Minimum ? p.minimum : p.maximum;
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
    g.Line("Plan: " + ToUtf8(r.answer.planName));
    if (!Ranged(r)) {
        g.Line("No sensitivity: the relaxation (the plan with whole numbers not required) could not be ranged.");
        return g;
    }
    std::string of = "Of the relaxation: the plan with whole numbers not required, total profit " +
                     Significant(r.answer.relaxationProfit) + ".";
    if (PlanDiffersFromRelaxation(r))
        of += " The plan with whole numbers differs from it: its total profit is " + Fixed(r.answer.totalProfit) + ".";
    g.Line(of);
    g.Add(Row::Kind::Blank);
    g.Section("Variable Cells");
    g.Heading(WithRangeHeadings({"ID", "Name", "Final Value", "Reduced Cost", "Objective Coefficient"}));
    for (const ReportProduction& p : r.answer.productions) {
        std::vector<Cell> cells{TextCell(p.id), TextCell(p.name), Number(p.relaxedNumber), Number(p.reducedCost),
                                Number(p.unitProfit)};
        PutRangeCells(cells, RangeOf(p.profitRange), p.unitProfit, p.profitRangeTotalProfit);
        g.Add(Row::Kind::Body, std::move(cells));
    }
    g.Add(Row::Kind::Blank);
    g.Section("Constraints");
    g.Heading(WithRangeHeadings({"ID", "Name", "Final Value", "Shadow Price", "Constraint R.H. Side"}));
    for (const ReportMaterial& m : r.answer.materials) {
        std::vector<Cell> cells{TextCell(m.id), TextCell(m.name), Number(m.relaxedUse), Number(m.shadowPrice),
                                Number(m.available)};
        PutRangeCells(cells, RangeOf(m.availableRange), m.available, m.availableRangeTotalProfit);
        g.Add(Row::Kind::Body, std::move(cells));
    }
    g.Add(Row::Kind::Blank);
    g.Section("Bounds");
    const bool anyBound = std::any_of(r.answer.productions.begin(), r.answer.productions.end(), [](const ReportProduction& p) {
        return p.activeBound != BoundKind::None;
    });
    if (anyBound) {
        g.Heading(WithRangeHeadings({"ID", "Name", "Bound", "Final Value", "Dual Value", "Bound Value"}));
        for (const ReportProduction& p : r.answer.productions) {
            if (p.activeBound == BoundKind::None) continue;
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
    if (r.answer.degenerate)
        g.Line("The relaxation is degenerate: other shadow prices, reduced costs and dual values are equally valid, "
               "and a price marked holds on one side of today's value only.");
    return g;
}

Grid LimitsGrid(const SolverReports& r) {
    Grid g;
    g.Add(Row::Kind::Title, {TextCell(std::string("Tarnwick Limits Report"))});
    g.Line("Plan: " + ToUtf8(r.answer.planName));
    g.Line("Each production alone, with the other numbers to make held as they are.");
    g.Add(Row::Kind::Blank);
    g.Section("Objective Cell");
    g.Heading({"ID", "Name", "Value"});
    g.Add(Row::Kind::Body, {Blank(), TextCell(std::string("Total profit")), Money(r.answer.totalProfit)});
    g.Add(Row::Kind::Blank);
    g.Section("Variable Cells");
    g.Heading({"ID", "Name", "Value", "Lower Limit", "Objective Result", "Upper Limit", "Objective Result"});
    for (const ReportProduction& p : r.answer.productions)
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

// A heading and the rows under it as one table, each column as wide as its widest
// cell, numbers to the right.
void PutTable(std::string& out, const std::vector<const Row*>& rows) {
    TextTable table(true);
    std::vector<std::vector<std::string>> lines;
    for (const Row* row : rows) {
        std::vector<std::string>& line = lines.emplace_back();
        for (size_t c = 0; c < row->cells.size(); ++c) {
            line.push_back(OnOneLine(ScreenText(row->cells[c])));
            const Cell::Kind kind = row->cells[c].kind;
            if (kind == Cell::Kind::Money || kind == Cell::Kind::Number || kind == Cell::Kind::Count)
                table.AlignRight(c);
        }
    }
    out += table.Lines(lines);
}

}  // namespace

PriceHolds HoldsFor(const Range& range, double today) {
    const bool noIncrease = Nothing(Increase(range, today), today), noDecrease = Nothing(Decrease(range, today), today);
    if (noIncrease && noDecrease) return PriceHolds::TodayOnly;
    if (noIncrease) return PriceHolds::DecreaseOnly;
    if (noDecrease) return PriceHolds::IncreaseOnly;
    return PriceHolds::BothWays;
}

bool PlanDiffersFromRelaxation(const SolverReports& reports) {
    if (!Ranged(reports)) return false;
    return std::any_of(reports.answer.productions.begin(), reports.answer.productions.end(), [](const ReportProduction& p) {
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


// Each item of `items` an object of its own, written by `put`.
template <typename Item, typename Put>
void PutObjects(JsonWriter& json, std::string_view key, const std::vector<Item>& items, Put put) {
    json.Key(key).BeginArray();
    for (size_t i = 0; i < items.size(); ++i) {
        json.BeginObject();
        put(items[i], i);
        json.EndObject();
    }
    json.EndArray();
}

void PutRangeMembers(JsonWriter& json, const Range& range, double today, const Range& totals) {
    json.Number("allowableIncrease", Increase(range, today))
        .Number("allowableDecrease", Decrease(range, today))
        .Number("totalProfitAtLowEnd", totals.low)
        .Number("totalProfitAtHighEnd", totals.high)
        .Word("holds", HoldsName(HoldsFor(range, today)));
}

void PutAnswer(JsonWriter& json, const SolverReports& r) {
    const std::optional<double> original = OriginalProfit(r);
    json.Number("seconds", r.answer.seconds)
        .Whole("nodes", r.answer.nodes)
        .Number("originalTotalProfit", original ? *original : double(NAN))
        .Number("totalProfit", r.answer.totalProfit);
    if (!Optimal(r)) json.Number("bound", r.answer.bound);
    json.Number("relaxationProfit", Ranged(r) ? r.answer.relaxationProfit : NAN)
        .Bool("differsFromRelaxation", PlanDiffersFromRelaxation(r));
    PutObjects(json, "productions", r.answer.productions, [&](const ReportProduction& x, size_t i) {
        const std::optional<int> before = Original(r, i);
        json.String("id", x.id)
            .String("name", x.name)
            .Number("originalValue", before ? double(*before) : NAN)
            .Whole("finalValue", x.numberToMake)
            .Number("relaxationValue", Ranged(r) ? x.relaxedNumber : NAN);
    });
    PutObjects(json, "materials", r.answer.materials, [&](const ReportMaterial& x, size_t) {
        json.String("id", x.id)
            .String("name", x.name)
            .Number("used", x.used)
            .Number("available", x.available)
            .Bool("binding", x.binding)
            .Number("slack", x.slack);
    });
}

void PutSensitivity(JsonWriter& json, const SolverReports& r) {
    json.Bool("ranged", Ranged(r))
        .Number("relaxationProfit", Ranged(r) ? r.answer.relaxationProfit : NAN)
        .Number("totalProfit", r.answer.totalProfit)
        .Bool("degenerate", Ranged(r) && r.answer.degenerate);
    const std::vector<ReportProduction> none;
    const std::vector<ReportMaterial> noMaterials;
    PutObjects(json, "productions", Ranged(r) ? r.answer.productions : none, [&](const ReportProduction& x, size_t) {
        json.String("id", x.id)
            .String("name", x.name)
            .Number("finalValue", x.relaxedNumber)
            .Number("reducedCost", x.reducedCost)
            .Number("objectiveCoefficient", x.unitProfit);
        PutRangeMembers(json, RangeOf(x.profitRange), x.unitProfit, x.profitRangeTotalProfit);
    });
    PutObjects(json, "materials", Ranged(r) ? r.answer.materials : noMaterials, [&](const ReportMaterial& x, size_t) {
        json.String("id", x.id)
            .String("name", x.name)
            .Number("finalValue", x.relaxedUse)
            .Number("shadowPrice", x.shadowPrice)
            .Number("available", x.available);
        PutRangeMembers(json, RangeOf(x.availableRange), x.available, x.availableRangeTotalProfit);
    });
    std::vector<ReportProduction> held;
    if (Ranged(r))
        for (const ReportProduction& p : r.answer.productions)
            if (p.activeBound != BoundKind::None) held.push_back(p);
    PutObjects(json, "bounds", held, [&](const ReportProduction& x, size_t) {
        json.String("id", x.id)
            .String("name", x.name)
            .Word("bound", x.activeBound == BoundKind::Minimum ? "minimum" : "maximum")
            .Number("finalValue", x.relaxedNumber)
            .Number("dual", x.boundDual)
            .Number("value", BoundValue(x));
        PutRangeMembers(json, x.boundRange, BoundValue(x), x.boundRangeTotalProfit);
    });
}

void PutLimits(JsonWriter& json, const SolverReports& r) {
    json.Number("totalProfit", r.answer.totalProfit);
    PutObjects(json, "productions", r.answer.productions, [&](const ReportProduction& x, size_t) {
        json.String("id", x.id)
            .String("name", x.name)
            .Whole("value", x.numberToMake)
            .Whole("lowerLimit", x.lowestNumber)
            .Number("totalProfitAtLowerLimit", x.totalProfitAtLowest)
            .Whole("upperLimit", x.highestNumber)
            .Number("totalProfitAtUpperLimit", x.totalProfitAtHighest);
    });
}

}  // namespace

std::string ReportJson(const SolverReports& r, SolverReport report) {
    static constexpr const char* kNames[] = {"answer", "sensitivity", "limits"};
    JsonWriter json(JsonLayout::Lists);
    json.BeginObject()
        .Word("report", kNames[static_cast<int>(report)])
        .String("plan", r.answer.planName)
        .Word("status", Optimal(r) ? "optimal" : "stoppedWithPlan");
    switch (report) {
    case SolverReport::Answer: PutAnswer(json, r); break;
    case SolverReport::Sensitivity: PutSensitivity(json, r); break;
    case SolverReport::Limits: PutLimits(json, r); break;
    }
    json.EndObject();
    return json.Finish();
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
