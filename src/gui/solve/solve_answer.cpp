// SPDX-License-Identifier: MIT
#include "solve/solve_answer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <limits>

namespace solve {

namespace {

// Reads one JSON line from the solver into a Progress or a Result. ReadAnswerLine parses the line
// and looks for a progress object first; any other object goes to ReadResult, which uses the small
// readers here for names, numbers and ranges. An unknown status, an unknown conflict kind or a
// missing main list makes the line unreadable, while other absent fields become 0, false or empty
// text. Status::Failed has no name in the table, so no line can produce it.
bool ReadStatus(const QString& name, Status& status) {
    static const std::pair<const char*, Status> kNames[] = {
        {"optimal", Status::Optimal},
        {"infeasible", Status::Infeasible},
        {"notSolvable", Status::NotSolvable},
        {"stoppedWithPlan", Status::StoppedWithPlan},
        {"stoppedWithoutPlan", Status::StoppedWithoutPlan},
    };
    for (const auto& [text, value] : kNames)
        if (name == QLatin1String(text)) {
            status = value;
            return true;
        }
    return false;
}

// The solver writes a number that is not finite, or one that only a plan has when
// there is none, as null; it reads as 0 here, and the pane shows no plan's numbers.
double Number(const QJsonObject& object, const char* key) { return object.value(QLatin1String(key)).toDouble(); }

// Anything but an array of two gives an unknown range. A side that is not a number becomes
// infinite in its own direction: [null, 12.5] reads as known, from minus infinity to 12.5.
ValueRange Range(const QJsonObject& object, const char* key) {
    const QJsonArray sides = object.value(QLatin1String(key)).toArray();
    if (sides.size() != 2) return {};
    const auto side = [](const QJsonValue& value, double open) { return value.isDouble() ? value.toDouble() : open; };
    const double infinity = std::numeric_limits<double>::infinity();
    return {true, side(sides[0], -infinity), side(sides[1], infinity)};
}

bool ReadConflictKind(const QString& name, ConflictLimit::Kind& kind) {
    if (name == QLatin1String("material")) kind = ConflictLimit::Kind::Material;
    else if (name == QLatin1String("minimum")) kind = ConflictLimit::Kind::Minimum;
    else if (name == QLatin1String("maximum")) kind = ConflictLimit::Kind::Maximum;
    else return false;
    return true;
}

// Fills a local Result and moves it out only at the end, so a line rejected halfway through leaves
// the caller's result untouched.
bool ReadResult(const QJsonObject& object, Result& result) {
    Result read;
    if (!ReadStatus(object.value(QLatin1String("status")).toString(), read.status)) return false;
    const QJsonValue productions = object.value(QLatin1String("productions"));
    const QJsonValue materials = object.value(QLatin1String("materials"));
    const QJsonValue problems = object.value(QLatin1String("problems"));
    // These three lists must be present even when empty. The conflict list may be missing, as it
    // then reads as an empty array.
    if (!productions.isArray() || !materials.isArray() || !problems.isArray()) return false;
    read.statusName = object.value(QLatin1String("status")).toString();
    read.planName = object.value(QLatin1String("plan")).toString();
    // Derived from the status rather than read from the line, so the two cannot disagree.
    read.hasPlan = read.status == Status::Optimal || read.status == Status::StoppedWithPlan;
    read.totalProfit = Number(object, "totalProfit");
    read.bound = Number(object, "bound");
    read.hasSensitivity = object.value(QLatin1String("sensitivity")).toBool();
    read.seconds = Number(object, "seconds");
    // The count passes through a double, which is exact for whole numbers up to 2^53.
    read.nodes = static_cast<long long>(Number(object, "nodes"));
    for (const QJsonValue& value : problems.toArray())
        read.problems << value.toObject().value(QLatin1String("message")).toString();
    for (const QJsonValue& value : object.value(QLatin1String("conflict")).toArray()) {
        const QJsonObject c = value.toObject();
        ConflictLimit limit;
        // One unknown kind rejects the whole line, because a conflict shown with a limit left out
        // would be misleading.
        if (!ReadConflictKind(c.value(QLatin1String("kind")).toString(), limit.kind)) return false;
        limit.id = c.value(QLatin1String("id")).toString();
        limit.name = c.value(QLatin1String("name")).toString();
        limit.limit = Number(c, "limit");
        read.conflict.push_back(limit);
    }
    read.wholeNumbersOnly = object.value(QLatin1String("wholeNumbersOnly")).toBool();
    for (const QJsonValue& value : productions.toArray()) {
        const QJsonObject p = value.toObject();
        // The values are given in the member order of ProductionResult, so reordering that struct
        // means reordering this list. toInt gives 0 for null and for a number that is not whole,
        // such as 2.5.
        read.productions.push_back({p.value(QLatin1String("id")).toString(), p.value(QLatin1String("name")).toString(),
                                    p.value(QLatin1String("numberToMake")).toInt(),
                                    p.value(QLatin1String("minimum")).toInt(),
                                    p.value(QLatin1String("maximum")).toInt(), Number(p, "unitProfit"),
                                    Number(p, "reducedCost"), Range(p, "profitRange")});
    }
    for (const QJsonValue& value : materials.toArray()) {
        const QJsonObject m = value.toObject();
        // Follows the member order of MaterialResult. Neighbouring members of the same type, such
        // as used, available and slack, could be swapped without a compile error.
        read.materials.push_back({m.value(QLatin1String("id")).toString(), m.value(QLatin1String("name")).toString(),
                                  Number(m, "used"), Number(m, "available"), Number(m, "slack"),
                                  m.value(QLatin1String("binding")).toBool(), Number(m, "shadowPrice"),
                                  Range(m, "availableRange")});
    }
    result = std::move(read);
    return true;
}

}  // namespace

LineKind ReadAnswerLine(const QByteArray& line, Progress& progress, Result& result) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return LineKind::Unreadable;
    const QJsonObject object = document.object();
    const QJsonValue report = object.value(QLatin1String("progress"));
    // Every field of progress is overwritten, so one missing from this report goes back to 0 or
    // false instead of keeping its value from the report before.
    if (report.isObject()) {
        const QJsonObject p = report.toObject();
        progress.seconds = Number(p, "seconds");
        progress.nodes = static_cast<long long>(Number(p, "nodes"));
        progress.hasPlan = p.value(QLatin1String("hasPlan")).toBool();
        progress.bestProfit = Number(p, "bestProfit");
        progress.bound = Number(p, "bound");
        return LineKind::Progress;
    }
    return ReadResult(object, result) ? LineKind::Result : LineKind::Unreadable;
}

}  // namespace solve
