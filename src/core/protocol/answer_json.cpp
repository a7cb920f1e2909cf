// SPDX-License-Identifier: MIT
#include "protocol/answer_json.h"

namespace tarnwick::protocol {

namespace {

// Turns the solve protocol's structs into JSON text: a whole solve answer, a progress line, the
// head of a sweep and its steps. Each public function carries one JsonWriter from BeginObject to
// Finish. The Put functions append to the writer they are handed, inside an object that is already
// open, so the order of the calls is the order of the keys. The flags hasPlan, hasSensitivity,
// hasRanging and hasLimits decide which values are given, as the structs hold plain zeros where
// nothing was computed.
const char* ProblemName(Problem::Kind kind) {
    switch (kind) {
    case Problem::Kind::MinimumAboveMaximum: return "minimumAboveMaximum";
    case Problem::Kind::MaterialShort: return "materialShort";
    case Problem::Kind::NoCombination: return "noCombination";
    case Problem::Kind::NotFinite: return "notFinite";
    }
    return "";
}

const char* ConflictName(ConflictLimit::Kind kind) {
    switch (kind) {
    case ConflictLimit::Kind::Material: return "material";
    case ConflictLimit::Kind::Minimum: return "minimum";
    case ConflictLimit::Kind::Maximum: return "maximum";
    }
    // Reached only by a value outside the enum. With no default case, compilers that warn about
    // unhandled enumerators point here when a kind is added.
    return "";
}

// [low, high], null for an unbounded side.
void PutRange(JsonWriter& json, std::string_view key, const Range& range) {
    // JSON has no infinity, yet both places are filled so that the low end stays first: 2.5 and
    // upward becomes [2.5, null].
    json.Key(key).BeginArray().Number(range.low).Number(range.high).EndArray();
}

// Null as a whole when not known.
void PutRange(JsonWriter& json, std::string_view key, const std::optional<Range>& range) {
    // An unset range and an unbounded one stay apart: the first is null, the second [null, null].
    // Dereferencing picks the overload for a plain Range above.
    if (range) PutRange(json, key, *range);
    else json.Key(key).Null();
}

void PutProblems(JsonWriter& json, const SolveAnswer& answer) {
    json.Key("problems").BeginArray();
    for (const Problem& problem : answer.problems) {
        json.BeginObject().Word("kind", ProblemName(problem.kind));
        // The two IDs are left out when unset, not written as null, so a reader has to allow for
        // missing keys here.
        if (problem.production) json.String("production", *problem.production);
        if (problem.material) json.String("material", *problem.material);
        // For the other kinds both amounts are just their default 0, which would read as real
        // figures.
        if (problem.kind == Problem::Kind::MaterialShort)
            json.Number("needed", problem.needed).Number("available", problem.available);
        json.String("message", problem.message).EndObject();
    }
    json.EndArray();
}

// The limits that cannot all hold, each with its kind, ID and name; whether
// fractions of a unit would meet every limit.
void PutConflict(JsonWriter& json, const SolveAnswer& answer) {
    json.Key("conflict").BeginArray();
    for (const ConflictLimit& limit : answer.conflict)
        json.BeginObject()
            .Word("kind", ConflictName(limit.kind))
            .String("id", limit.id)
            .String("name", limit.name)
            .Number("limit", limit.limit)
            .EndObject();
    // Written whatever the status, so a solved plan has an empty conflict list and its
    // wholeNumbersOnly as it stands in the answer.
    json.EndArray().Bool("wholeNumbersOnly", answer.wholeNumbersOnly);
}

void PutProductions(JsonWriter& json, const SolveAnswer& answer) {
    json.Key("productions").BeginArray();
    for (const ProductionAnswer& p : answer.productions) {
        // numberToMake is an int but goes through Number, which is handed the hasPlan flag.
        // Without a plan its default 0 would look like a decision to make none.
        json.BeginObject()
            .String("id", p.id)
            .String("name", p.name)
            .Number("numberToMake", p.numberToMake, answer.hasPlan)
            .Whole("minimum", p.minimum)
            .Whole("maximum", p.maximum)
            .Number("unitProfit", p.unitProfit)
            .Number("reducedCost", p.reducedCost, answer.hasSensitivity);
        // Depends on the optional alone, not on hasSensitivity: an answer can have reduced costs
        // and no ranges.
        PutRange(json, "profitRange", p.profitRange);
        json.EndObject();
    }
    json.EndArray();
}

void PutMaterials(JsonWriter& json, const SolveAnswer& answer) {
    json.Key("materials").BeginArray();
    for (const MaterialAnswer& m : answer.materials) {
        json.BeginObject()
            .String("id", m.id)
            .String("name", m.name)
            .Number("used", m.used, answer.hasPlan)
            .Number("available", m.available)
            .Number("slack", m.slack, answer.hasPlan);
        // Null keeps "no plan" apart from false, which says that a plan leaves some of the
        // material over.
        if (answer.hasPlan) json.Bool("binding", m.binding);
        else json.Key("binding").Null();
        json.Number("shadowPrice", m.shadowPrice, answer.hasSensitivity);
        PutRange(json, "availableRange", m.availableRange);
        json.EndObject();
    }
    json.EndArray();
}

// What the reports need beyond the lists, after them so that every earlier key stays
// where it was: the relaxation's total profit, whether its basis is degenerate, per
// production and material (list order) its numbers and the total profit at the ends
// of each range, the bound it holds a production at, and each production's limits
// with the other numbers to make held.
void PutReportData(JsonWriter& json, const SolveAnswer& answer) {
    const bool ranged = answer.hasRanging;
    json.Number("relaxationProfit", answer.relaxationProfit, ranged);
    if (ranged) json.Bool("degenerate", answer.degenerate);
    else json.Key("degenerate").Null();
    json.Key("relaxation");
    // Without ranging the whole object gives way to one null, so the entries inside need no flags
    // of their own.
    if (!ranged) {
        json.Null();
    } else {
        json.BeginObject().Key("productions").BeginArray();
        for (const ProductionAnswer& p : answer.productions) {
            json.BeginObject().String("id", p.id).Number("relaxedNumber", p.relaxedNumber);
            PutRange(json, "profitRangeTotalProfit", p.profitRangeTotalProfit);
            json.Key("activeBound");
            // None means that the relaxation holds this production at neither bound, so there is
            // no dual or range to give.
            if (p.activeBound == BoundKind::None) {
                json.Null();
            } else {
                // Picks the word and the value together. With a minimum of 20 active, kind is
                // minimum and value is 20; the maximum is not mentioned.
                const bool minimum = p.activeBound == BoundKind::Minimum;
                json.BeginObject()
                    .Word("kind", minimum ? "minimum" : "maximum")
                    .Number("value", minimum ? p.minimum : p.maximum)
                    .Number("dual", p.boundDual);
                PutRange(json, "range", p.boundRange);
                PutRange(json, "rangeTotalProfit", p.boundRangeTotalProfit);
                json.EndObject();
            }
            json.EndObject();
        }
        json.EndArray().Key("materials").BeginArray();
        for (const MaterialAnswer& m : answer.materials) {
            json.BeginObject().String("id", m.id).Number("relaxedUse", m.relaxedUse);
            PutRange(json, "availableRangeTotalProfit", m.availableRangeTotalProfit);
            json.EndObject();
        }
        json.EndArray().EndObject();
    }
    json.Key("limits");
    // The early return skips the rest of the function, so anything added after the limits would be
    // missing whenever hasLimits is false.
    if (!answer.hasLimits) {
        json.Null();
        return;
    }
    json.BeginArray();
    for (const ProductionAnswer& p : answer.productions)
        json.BeginObject()
            .String("id", p.id)
            .Whole("lowest", p.lowestNumber)
            .Whole("highest", p.highestNumber)
            .Number("totalProfitAtLowest", p.totalProfitAtLowest)
            .Number("totalProfitAtHighest", p.totalProfitAtHighest)
            .EndObject();
    json.EndArray();
}

}  // namespace

std::string SolveAnswerJson(const SolveAnswer& answer, JsonLayout layout) {
    JsonWriter json(layout);
    // StatusName gives an empty word for Failed, so an answer with that status does not belong
    // here.
    json.BeginObject().String("plan", answer.planName).Word("status", StatusName(answer.status));
    PutProblems(json, answer);
    PutConflict(json, answer);
    // The node count is a long long written as a double, which is exact up to 2^53.
    json.Number("totalProfit", answer.totalProfit, answer.hasPlan)
        .Number("bound", answer.bound, answer.hasPlan)
        .Bool("sensitivity", answer.hasSensitivity)
        .Number("seconds", answer.seconds)
        .Number("nodes", static_cast<double>(answer.nodes));
    PutProductions(json, answer);
    PutMaterials(json, answer);
    PutReportData(json, answer);
    // Stands last, after the report data, so the keys before it keep their places.
    json.Whole("version", kVersion).EndObject();
    return json.Finish();
}

// Everything but the version sits under the key progress, which a solve answer does not have at
// its top level, so the two kinds of line can be told apart. The bound is given even before a plan
// is found, unlike in SolveAnswerJson, which ties it to hasPlan.
std::string ProgressJson(const SolveProgress& progress) {
    JsonWriter json;
    json.BeginObject()
        .Key("progress")
        .BeginObject()
        .Number("seconds", progress.seconds)
        .Number("nodes", static_cast<double>(progress.nodes))
        .Bool("hasPlan", progress.hasPlan)
        .Number("bestProfit", progress.bestProfit, progress.hasPlan)
        .Number("bound", progress.bound)
        .Key("foundBy");
    // An empty worker name means unknown. The time is then dropped with it, as foundAt would be a
    // bare 0.
    if (progress.hasPlan && !progress.foundBy.empty())
        json.BeginObject().Word("worker", progress.foundBy).Number("seconds", progress.foundAt).EndObject();
    else
        json.Null();
    // The first EndObject closes the progress object and the second the line, which puts the
    // version beside progress and not in it.
    json.EndObject()
        .Whole("version", kVersion)
        .EndObject();
    return json.Finish();
}

std::string SweepHeadJson(const SweepHead& head) {
    JsonWriter json;
    json.BeginObject()
        .String("plan", head.planName)
        .Whole("version", kVersion)
        .Word("vary", head.material ? "available" : "unitProfit")
        .String("id", head.id)
        .String("name", head.name)
        .Number("from", head.from)
        .Number("to", head.to)
        .Whole("steps", head.steps)
        .Key("productions")
        .BeginArray();
    // The steps carry no IDs, so this order is what gives their make lists a meaning.
    for (const Text& id : head.productions) json.String(id);
    json.EndArray().EndObject();
    return json.Finish();
}

std::string SweepStepJson(const SweepStep& step) {
    JsonWriter json;
    json.BeginObject()
        .Whole("step", step.step)
        .Number("value", step.value)
        .String("status", step.status)
        .Number("totalProfit", step.totalProfit, step.hasPlan)
        .Number("bound", step.bound, step.hasPlan)
        .Bool("planChanged", step.planChanged)
        .Key("make");
    // Null says that the step has no plan; an empty array would say that it has one over no
    // productions.
    if (step.hasPlan) {
        json.BeginArray();
        // Matched to the head by position: for head IDs A, B and C, a list of 4, 0, 7 makes none
        // of B. A zero has to stay in, or the later numbers would shift to the wrong production.
        for (const int number : step.make) json.Whole(number);
        json.EndArray();
    } else {
        json.Null();
    }
    json.Whole("version", kVersion).EndObject();
    return json.Finish();
}

}  // namespace tarnwick::protocol
