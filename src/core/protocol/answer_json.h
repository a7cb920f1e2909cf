// SPDX-License-Identifier: MIT
#pragma once
// The answers of the solve protocol as JSON: tarnwick-cli writes them, the
// application reads them. Every answer carries "version" (protocol/answer.h).
//
//   solve --json                 SolveAnswerJson(answer, JsonLayout::Lines)
//   solve --progress=json-lines  ProgressJson lines, then SolveAnswerJson(answer, JsonLayout::OneLine)
//   sweep --json                 SweepHeadJson, then a SweepStepJson line per step
#include <string>
#include <string_view>

#include "protocol/answer.h"
#include "text/json.h"

namespace tarnwick::protocol {

// Turns solve and sweep answers into JSON lines and back again. A line is parsed into a JsonValue
// tree, its version is checked, and a telltale member ("progress" or "vary") decides which record
// is read; the remaining lines are tried as a solve result or a sweep step. Lookups in the tree do
// not fail: an absent or mistyped member gives a default, so just the explicit checks can refuse a
// line. Results, heads and steps are built in a local record and moved to the caller at the end,
// which keeps the caller's old record intact when a line is refused.
std::string SolveAnswerJson(const SolveAnswer& answer, JsonLayout layout);
std::string ProgressJson(const SolveProgress& progress);
std::string SweepHeadJson(const SweepHead& head);
std::string SweepStepJson(const SweepStep& step);

// Reads one line of `solve --progress=json-lines` into `progress` or `answer`,
// whichever it is; a line that is neither, or of a later version, leaves both as
// they were.
template <typename String>
LineKind ReadAnswerLine(std::string_view line, SolveProgress& progress, BasicSolveAnswer<String>& answer);

// Reads one line of `sweep --json` into `head` or `step`.
template <typename String>
SweepLineKind ReadSweepLine(std::string_view line, BasicSweepHead<String>& head, BasicSweepStep<String>& step);

// --- The readers, for any String ------------------------------------------------

namespace json_detail {

// An answer without a version is of version 1; one of a later version is not read.
inline bool KnownVersion(const JsonValue& object) {
    // A version that is present but not a number, such as one in quotes, fails both tests and the
    // line is refused. A root that is no object has no members, so it passes here as if
    // unversioned; the callers sort it out by other checks.
    const JsonValue& version = object["version"];
    return version.IsNull() || (version.IsNumber() && version.Number() <= kVersion);
}

// [low, high], a null side unbounded; nothing unless a pair.
inline std::optional<Range> ReadRange(const JsonValue& value) {
    // Items() is empty for an absent or null value, so that case ends at the size test. Any side
    // that is not a number counts as open: [null, 5] gives -HUGE_VAL to 5.
    const std::vector<JsonValue>& sides = value.Items();
    if (sides.size() != 2) return std::nullopt;
    const auto side = [](const JsonValue& v, double open) { return v.IsNumber() ? v.Number() : open; };
    return Range{side(sides[0], -HUGE_VAL), side(sides[1], HUGE_VAL)};
}

// Converts the reader's UTF-16 text to the caller's text type through TextsOf. A value that is not
// a string gives the conversion of the empty text.
template <typename String>
String ReadText(const JsonValue& value) {
    return TextsOf<String>::From(value.String());
}

// An unknown kind is tolerated: the problem keeps the kind it was constructed with, and its
// message and numbers are still read. ReadConflictLimit is stricter.
template <typename String>
void ReadProblem(const JsonValue& p, BasicProblem<String>& problem) {
    using Kind = typename BasicProblem<String>::Kind;
    const Text& kind = p["kind"].String();
    if (kind == u"minimumAboveMaximum") problem.kind = Kind::MinimumAboveMaximum;
    else if (kind == u"materialShort") problem.kind = Kind::MaterialShort;
    else if (kind == u"noCombination") problem.kind = Kind::NoCombination;
    // Guarded so that an absent production or material leaves the field as constructed instead of
    // overwriting it with an empty text.
    if (p["production"].IsString()) problem.production = ReadText<String>(p["production"]);
    if (p["material"].IsString()) problem.material = ReadText<String>(p["material"]);
    problem.needed = p["needed"].Number();
    problem.available = p["available"].Number();
    problem.message = ReadText<String>(p["message"]);
}

// Returns false for an unknown kind, upon which ReadSolveAnswer refuses the whole answer, so a new
// kind of limit must be added here before such answers can be read.
template <typename String>
bool ReadConflictLimit(const JsonValue& c, BasicConflictLimit<String>& limit) {
    using Kind = typename BasicConflictLimit<String>::Kind;
    const Text& kind = c["kind"].String();
    if (kind == u"material") limit.kind = Kind::Material;
    else if (kind == u"minimum") limit.kind = Kind::Minimum;
    else if (kind == u"maximum") limit.kind = Kind::Maximum;
    else return false;
    limit.id = ReadText<String>(c["id"]);
    limit.name = ReadText<String>(c["name"]);
    limit.limit = c["limit"].Number();
    return true;
}

// What the reports need: the relaxation's numbers and the limits, matched to the
// productions and materials by their place in the lists.
template <typename String>
void ReadReportData(const JsonValue& object, BasicSolveAnswer<String>& read) {
    // Without a relaxation this is the shared null value, whose members are null and whose lists
    // are empty, so the code below needs no branch for it.
    const JsonValue& relaxation = object["relaxation"];
    read.hasRanging = relaxation.IsObject();
    // These two stand in the answer itself, not inside "relaxation".
    read.relaxationProfit = object["relaxationProfit"].Number();
    read.degenerate = object["degenerate"].Bool();
    const std::vector<JsonValue>& productions = relaxation["productions"].Items();
    // Stops at the shorter list: surplus entries are ignored, and productions without an entry
    // keep their initial values.
    for (size_t i = 0; i < productions.size() && i < read.productions.size(); ++i) {
        auto& p = read.productions[i];
        const JsonValue& r = productions[i];
        p.relaxedNumber = r["relaxedNumber"].Number();
        // A missing or malformed range becomes a default Range here, whereas profitRange and
        // availableRange in ReadSolveAnswer take the optional as it comes.
        p.profitRangeTotalProfit = ReadRange(r["profitRangeTotalProfit"]).value_or(Range{});
        const JsonValue& bound = r["activeBound"];
        const Text& kind = bound["kind"].String();
        // An absent activeBound has an empty kind and so ends as None, with a dual of 0.
        p.activeBound = kind == u"minimum" ? BoundKind::Minimum : kind == u"maximum" ? BoundKind::Maximum : BoundKind::None;
        p.boundDual = bound["dual"].Number();
        p.boundRange = ReadRange(bound["range"]).value_or(Range{});
        p.boundRangeTotalProfit = ReadRange(bound["rangeTotalProfit"]).value_or(Range{});
    }
    const std::vector<JsonValue>& materials = relaxation["materials"].Items();
    for (size_t i = 0; i < materials.size() && i < read.materials.size(); ++i) {
        read.materials[i].relaxedUse = materials[i]["relaxedUse"].Number();
        read.materials[i].availableRangeTotalProfit =
            ReadRange(materials[i]["availableRangeTotalProfit"]).value_or(Range{});
    }
    const JsonValue& limits = object["limits"];
    // Set by the presence of the list alone: an empty array counts, and it does not depend on
    // hasRanging.
    read.hasLimits = limits.IsArray();
    for (size_t i = 0; i < limits.Items().size() && i < read.productions.size(); ++i) {
        const JsonValue& l = limits.Items()[i];
        auto& p = read.productions[i];
        p.lowestNumber = l["lowest"].Int();
        p.highestNumber = l["highest"].Int();
        p.totalProfitAtLowest = l["totalProfitAtLowest"].Number();
        p.totalProfitAtHighest = l["totalProfitAtHighest"].Number();
    }
}

// A number that is not finite, or one that only a plan has when there is none, is
// null: it reads as 0, and a reader shows no plan's numbers.
template <typename String>
bool ReadSolveAnswer(const JsonValue& object, BasicSolveAnswer<String>& answer) {
    // Starting from a fresh record also keeps entries of an earlier answer out of the lists filled
    // below.
    BasicSolveAnswer<String> read;
    if (!ReadStatus(ToUtf8(object["status"].String()), read.status)) return false;
    // These three lists must be present, even if empty; "conflict", "relaxation" and "limits" may
    // be missing.
    if (!object["productions"].IsArray() || !object["materials"].IsArray() || !object["problems"].IsArray())
        return false;
    read.planName = ReadText<String>(object["plan"]);
    // Derived from the status, not from whether totalProfit is a number; a sweep step does it the
    // other way round.
    read.hasPlan = read.status == SolveStatus::Optimal || read.status == SolveStatus::StoppedWithPlan;
    read.totalProfit = object["totalProfit"].Number();
    read.bound = object["bound"].Number();
    read.hasSensitivity = object["sensitivity"].Bool();
    read.seconds = object["seconds"].Number();
    // Truncated() rather than Int(), which would turn a count beyond int, such as 3000000000, into
    // 0.
    read.nodes = object["nodes"].Truncated();
    // Each entry is appended first and filled in place. If a conflict entry below is refused, the
    // half-filled record is simply dropped.
    for (const JsonValue& p : object["problems"].Items()) ReadProblem(p, read.problems.emplace_back());
    for (const JsonValue& c : object["conflict"].Items())
        if (!ReadConflictLimit(c, read.conflict.emplace_back())) return false;
    read.wholeNumbersOnly = object["wholeNumbersOnly"].Bool();
    for (const JsonValue& p : object["productions"].Items()) {
        auto& production = read.productions.emplace_back();
        production.id = ReadText<String>(p["id"]);
        production.name = ReadText<String>(p["name"]);
        production.numberToMake = p["numberToMake"].Int();
        production.minimum = p["minimum"].Int();
        production.maximum = p["maximum"].Int();
        production.unitProfit = p["unitProfit"].Number();
        production.reducedCost = p["reducedCost"].Number();
        production.profitRange = ReadRange(p["profitRange"]);
    }
    for (const JsonValue& m : object["materials"].Items()) {
        auto& material = read.materials.emplace_back();
        material.id = ReadText<String>(m["id"]);
        material.name = ReadText<String>(m["name"]);
        material.used = m["used"].Number();
        material.available = m["available"].Number();
        material.slack = m["slack"].Number();
        material.binding = m["binding"].Bool();
        material.shadowPrice = m["shadowPrice"].Number();
        material.availableRange = ReadRange(m["availableRange"]);
    }
    // Must follow the two loops above, because it fills productions and materials that already
    // exist, by index.
    ReadReportData(object, read);
    answer = std::move(read);
    return true;
}

}  // namespace json_detail

template <typename String>
LineKind ReadAnswerLine(std::string_view line, SolveProgress& progress, BasicSolveAnswer<String>& answer) {
    JsonValue object;
    // The root must be an object here, since an array or a bare number would pass KnownVersion.
    if (!ParseJson(line, object) || !object.IsObject() || !json_detail::KnownVersion(object)) return LineKind::Unreadable;
    const JsonValue& report = object["progress"];
    // Tested before the result. A "progress" of another type does not count, and the line is then
    // tried as an answer.
    if (report.IsObject()) {
        // Written straight into the caller's record: nothing after this point can refuse the line.
        progress.seconds = report["seconds"].Number();
        progress.nodes = report["nodes"].Truncated();
        progress.hasPlan = report["hasPlan"].Bool();
        progress.bestProfit = report["bestProfit"].Number();
        progress.bound = report["bound"].Number();
        const JsonValue& found = report["foundBy"];
        // Both fields are assigned even when nothing was found, so a reused record keeps no worker
        // or time from an earlier line.
        progress.foundBy = found.IsObject() ? ToUtf8(found["worker"].String()) : std::string();
        progress.foundAt = found.IsObject() ? found["seconds"].Number() : 0;
        return LineKind::Progress;
    }
    return json_detail::ReadSolveAnswer(object, answer) ? LineKind::Result : LineKind::Unreadable;
}

template <typename String>
SweepLineKind ReadSweepLine(std::string_view line, BasicSweepHead<String>& head, BasicSweepStep<String>& step) {
    JsonValue object;
    if (!ParseJson(line, object) || !json_detail::KnownVersion(object)) return SweepLineKind::Unreadable;
    // The mere presence of "vary" marks a head, whatever its value.
    if (object.Has("vary")) {
        BasicSweepHead<String> read;
        read.planName = json_detail::ReadText<String>(object["plan"]);
        // Any value other than "available" gives false, without refusing the line.
        read.material = object["vary"].String() == u"available";
        read.id = json_detail::ReadText<String>(object["id"]);
        read.name = json_detail::ReadText<String>(object["name"]);
        read.from = object["from"].Number();
        read.to = object["to"].Number();
        read.steps = object["steps"].Int();
        for (const JsonValue& id : object["productions"].Items()) read.productions.push_back(json_detail::ReadText<String>(id));
        head = std::move(read);
        return SweepLineKind::Head;
    }
    // The minimum for a step; a root that is no object also ends here, as its lookups give null.
    if (!object["step"].IsNumber() || !object["value"].IsNumber()) return SweepLineKind::Unreadable;
    BasicSweepStep<String> read;
    read.step = object["step"].Int();
    read.value = object["value"].Number();
    // Kept as text and not passed through ReadStatus, so an unfamiliar status does not refuse the
    // step.
    read.status = json_detail::ReadText<String>(object["status"]);
    // A null totalProfit means no plan, which the 0 read on the next line could not tell from a
    // profit of zero.
    read.hasPlan = object["totalProfit"].IsNumber();
    read.totalProfit = object["totalProfit"].Number();
    read.bound = object["bound"].Number();
    read.planChanged = object["planChanged"].Bool();
    // An item that is no whole number becomes 0 instead of being skipped, so the later ones keep
    // their places.
    for (const JsonValue& number : object["make"].Items()) read.make.push_back(number.Int());
    step = std::move(read);
    return SweepLineKind::Step;
}

}  // namespace tarnwick::protocol
