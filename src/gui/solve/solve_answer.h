// SPDX-License-Identifier: MIT
#pragma once
// The solver process's answer as the result pane shows it, read from the JSON lines
// of `tarnwick-cli solve --progress=json-lines`: progress lines while the search
// goes on, then one result line.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace solve {

enum class Status {
    Optimal,             // the best plan there is
    Infeasible,          // no plan keeps every bound and material; see problems
    NotSolvable,         // the plan holds numbers that are not finite; see problems
    StoppedWithPlan,     // Cancel or the time limit stopped the search; the best plan found is given
    StoppedWithoutPlan,  // stopped before any plan was found
    Failed,              // the solver process gave no answer; see failure
};

struct Progress {
    double seconds = 0;
    long long nodes = 0;
    bool hasPlan = false;
    double bestProfit = 0;  // when hasPlan
    double bound = 0;
};

// The range over which a price of the linear relaxation holds; a side the solver
// wrote as null is unbounded (infinite).
struct ValueRange {
    bool known = false;  // false when the solver gave none (no plan)
    double low = 0;
    double high = 0;
};

// One limit of a set that cannot all be met together.
struct ConflictLimit {
    enum class Kind { Material, Minimum, Maximum };
    Kind kind = Kind::Material;
    QString id;
    QString name;
    double limit = 0;
};

struct ProductionResult {
    QString id;
    QString name;
    int numberToMake = 0;
    int minimum = 0;
    int maximum = 0;
    double unitProfit = 0;
    double reducedCost = 0;  // of the linear relaxation
    ValueRange profitRange;  // of the unit profit
};

struct MaterialResult {
    QString id;
    QString name;
    double used = 0;
    double available = 0;
    double slack = 0;
    bool binding = false;
    double shadowPrice = 0;  // of the linear relaxation
    ValueRange availableRange;
};

struct Result {
    Status status = Status::StoppedWithoutPlan;
    QStringList problems;  // Infeasible, NotSolvable: one message each
    QString failure;       // Failed: what went wrong, for the user
    QString statusName;    // as the solver wrote it ("optimal", ...)
    QString planName;
    // Infeasible: the limits that cannot all be met together, or that only whole
    // numbers fail them.
    std::vector<ConflictLimit> conflict;
    bool wholeNumbersOnly = false;
    bool hasPlan = false;  // Optimal, StoppedWithPlan
    double totalProfit = 0;
    double bound = 0;
    std::vector<ProductionResult> productions;  // the plan's list order
    std::vector<MaterialResult> materials;      // the plan's list order
    bool hasSensitivity = false;
    double seconds = 0;
    long long nodes = 0;
};

enum class LineKind { Progress, Result, Unreadable };

// Reads one line of the solver's output into `progress` or `result`, whichever it
// is; a line that is neither leaves both as they were.
LineKind ReadAnswerLine(const QByteArray& line, Progress& progress, Result& result);

}  // namespace solve
