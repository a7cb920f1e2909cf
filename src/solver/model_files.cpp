// SPDX-License-Identifier: MIT
#include "solver/model_files.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "text/text_file.h"

namespace tarnwick::solver {

// Turns a plan model into LP or MPS text and saves it through SafeFileWriter. Both forms share the
// variable and row names, the number format and the legend at the top, so a solver's answer can be
// traced back to the plan. The model lists materials under each production, which suits the column
// order of MPS directly, while the LP form first regroups the entries by material. The two file
// writers check for numbers that are not finite before building any text; the text builders
// themselves rely on that check.
std::string ProductionVariable(size_t index) { return "x_" + std::to_string(index + 1); }

std::string MaterialRow(size_t index) { return "r_" + std::to_string(index + 1); }

namespace {

// Long rows are broken: some readers stop at 255 or 510 characters a line.
constexpr int kTermsPerLine = 8;

// The shortest text that reads back as the same double; no locale is involved.
std::string Number(double value) {
    // Also catches negative zero, which to_chars would write as "-0"; MpsText produces one when it
    // negates a profit of 0.
    if (value == 0) return "0";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars adds no terminating null, so the end comes from result.ptr.
    return std::string(buffer, result.ptr);
}

// Comments stay printable ASCII, which every reader accepts.
std::string Quoted(TextView text) {
    std::string out = "\"";
    for (char16_t c : text) {
        if (c == u'\\' || c == u'"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            // Six characters for the escape and one for the null fit in the eight.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
            out += escape;
        }
    }
    return out + "\"";
}

// Empty when the model can be written. Other kinds of problem don't stop the writing: a minimum
// above its maximum goes into the file as it is.
std::string NotFiniteReason(const PlanModel& model) {
    for (const PlanProblem& problem : FindPlanProblems(model))
        if (problem.kind == PlanProblem::Kind::NotFinite) return ToUtf8(problem.message);
    return {};
}

// `comment` must start every line, as the sign that makes the format's readers skip it.
void PutLegend(std::string& out, const PlanModel& model, const char* comment) {
    out += comment;
    out += " Tarnwick plan " + Quoted(model.planName) + "\n";
    out += comment;
    out += " Maximise the total profit; every number to make is a whole number between its\n";
    out += comment;
    out += " minimum and maximum; no plan material may be used beyond what is available.\n";
    for (size_t k = 0; k < model.productions.size(); ++k) {
        out += comment;
        out += " " + ProductionVariable(k) + ": production ID " + Quoted(model.productions[k].id) + ", name " +
               Quoted(model.productions[k].name) + "\n";
    }
    for (size_t j = 0; j < model.materials.size(); ++j) {
        out += comment;
        out += " " + MaterialRow(j) + ": material ID " + Quoted(model.materials[j].id) + ", name " +
               Quoted(model.materials[j].name) + "\n";
    }
}

// One linear expression of the LP form, broken into lines of a few terms.
class LpExpression {
public:
    explicit LpExpression(std::string& out) : out_(out) {}
    // The sign is written apart from the size: 2 and -3 give " 2 x_1 - 3 x_2", while a leading -3
    // gives " -3 x_1". The ninth term starts a new line.
    void Add(double coefficient, const std::string& variable) {
        if (terms_ > 0 && terms_ % kTermsPerLine == 0) out_ += "\n   ";
        if (coefficient < 0) out_ += terms_ ? " - " : " -";
        else if (terms_) out_ += " + ";
        else out_ += " ";
        out_ += Number(std::fabs(coefficient)) + " " + variable;
        ++terms_;
    }
    int Terms() const { return terms_; }

private:
    std::string& out_;
    int terms_ = 0;
};

// Succeeds only once Commit has; the first step to fail skips the rest and its error becomes the
// reason.
bool Save(const std::string& text, TextView path, std::string* reason, const SafeFileOptions& options) {
    SafeFileWriter file;
    if (file.Open(path, options) && file.Write(text.data(), text.size()) && file.Commit()) return true;
    if (reason) *reason = file.Error();
    return false;
}

}  // namespace

std::string LpText(const PlanModel& model) {
    const size_t n = model.productions.size();
    std::string out;
    PutLegend(out, model, "\\");
    // The format has no empty expressions, so a plan without productions gets one
    // stand-in variable, fixed at 0.
    const std::string standIn = "x_0";
    if (n == 0) out += "\\ x_0: no production; stands in for them and is fixed at 0\n";
    // Both branches yield a temporary string, which the const reference keeps alive to the end of
    // the function.
    const std::string& first = n ? ProductionVariable(0) : standIn;

    out += "Maximize\n profit:";
    {
        LpExpression objective(out);
        // Productions with no profit are listed too, with coefficient 0, so each variable appears
        // in the objective.
        for (size_t k = 0; k < n; ++k) objective.Add(model.productions[k].unitProfit, ProductionVariable(k));
        if (n == 0) objective.Add(0, standIn);
    }
    out += "\nSubject To\n";
    // Regroups the entries from per production to per material, as LP rows need. Since k rises,
    // the terms of a row come out in production order.
    std::vector<std::vector<std::pair<size_t, double>>> rows(model.materials.size());
    for (size_t k = 0; k < n; ++k)
        for (const ModelEntry& e : model.productions[k].entries) rows[e.material].emplace_back(k, e.amountPerUnit);
    for (size_t j = 0; j < rows.size(); ++j) {
        out += " " + MaterialRow(j) + ":";
        LpExpression row(out);
        for (const auto& [k, amount] : rows[j]) row.Add(amount, ProductionVariable(k));
        // A material no production uses still has to hold: 0 <= available.
        if (row.Terms() == 0) row.Add(0, first);
        out += " <= " + Number(model.materials[j].available) + "\n";
    }
    out += "Bounds\n";
    for (size_t k = 0; k < n; ++k) {
        const ModelProduction& p = model.productions[k];
        if (p.minimum == p.maximum)
            out += " " + ProductionVariable(k) + " = " + std::to_string(p.minimum) + "\n";
        else
            out += " " + std::to_string(p.minimum) + " <= " + ProductionVariable(k) + " <= " +
                   std::to_string(p.maximum) + "\n";
    }
    if (n == 0) out += " x_0 = 0\n";
    if (n) {
        out += "General\n";
        for (size_t k = 0; k < n; ++k) {
            // Breaks before every eighth name after the first, so k = 8 starts the second line.
            out += (k % kTermsPerLine == 0) ? (k ? "\n " : " ") : " ";
            out += ProductionVariable(k);
        }
        out += "\n";
    }
    out += "End\n";
    return out;
}

std::string MpsText(const PlanModel& model) {
    const size_t n = model.productions.size();
    std::string out;
    PutLegend(out, model, "*");
    // Not every reader knows OBJSENSE (glpsol refuses the file), but every one
    // minimises: so the file minimises the negated profit.
    out += "* The objective neg_profit is the total profit negated; minimise it.\n";
    out += "NAME plan\nROWS\n N neg_profit\n";
    // L makes a row "at most", the limit itself following in the RHS section.
    for (size_t j = 0; j < model.materials.size(); ++j) out += " L " + MaterialRow(j) + "\n";
    out += "COLUMNS\n";
    if (n) out += " MARKER 'MARKER' 'INTORG'\n";
    for (size_t k = 0; k < n; ++k) {
        const ModelProduction& p = model.productions[k];
        const std::string x = ProductionVariable(k);
        // Every column names the objective, so that it is declared even without entries.
        out += " " + x + " neg_profit " + Number(-p.unitProfit) + "\n";
        for (const ModelEntry& e : p.entries)
            out += " " + x + " " + MaterialRow(static_cast<size_t>(e.material)) + " " + Number(e.amountPerUnit) + "\n";
    }
    if (n) out += " MARKER 'MARKER' 'INTEND'\n";
    out += "RHS\n";
    // A row absent from this section has a right-hand side of 0, so zero limits can be left out.
    for (size_t j = 0; j < model.materials.size(); ++j)
        if (model.materials[j].available != 0)
            out += " rhs " + MaterialRow(j) + " " + Number(model.materials[j].available) + "\n";
    out += "BOUNDS\n";
    for (size_t k = 0; k < n; ++k) {
        const ModelProduction& p = model.productions[k];
        const std::string x = ProductionVariable(k);
        // Explicit bounds throughout: readers differ on an integer column's default.
        if (p.minimum == p.maximum) {
            out += " FX bnd " + x + " " + std::to_string(p.minimum) + "\n";
        } else {
            out += " LO bnd " + x + " " + std::to_string(p.minimum) + "\n";
            out += " UP bnd " + x + " " + std::to_string(p.maximum) + "\n";
        }
    }
    out += "ENDATA\n";
    return out;
}

bool WriteLpFile(const PlanModel& model, TextView path, std::string* reason, const SafeFileOptions& options) {
    // Checked before Save, so a refused model leaves any file at `path` untouched.
    if (std::string why = NotFiniteReason(model); !why.empty()) {
        if (reason) *reason = why;
        return false;
    }
    return Save(LpText(model), path, reason, options);
}

bool WriteMpsFile(const PlanModel& model, TextView path, std::string* reason, const SafeFileOptions& options) {
    if (std::string why = NotFiniteReason(model); !why.empty()) {
        if (reason) *reason = why;
        return false;
    }
    return Save(MpsText(model), path, reason, options);
}

}  // namespace tarnwick::solver
