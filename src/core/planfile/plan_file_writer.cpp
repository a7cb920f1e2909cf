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

    void Write(const Plan& plan) {
        Put(line_, "<?xml version=\"1.0\" standalone=\"yes\" ?>\n");
        Emit();
        Put(line_, "<tarnwick name=\"");
        line_ += plan.name;
        Put(line_, "\">\n");
        Emit();

        Put(line_, "<material_list count=\"");
        PutCount(line_, plan.materials.count);
        Put(line_, "\">\n");
        Emit();
        for (const Material* m = plan.materials.head; m; m = m->next) {
            Put(line_, "  <material id=\"");
            line_ += m->id;
            Put(line_, "\">\n");
            Emit();
            TextElement("    <name>", m->name, "</name>\n");
            AmountElement("    <price>", m->price, "</price>\n");
            AmountElement("    <amount>", m->available, "</amount>\n");
            Put(line_, "  </material>\n");
            Emit();
        }
        Put(line_, "</material_list>\n");
        Emit();

        Put(line_, "<production_list count=\"");
        PutCount(line_, plan.productions.count);
        Put(line_, "\">\n");
        Emit();
        for (const Production* p = plan.productions.head; p; p = p->next) WriteProduction(*p);
        Put(line_, "</production_list>\n");
        Emit();
        Put(line_, "</tarnwick>");
        Emit();
    }

private:
    void WriteProduction(const Production& p) {
        Put(line_, "  <production id=\"");
        line_ += p.id;
        Put(line_, "\">\n");
        Emit();
        TextElement("    <name>", p.name, "</name>\n");
        AmountElement("    <price>", p.price, "</price>\n");
        AmountElement("    <cost>", p.cost, "</cost>\n");
        Put(line_, "    <number>[");
        PutCount(line_, p.minimum);
        Put(line_, ",");
        PutCount(line_, p.maximum);
        Put(line_, "]</number>\n");
        Emit();
        Put(line_, "    <ingredients count=\"");
        PutCount(line_, p.ingredients.count);
        Put(line_, "\">\n");
        Emit();
        for (const Material* i = p.ingredients.head; i; i = i->next) {
            Put(line_, "      <ingredient id=\"");
            line_ += i->id;
            Put(line_, "\">\n");
            Emit();
            TextElement("\t<name>", i->name, "</name>\n");
            AmountElement("        <amount>", i->amountPerUnit, "</amount>\n");
            AmountElement("        <price>", i->price, "</price>\n");
            Put(line_, "      </ingredient>\n");
            Emit();
        }
        Put(line_, "    </ingredients>\n");
        Emit();
        Put(line_, "  </production>\n");
        Emit();
    }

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

    void Emit() {
        file_.Write(line_);
        line_.clear();
    }

    Utf16FileWriter& file_;
    Text line_;
};

}  // namespace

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
    if (!ok && reason) *reason = file.Error();
    return ok;
}

bool WritePlanFile(const Plan& plan, TextView path, std::string* reason, const SafeFileOptions& options) {
    Utf16FileWriter file;
    if (!PreparePlanFile(plan, path, file, reason, options)) return false;
    if (file.Commit()) return true;
    if (reason) *reason = file.Error();
    return false;
}

}  // namespace tarnwick
