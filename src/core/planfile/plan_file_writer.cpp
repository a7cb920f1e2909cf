// SPDX-License-Identifier: MIT
// Writing a plan file: each line composed whole, then handed to the UTF-16 file.
#include <string_view>

#include "planfile/carried_text.h"
#include "planfile/plan_file.h"
#include "text/number.h"
#include "text/text_file.h"

namespace tarnwick {

namespace {

// Appends ASCII markup to a line of UTF-16 text, widening in place (appending a
// range of another character type would build a temporary text each time).
void Put(Text& line, std::string_view ascii) {
    // Existing text stays in front, so calls chain to build one line. The cast through unsigned
    // char keeps a byte above 0x7F from being sign-extended into a wrong unit.
    const size_t old = line.size();
    line.resize(old + ascii.size());
    for (size_t i = 0; i < ascii.size(); ++i) line[old + i] = static_cast<char16_t>(static_cast<unsigned char>(ascii[i]));
}

void PutAmount(Text& line, float value) { Put(line, FormatFixed2(value, 5)); }

void PutCount(Text& line, long long value) { Put(line, std::to_string(value)); }

// Composes each line whole, then hands it to the file.
class PlanFileComposer {
public:
    explicit PlanFileComposer(Utf16FileWriter& file) : file_(file) {}

    // The order of lines is the one PlanFileParser demands, since it checks them one after
    // another. Each count must equal the number of records that follow: the parser loops that many
    // times and then expects the next part, so a count off by one fails the reading.
    void Write(const Plan& plan) {
        Line("<?xml version=\"1.0\" standalone=\"yes\" ?>\n");
        // The name is written here, but ReadPlanFile takes the plan's name from the path and the
        // parser only checks that the tag is there.
        TextElement("<tarnwick name=\"", plan.name, "\">\n");
        CountElement("<material_list count=\"", plan.materials.count, "\">\n");
        for (const Material* m = plan.materials.head; m; m = m->next) {
            TextElement("  <material id=\"", m->id, "\">\n");
            TextElement("    <name>", m->name, "</name>\n");
            AmountElement("    <price>", m->price, "</price>\n");
            AmountElement("    <amount>", m->available, "</amount>\n");
            Line("  </material>\n");
        }
        Line("</material_list>\n");
        CountElement("<production_list count=\"", plan.productions.count, "\">\n");
        for (const Production* p = plan.productions.head; p; p = p->next) WriteProduction(*p);
        Line("</production_list>\n");
        Line("</tarnwick>");
    }

private:
    void WriteProduction(const Production& p) {
        // ProductionsAhead finds its starting point by comparing a line's start with exactly this
        // text, two leading spaces included. Another indent would leave the second thread without
        // a start, and one thread would read the whole file.
        TextElement("  <production id=\"", p.id, "\">\n");
        TextElement("    <name>", p.name, "</name>\n");
        AmountElement("    <price>", p.price, "</price>\n");
        AmountElement("    <cost>", p.cost, "</cost>\n");
        // Only the two numbers are written, not the label, which the reader rebuilds from the name
        // and these texts. The fields are unsigned 16-bit, so a -1 once read from a file goes out
        // as 65535.
        Put(line_, "    <number>[");
        PutCount(line_, p.minimum);
        Put(line_, ",");
        PutCount(line_, p.maximum);
        Put(line_, "]</number>\n");
        Emit();
        CountElement("    <ingredients count=\"", p.ingredients.count, "\">\n");
        for (const Material* i = p.ingredients.head; i; i = i->next) {
            TextElement("      <ingredient id=\"", i->id, "\">\n");
            TextElement("\t<name>", i->name, "</name>\n");
            // Ingredients share the Material type with the material list, but their <amount> is
            // amountPerUnit, where a listed material's is `available`. The reader's steps make the
            // same distinction.
            AmountElement("        <amount>", i->amountPerUnit, "</amount>\n");
            AmountElement("        <price>", i->price, "</price>\n");
            Line("      </ingredient>\n");
        }
        Line("    </ingredients>\n");
        Line("  </production>\n");
    }

    void Line(std::string_view markup) {
        Put(line_, markup);
        Emit();
    }

    void CountElement(std::string_view open, long long count, std::string_view close) {
        Put(line_, open);
        PutCount(line_, count);
        Put(line_, close);
        Emit();
    }

    // The value goes in as it stands, with no escaping. PreparePlanFile has by then refused a plan
    // holding text that would not read back.
    void TextElement(std::string_view open, const Text& value, std::string_view close) {
        Put(line_, open);
        line_ += value;
        Put(line_, close);
        Emit();
    }

    void AmountElement(std::string_view open, float value, std::string_view close) {
        Put(line_, open);
        PutAmount(line_, value);
        Put(line_, close);
        Emit();
    }

    // Each line ends here, leaving line_ empty for the next. A line put together without this call
    // would run into the one after it. The result of writing is not looked at here;
    // PreparePlanFile goes by what Prepare() returns.
    void Emit() {
        file_.Write(line_);
        line_.clear();
    }

    Utf16FileWriter& file_;
    Text line_;
};

}  // namespace

// Stops short of the commit, which is left to the caller through `file`. `reason` may be null and
// is set only on failure.
bool PreparePlanFile(const Plan& plan, TextView path, Utf16FileWriter& file, std::string* reason,
                     const SafeFileOptions& options) {
    // A text that would not read back as it was is refused before anything is written.
    if (const auto uncarried = FindUncarriedText(plan)) {
        if (reason) *reason = DescribeUncarriedText(*uncarried);
        return false;
    }
    bool ok = file.Open(path, options);
    if (ok) {
        PlanFileComposer(file).Write(plan);
        ok = file.Prepare();
    }
    // Serves a failed Open and a failed Prepare alike, as both leave their error in the file
    // object.
    if (!ok && reason) *reason = file.Error();
    return ok;
}

// A failed preparation has already filled `reason`, so only a failed commit sets it here.
bool WritePlanFile(const Plan& plan, TextView path, std::string* reason, const SafeFileOptions& options) {
    Utf16FileWriter file;
    if (!PreparePlanFile(plan, path, file, reason, options)) return false;
    if (file.Commit()) return true;
    if (reason) *reason = file.Error();
    return false;
}

}  // namespace tarnwick
