// SPDX-License-Identifier: MIT
#pragma once
// Random plans and the checks that a plan file round trip must pass; shared by the
// core tests and the fuzz targets, so it uses no test framework.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "export/workbook.h"
#include "model/plan.h"
#include "planfile/carried_text.h"
#include "planfile/plan_file.h"
#include "text/number.h"
#include "workbook_reader.h"

namespace tarnwick::testing {

// A source of choices: a pseudo-random generator in the tests, the fuzzer's bytes in
// the fuzz targets.
class Chooser {
public:
    virtual ~Chooser() = default;
    virtual uint32_t Below(uint32_t bound) = 0;  // 0 .. bound-1; bound > 0
    bool OneIn(uint32_t n) { return Below(n) == 0; }
};

// The records of a plan as plain values, before a list has trimmed or refused them.
struct MaterialSpec {
    Text id, name;
    float price = 0, amountPerUnit = 0, available = 0;
};
struct ProductionSpec {
    Text id, name;
    float price = 0, cost = 0;
    uint16_t minimum = 0, maximum = 0;
    std::vector<MaterialSpec> ingredients;
};
struct PlanSpec {
    Text name;
    std::vector<MaterialSpec> materials;
    std::vector<ProductionSpec> productions;
};

inline void AppendCodePoint(Text& text, char32_t cp) {
    if (cp >= 0x10000) {
        cp -= 0x10000;
        text += char16_t(0xD800 + (cp >> 10));
        text += char16_t(0xDC00 + (cp & 0x3FF));
    } else {
        text += char16_t(cp);  // a surrogate here stands alone
    }
}

// Texts from all of Unicode, with the pieces that matter to the plan file and to XML
// well represented: markers and their fragments, quotes, line breaks, white space,
// characters that XML forbids, unpaired surrogates.
inline Text RandomText(Chooser& choose, uint32_t maxPieces) {
    static const std::vector<Text> kPieces = {
        u"</name>", u"</", u"<name>", u"\"", u"<", u">", u"&", u"&amp;", u"'", u"/", u"\n", u"\r", u"\r\n",
        u"\t", Text(1, u'\0'), u"\uFFFE", u"\uFFFF", u"\xD800", u"\xDFFF", u"\U0001F600", u" ", u"\u00A0",
        u"\u0085", u"\u3000", u"]]>", u"id=\"", u"</material>", u"<?xml", u"count=\"", u"[1,2]", u",", u"]",
        u"inf", u"nan", u"\x01", u"\x1F", u"\x7F", u"A", u"a", u"Z", u"z", u"0", u"9", u"\u00E9", u"\u00C9",
    };
    Text text;
    const uint32_t pieces = choose.Below(maxPieces + 1);
    for (uint32_t i = 0; i < pieces; ++i) {
        switch (choose.Below(4)) {
        case 0: text += kPieces[choose.Below(static_cast<uint32_t>(kPieces.size()))]; break;
        case 1: AppendCodePoint(text, choose.Below(0x110000)); break;
        case 2: AppendCodePoint(text, choose.Below(0x10000)); break;
        default: text += char16_t(u'a' + choose.Below(26)); break;
        }
    }
    return text;
}

// Amounts at the edges as well as ordinary ones: zeros of both signs, cents, the
// float range's ends, subnormals, infinities, NaN, any bit pattern.
inline float RandomAmount(Chooser& choose) {
    constexpr float kMax = std::numeric_limits<float>::max();
    switch (choose.Below(10)) {
    case 0: return 0.0f;
    case 1: return -0.0f;
    case 2: return static_cast<float>(static_cast<int32_t>(choose.Below(2000001)) - 1000000) / 100.0f;
    case 3: return choose.OneIn(2) ? kMax : -kMax;
    case 4: return choose.OneIn(2) ? std::numeric_limits<float>::denorm_min() : std::numeric_limits<float>::min();
    case 5: return choose.OneIn(2) ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    case 6: return std::numeric_limits<float>::quiet_NaN();
    case 7: return static_cast<float>(choose.Below(1u << 25)) + 0.5f;
    default: {
        const uint32_t high = choose.Below(1u << 16), low = choose.Below(1u << 16);
        return std::bit_cast<float>(high << 16 | low);
    }
    }
}

inline uint16_t RandomCount(Chooser& choose) {
    switch (choose.Below(3)) {
    case 0: return static_cast<uint16_t>(choose.Below(10));
    case 1: return 65535;
    default: return static_cast<uint16_t>(choose.Below(65536));
    }
}

inline MaterialSpec RandomMaterial(Chooser& choose, uint32_t maxPieces) {
    MaterialSpec m;
    m.id = RandomText(choose, maxPieces);
    m.name = RandomText(choose, maxPieces);
    m.price = RandomAmount(choose);
    m.amountPerUnit = RandomAmount(choose);
    m.available = RandomAmount(choose);
    return m;
}

struct PlanLimits {
    uint32_t materials = 8, productions = 6, ingredients = 5, pieces = 10;
};

inline PlanSpec RandomPlanSpec(Chooser& choose, const PlanLimits& limits = {}) {
    PlanSpec plan;
    plan.name = RandomText(choose, limits.pieces);
    for (uint32_t n = choose.Below(limits.materials + 1); n > 0; --n)
        plan.materials.push_back(RandomMaterial(choose, limits.pieces));
    for (uint32_t n = choose.Below(limits.productions + 1); n > 0; --n) {
        ProductionSpec p;
        p.id = RandomText(choose, limits.pieces);
        p.name = RandomText(choose, limits.pieces);
        p.price = RandomAmount(choose);
        p.cost = RandomAmount(choose);
        p.minimum = RandomCount(choose);
        p.maximum = RandomCount(choose);
        for (uint32_t k = choose.Below(limits.ingredients + 1); k > 0; --k)
            p.ingredients.push_back(RandomMaterial(choose, limits.pieces));
        plan.productions.push_back(std::move(p));
    }
    return plan;
}

// Edits every text until the plan file can carry it, as a user would after the
// application refused it.
inline void ReplaceEvery(Text& text, TextView what, TextView with) {
    for (size_t at = text.find(what); at != Text::npos; at = text.find(what, at)) text.replace(at, what.size(), with);
}
inline void MakeCarriable(Text& text, bool (*canCarry)(TextView)) {
    while (!canCarry(text)) {
        ReplaceEvery(text, u"\n", u"");
        ReplaceEvery(text, u"\"", u"'");
        ReplaceEvery(text, u"</", u"<");  // covers "</name>" too
        if (text.size() > kMaxCarriedText) text.resize(kMaxCarriedText);
    }
}
inline void MakeCarriable(PlanSpec& plan) {
    MakeCarriable(plan.name, CanCarryPlanName);
    for (MaterialSpec& m : plan.materials) {
        MakeCarriable(m.id, CanCarryId);
        MakeCarriable(m.name, CanCarryMaterialName);
    }
    for (ProductionSpec& p : plan.productions) {
        MakeCarriable(p.id, CanCarryId);
        MakeCarriable(p.name, CanCarryProductionName);
        for (MaterialSpec& i : p.ingredients) {
            MakeCarriable(i.id, CanCarryId);
            MakeCarriable(i.name, CanCarryProductionName);
        }
    }
}

inline Material* NewMaterial(const MaterialSpec& spec) {
    auto* m = new Material;
    m->id = spec.id;
    m->name = spec.name;
    m->price = spec.price;
    m->amountPerUnit = spec.amountPerUnit;
    m->available = spec.available;
    return m;
}

// Fills an empty plan through the lists' Add, which trims and refuses repeated IDs.
inline void BuildPlan(const PlanSpec& spec, Plan& plan) {
    plan.name = spec.name;
    for (const MaterialSpec& m : spec.materials) plan.materials.Add(NewMaterial(m));
    for (const ProductionSpec& s : spec.productions) {
        auto* p = new Production;
        p->id = s.id;
        p->name = s.name;
        p->price = s.price;
        p->cost = s.cost;
        p->minimum = s.minimum;
        p->maximum = s.maximum;
        for (const MaterialSpec& i : s.ingredients) p->ingredients.Add(NewMaterial(i));
        plan.productions.Add(p);
    }
}

// "" when the list keeps its rules: links both ways, count, trimmed texts, unique
// IDs and name order ignoring ASCII case, every ID found again.
template <typename Record>
std::string ListFault(const RecordList<Record>& list) {
    int32_t walked = 0;
    const Record* prev = nullptr;
    std::set<Text> ids;
    for (const Record* r = list.head; r; r = r->next) {
        if (++walked > list.count) return "more records than the count";
        if (r->prev != prev) return "a record's prev link is wrong";
        if (prev && CompareIgnoringAsciiCase(prev->name, r->name) > 0) return "names out of order";
        if (Trimmed(r->id) != r->id || Trimmed(r->name) != r->name) return "an untrimmed ID or name";
        Text folded = r->id;
        for (char16_t& c : folded) c = FoldAscii(c);
        if (!ids.insert(folded).second) return "a repeated ID";
        if (list.FindById(r->id) != r) return "an ID not found again";
        prev = r;
    }
    if (walked != list.count) return "fewer records than the count";
    if (list.tail != prev) return "the tail is not the last record";
    return "";
}

inline std::string PlanFault(const Plan& plan) {
    std::string fault = ListFault(plan.materials);
    if (!fault.empty()) return "plan materials: " + fault;
    fault = ListFault(plan.productions);
    if (!fault.empty()) return "productions: " + fault;
    for (const Production* p = plan.productions.head; p; p = p->next) {
        fault = ListFault(p->ingredients);
        if (!fault.empty()) return "ingredients: " + fault;
    }
    return "";
}

// An amount as the plan file holds it.
inline std::string Stored(float value) { return FormatFixed2(value); }

// "" when `read` holds what `written` gives through the plan file: the same records
// and texts, amounts as written, labels rebuilt, the fields the file does not hold
// at 0, and within each run of names that compare equal the order reversed.
template <typename Record, typename Same>
std::string CompareLists(const RecordList<Record>& written, const RecordList<Record>& read, Same same) {
    if (written.count != read.count) return "the count differs";
    const Record* w = written.head;
    const Record* r = read.head;
    while (w) {
        std::vector<const Record*> group;
        const Record* first = w;
        for (; w && EqualIgnoringAsciiCase(w->name, first->name); w = w->next) group.push_back(w);
        for (auto it = group.rbegin(); it != group.rend(); ++it, r = r->next) {
            if (!r) return "a record is missing";
            if (r->id != (*it)->id) return "record order or ID differs";
            if (r->name != (*it)->name) return "a name differs";
            std::string fault = same(**it, *r);
            if (!fault.empty()) return fault;
        }
    }
    return "";
}

inline std::string ReadBackFault(const Plan& written, const Plan& read) {
    std::string fault = CompareLists(written.materials, read.materials, [](const Material& w, const Material& r) {
        if (Stored(w.price) != Stored(r.price) || Stored(w.available) != Stored(r.available))
            return std::string("a plan material's amount differs");
        return std::string(r.amountPerUnit == 0 ? "" : "a plan material's amount per unit is not 0");
    });
    if (!fault.empty()) return "plan materials: " + fault;
    fault = CompareLists(written.productions, read.productions, [](const Production& w, const Production& r) {
        if (Stored(w.price) != Stored(r.price) || Stored(w.cost) != Stored(r.cost))
            return std::string("a production's price or cost differs");
        if (w.minimum != r.minimum || w.maximum != r.maximum) return std::string("minimum or maximum differs");
        const Text label = w.name + u"[" + FormatCount(w.minimum) + u"," + FormatCount(w.maximum) + u"]";
        if (r.label != label) return std::string("the label is not rebuilt from the name and numbers");
        const std::string inner = CompareLists(w.ingredients, r.ingredients, [](const Material& a, const Material& b) {
            if (Stored(a.amountPerUnit) != Stored(b.amountPerUnit) || Stored(a.price) != Stored(b.price))
                return std::string("an ingredient's amount or price differs");
            return std::string(b.available == 0 ? "" : "an ingredient's available amount is not 0");
        });
        return inner.empty() ? inner : "ingredients: " + inner;
    });
    return fault.empty() ? fault : "productions: " + fault;
}

// Everything a plan holds, in list order, as one line of text.
inline std::string DescribePlan(const Plan& plan) {
    std::string out = ToUtf8(plan.name) + "|";
    for (const Material* m = plan.materials.head; m; m = m->next)
        out += ToUtf8(m->id) + ":" + ToUtf8(m->name) + ":" + FormatShortest(m->price) + ":" +
               FormatShortest(m->available) + ":" + FormatShortest(m->amountPerUnit) + " ";
    out += "|";
    for (const Production* p = plan.productions.head; p; p = p->next) {
        out += ToUtf8(p->id) + ":" + ToUtf8(p->name) + ":" + ToUtf8(p->label) + ":" + FormatShortest(p->price) + ":" +
               FormatShortest(p->cost) + ":" + std::to_string(p->minimum) + ":" + std::to_string(p->maximum) + "(";
        for (const Material* i = p->ingredients.head; i; i = i->next)
            out += ToUtf8(i->id) + ":" + ToUtf8(i->name) + ":" + FormatShortest(i->amountPerUnit) + ":" +
                   FormatShortest(i->price) + ":" + FormatShortest(i->available) + " ";
        out += ") ";
    }
    return out;
}

// "" when two descriptions are the same; otherwise where they part, briefly, as
// descriptions of large plans are too long to show whole.
inline std::string PlanDifference(const std::string& got, const std::string& expected) {
    if (got == expected) return "";
    const size_t at = static_cast<size_t>(
        std::mismatch(got.begin(), got.begin() + static_cast<long>(std::min(got.size(), expected.size())), expected.begin())
            .first - got.begin());
    const size_t from = at < 60 ? 0 : at - 60;
    return "at " + std::to_string(at) + ": \"" + got.substr(from, 120) + "\" where \"" + expected.substr(from, 120) +
           "\" was expected";
}

inline std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines of a plan file's bytes, sorted: two files with the same lines in another
// order give the same result.
inline std::vector<std::string> SortedLines(const std::string& bytes) {
    std::vector<std::string> lines;
    const std::string crlf("\r\0\n\0", 4);
    size_t start = 0;
    for (size_t at = bytes.find(crlf); at != std::string::npos; at = bytes.find(crlf, start)) {
        lines.push_back(bytes.substr(start, at - start));
        start = at + crlf.size();
    }
    lines.push_back(bytes.substr(start));
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Takes a plan that was written to `path` (with the bytes `first`) through two more
// rounds of reading and writing: each read gives the same records, the second file
// has the same lines, the third the same bytes (each read reverses the order among
// equal names, so two reads restore it). "" when all holds.
inline std::string ReReadFault(const Plan& plan, const Text& path, const std::string& first) {
    const std::string file = ToUtf8(path);
    Plan read;
    if (ReadPlanFile(read, path) != ReadOutcome::Read) return "the written file does not read";
    std::string fault = PlanFault(read);
    if (!fault.empty()) return "after reading: " + fault;
    fault = ReadBackFault(plan, read);
    if (!fault.empty()) return "read back: " + fault;
    read.name = plan.name;  // the reader names a plan after its file
    std::string reason;
    if (!WritePlanFile(read, path, &reason)) return "the read plan is refused: " + reason;
    if (SortedLines(FileBytes(file)) != SortedLines(first)) return "the second file has other lines";
    Plan again;
    if (ReadPlanFile(again, path) != ReadOutcome::Read) return "the second file does not read";
    again.name = plan.name;
    if (!WritePlanFile(again, path, &reason)) return "the plan read twice is refused: " + reason;
    if (FileBytes(file) != first) return "the third file differs from the first";
    return "";
}

// Whether every number that the workbook holds for `plan` is finite: the available
// amounts, each production's unit profit (price less cost, in single precision) and
// the amount of each plan material that each production needs.
inline bool WorkbookNumbersFinite(const Plan& plan) {
    for (const Material* m = plan.materials.head; m; m = m->next) {
        if (!std::isfinite(m->available)) return false;
        for (const Production* p = plan.productions.head; p; p = p->next) {
            const Material* need = p->ingredients.FindById(m->id);
            if (need && !std::isfinite(need->amountPerUnit)) return false;
        }
    }
    for (const Production* p = plan.productions.head; p; p = p->next)
        if (!std::isfinite(p->price - p->cost)) return false;
    return true;
}

// Writes the plan's workbook at `file`: it must be written unless a number in it is
// not finite, and what is written must keep WorkbookFault's rules. "" when all holds.
inline std::string WorkbookWriteFault(const Plan& plan, const std::string& file) {
    std::string reason;
    const bool written = WriteWorkbook(plan, FromUtf8(file), &reason);
    if (!written) return WorkbookNumbersFinite(plan) ? "refused: " + reason : "";
    return WorkbookFault(WorkbookReader::Read(FileBytes(file)), plan);
}

// The whole round trip of a random plan, in `folder`: as generated, it is written
// over the previous file exactly when the file can carry all of its texts, and a
// refusal names the first such text and leaves the previous file; with its texts
// made carriable it is written, its workbook is written and read by an XML parser
// (WorkbookWriteFault), and it is re-read as ReReadFault checks. "" when all holds.
inline std::string RoundTripFault(PlanSpec spec, const std::string& folder, bool* refused = nullptr) {
    const std::string file = folder + "/plan.tkw";
    const Text path = FromUtf8(file);
    const std::string before = FileBytes(file);
    Plan raw;
    BuildPlan(spec, raw);
    std::string fault = PlanFault(raw);
    if (!fault.empty()) return "as built: " + fault;
    const auto uncarried = FindUncarriedText(raw);
    std::string reason;
    if (WritePlanFile(raw, path, &reason) == uncarried.has_value())
        return uncarried ? "a plan with an uncarried text was written" : "a carried plan was refused: " + reason;
    if (refused) *refused = uncarried.has_value();
    if (uncarried) {
        if (reason != DescribeUncarriedText(*uncarried)) return "the refusal gives another reason: " + reason;
        if (FileBytes(file) != before) return "a refused plan changed the previous file";
    }

    MakeCarriable(spec);
    Plan plan;
    BuildPlan(spec, plan);
    if (!WritePlanFile(plan, path, &reason)) return "the carriable plan is refused: " + reason;
    fault = WorkbookWriteFault(plan, folder + "/plan.xml");
    if (!fault.empty()) return "workbook: " + fault;
    return ReReadFault(plan, path, FileBytes(file));
}

}  // namespace tarnwick::testing
