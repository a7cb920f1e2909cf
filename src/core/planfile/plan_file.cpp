// SPDX-License-Identifier: MIT
#include "planfile/plan_file.h"

#include <algorithm>
#include <bit>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <deque>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "planfile/carried_text.h"
#include "text/number.h"
#include "text/text_file.h"

namespace tarnwick {

namespace {

using namespace std::string_view_literals;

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

// The first `marker` in `line` at or after `from`, as TextView::find gives it. A plan
// file has millions of lines to look through: candidates for the marker's first
// unit are found eight units at a time, and the rest of a marker, whose length is
// known when compiled, is compared in place.
template <size_t N>  // N counts the literal's closing NUL
size_t FindMarker(TextView line, const char16_t (&marker)[N], size_t from = 0) {
    constexpr size_t size = N - 1;
    static_assert(size > 0);
    if (size > line.size()) return TextView::npos;
    const size_t last = line.size() - size;  // the last place the marker can start
    const auto matchesAt = [&](size_t i) {
        for (size_t k = 1; k < size; ++k)
            if (line[i + k] != marker[k]) return false;
        return true;
    };
    size_t i = from;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(marker[0]));
    for (; i + 8 <= line.size() && i <= last; i += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + i));
        // Two mask bits per unit; keep the low one of each pair.
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(block, wanted))) & 0x5555u;
        while (mask) {
            const size_t at = i + static_cast<size_t>(std::countr_zero(mask)) / 2;
            if (at > last) return TextView::npos;
            if (matchesAt(at)) return at;
            mask &= mask - 1;
        }
    }
#endif
    for (; i <= last; ++i)
        if (line[i] == marker[0] && matchesAt(i)) return i;
    return TextView::npos;
}

// The first `unit` or line feed at or after `from`, or TextView::npos.
size_t FindInLine(TextView text, size_t from, char16_t unit) {
    size_t i = from;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(unit)), feed = _mm_set1_epi16(0x0A);
    for (; i + 8 <= text.size(); i += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        const unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(block, wanted), _mm_cmpeq_epi16(block, feed))));
        if (mask) return i + static_cast<size_t>(std::countr_zero(mask)) / 2;
    }
#endif
    for (; i < text.size(); ++i)
        if (text[i] == unit || text[i] == u'\n') return i;
    return TextView::npos;
}

// An amount exactly as the writer puts it ("%5.2f": spaces, an optional minus, digits,
// a point and two digits), read here without a call: two million of them make up a
// large plan. The value is the one ParseDouble gives; anything else is left to it.
inline bool ParseAsWritten(TextView text, double& value) {
    size_t i = 0;
    while (i < text.size() && text[i] == u' ') ++i;
    const bool minus = i < text.size() && text[i] == u'-';
    i += minus;
    const size_t point = text.size() - 3;
    if (text.size() < i + 4 || text.size() - i > 16 || text[point] != u'.') return false;
    uint64_t digits = 0;
    for (size_t k = i; k < text.size(); ++k) {
        if (k == point) continue;
        const auto digit = static_cast<unsigned>(text[k] - u'0');
        if (digit > 9) return false;
        digits = digits * 10 + digit;
    }
    // Fifteen digits at most: exact as a double, so one division rounds as a parser does.
    value = static_cast<double>(digits) / 100.0;
    if (minus) value = -value;
    return true;
}

// Matches a plan file line by line: each expected element must be on the next line.
class PlanFileMatcher {
public:
    bool Open(TextView path, bool ingredientsInPlace) {
        file_.SetLineLimit(kMaxPlanFileLine);
        ingredientsInPlace_ = ingredientsInPlace;
        return file_.Open(path);
    }

    bool InPlace() const { return file_.InPlace(); }
    Utf16LineReader::FileIdentity Identity() const { return file_.Identity(); }
    uint64_t FileSize() const { return file_.FileSize(); }
    uint64_t Offset() const { return file_.Offset(); }
    bool Seek(uint64_t offset) {
        more_ = true;
        return file_.Seek(offset);
    }

    // Reads the next line; past the end it is empty. An overlong line never matches.
    bool Next() {
        more_ = file_.ReadLine(line_);
        return !file_.Overlong();
    }
    // False once a read has met the end of the file.
    bool More() const { return more_; }

    // Markers are string literals.
    template <size_t N>
    bool NextHas(const char16_t (&marker)[N]) {
        return Next() && Has(marker);
    }

    template <size_t N>
    bool Has(const char16_t (&marker)[N]) const {
        return FindMarker(line_, marker) != TextView::npos;
    }

    // The text from `skip` units after the first `marker` up to the first `terminator`.
    template <size_t M, size_t T>
    bool Cut(const char16_t (&marker)[M], size_t skip, const char16_t (&terminator)[T], TextView& value) const {
        const size_t p = FindMarker(line_, marker);
        if (p == TextView::npos || p + skip > line_.size()) return false;
        const size_t start = p + skip;
        const size_t stop = FindMarker(line_, terminator, start);
        if (stop == TextView::npos) return false;
        value = line_.substr(start, stop - start);
        return true;
    }

    template <size_t M, size_t T>
    bool NextCut(const char16_t (&marker)[M], size_t skip, const char16_t (&terminator)[T], TextView& value) {
        return Next() && Cut(marker, skip, terminator, value);
    }

    template <size_t M>
    bool NextInt(const char16_t (&marker)[M], size_t skip, int32_t& value) {
        TextView text;
        if (!NextCut(marker, skip, u"\"", text)) return false;
        value = ParseInt(text);
        return true;
    }

    template <size_t M, size_t T>
    bool NextAmount(const char16_t (&marker)[M], size_t skip, const char16_t (&terminator)[T], float& value) {
        TextView text;
        if (!NextCut(marker, skip, terminator, text)) return false;
        double amount = 0;
        if (!ParseAsWritten(text, amount)) amount = ParseDouble(text);
        value = static_cast<float>(amount);
        return true;
    }

    // An ingredient's five lines exactly as the writer lays them out, matched where
    // they stand in the buffer rather than line by line: a large plan holds a million
    // ingredients. They are taken only when all five lie whole in the buffer, the ID
    // and the name hold no line feed, the name no "<", and both amounts are in the
    // written form; what they give is then what the lines give one by one. Otherwise
    // nothing is taken. The texts are valid until the next line is read.
    bool IngredientAsWritten(TextView& id, TextView& name, float& amount, float& price) {
        if (!ingredientsInPlace_) return false;
        const TextView a = file_.Ahead();
        size_t at = 0;
        TextView amountText, priceText;
        double amountValue = 0, priceValue = 0;
        if (!Literal(a, at, u"      <ingredient id=\"") || !UpTo(a, at, u'"', id) || !Literal(a, at, u"\">\r\n") ||
            !Literal(a, at, u"\t<name>") || !UpTo(a, at, u'<', name) || !Literal(a, at, u"</name>\r\n") ||
            !Literal(a, at, u"        <amount>") || !UpTo(a, at, u'<', amountText) ||
            !Literal(a, at, u"</amount>\r\n") || !Literal(a, at, u"        <price>") ||
            !UpTo(a, at, u'<', priceText) || !Literal(a, at, u"</price>\r\n") ||
            !Literal(a, at, u"      </ingredient>\r\n") || !ParseAsWritten(amountText, amountValue) ||
            !ParseAsWritten(priceText, priceValue))
            return false;
        amount = static_cast<float>(amountValue);
        price = static_cast<float>(priceValue);
        line_ = a.substr(at - 21, 19);  // the last line, as reading line by line leaves it
        file_.Advance(at);
        more_ = true;
        return true;
    }

    // Valid until the next line is read.
    TextView Line() const { return line_; }

private:
    // Whether `text` stands at `at`; if so, `at` moves past it.
    template <size_t N>
    static bool Literal(TextView a, size_t& at, const char16_t (&text)[N]) {
        constexpr size_t n = N - 1;
        if (a.size() - at < n || std::memcmp(a.data() + at, text, n * sizeof(char16_t)) != 0) return false;
        at += n;
        return true;
    }
    // The text from `at` up to `stop` within the line; `at` moves to the `stop`.
    static bool UpTo(TextView a, size_t& at, char16_t stop, TextView& value) {
        const size_t found = FindInLine(a, at, stop);
        if (found == TextView::npos || a[found] != stop) return false;
        value = a.substr(at, found - at);
        at = found;
        return true;
    }

    Utf16LineReader file_;
    TextView line_;
    bool more_ = true;
    bool ingredientsInPlace_ = true;
};

// The steps of one production, applied to the record the derived class provides.
class ProductionSteps {
public:
    void ProductionPrice(float value) {
        if (production_) production_->price = value;
    }
    void ProductionCost(float value) {
        if (production_) production_->cost = value;
    }
    // "[minimum,maximum]": both texts go into the label exactly as they stand.
    void Numbers(int32_t minimum, int32_t maximum, TextView minimumText, TextView maximumText) {
        if (!production_) return;
        // The low 16 bits, as the unsigned fields keep them.
        production_->minimum = static_cast<uint16_t>(static_cast<uint32_t>(minimum));
        production_->maximum = static_cast<uint16_t>(static_cast<uint32_t>(maximum));
        Text label = production_->name;
        label += u'[';
        label += minimumText;
        label += u',';
        label += maximumText;
        label += u']';
        production_->label = std::move(label);
    }

    void Ingredient(TextView id, TextView name) {
        ingredient_ = production_ ? AddMaterial(production_->ingredients, id, name) : nullptr;
    }
    void IngredientAmount(float value) {
        if (ingredient_) ingredient_->amountPerUnit = value;
    }
    void IngredientPrice(float value) {
        if (ingredient_) ingredient_->price = value;
    }

protected:
    static tarnwick::Production* NewProduction(TextView id, TextView name) {
        auto* record = new tarnwick::Production;
        record->id.assign(id);
        record->name.assign(name);
        return record;
    }

    // The listed record, or none when its ID was already listed.
    static tarnwick::Material* AddMaterial(MaterialList& list, TextView id, TextView name) {
        auto* record = new tarnwick::Material;
        record->id.assign(id);
        record->name.assign(name);
        return list.Add(record) ? record : nullptr;
    }

    tarnwick::Production* production_ = nullptr;
    tarnwick::Material* ingredient_ = nullptr;
};

// Builds the plan from what the parser finds, step by step in file order, so that a
// file that fails half-way leaves the plan with what came before the failing line.
class PlanAssembler : public ProductionSteps {
public:
    explicit PlanAssembler(Plan& plan) : plan_(plan) {}

    void Material(TextView id, TextView name) { material_ = AddMaterial(plan_.materials, id, name); }
    void MaterialPrice(float value) {
        if (material_) material_->price = value;
    }
    void MaterialAvailable(float value) {
        if (material_) material_->available = value;
    }

    void Production(TextView id, TextView name) { ListProduction(NewProduction(id, name)); }

    // A production read whole elsewhere, as if its lines had been read here.
    void ListProduction(tarnwick::Production* record) {
        // A production whose ID is taken is still read to its end, into nothing.
        production_ = plan_.productions.Add(record) ? record : nullptr;
        ingredient_ = nullptr;
    }

private:
    Plan& plan_;
    tarnwick::Material* material_ = nullptr;
};

// Builds one production on its own, to be listed later.
class DetachedProduction : public ProductionSteps {
public:
    DetachedProduction() = default;
    DetachedProduction(const DetachedProduction&) = delete;
    DetachedProduction& operator=(const DetachedProduction&) = delete;
    ~DetachedProduction() { delete production_; }

    void Production(TextView id, TextView name) {
        delete production_;
        production_ = NewProduction(id, name);
        ingredient_ = nullptr;
        // Listing trims these; the label is built from the trimmed name.
        Trim(production_->id);
        Trim(production_->name);
    }

    tarnwick::Production* Release() {
        tarnwick::Production* record = production_;
        production_ = nullptr;
        return record;
    }
};

class ProductionsAhead;

// Checks the file's lines in order and hands what each one holds to the steps.
template <typename Steps>
class PlanFileParser {
public:
    PlanFileParser(PlanFileMatcher& in, Steps& steps, ProductionsAhead* ahead = nullptr)
        : in_(in), steps_(steps), ahead_(ahead) {}

    bool Parse();

    bool ParseProduction() {
        TextView id, name;
        if (!in_.NextCut(u"<production id=", 16, u"\"", id)) return false;
        id_.assign(id);
        if (!in_.NextCut(u"<name>", 6, u"</name>", name)) return false;
        steps_.Production(id_, name);
        float price = 0, cost = 0;
        if (!in_.NextAmount(u"<price>", 7, u"</price>", price)) return false;
        steps_.ProductionPrice(price);
        if (!in_.NextAmount(u"<cost>", 6, u"</cost>", cost)) return false;
        steps_.ProductionCost(cost);
        if (!ParseNumbers()) return false;
        int32_t ingredients = 0;
        if (!in_.NextInt(u"<ingredients", 20, ingredients)) return false;
        for (int32_t i = 0; i < ingredients; ++i)
            if (!ParseIngredient()) return false;
        return in_.NextHas(u"</ingredients>") && in_.NextHas(u"</production>");
    }

private:
    bool ParseMaterial() {
        TextView id, name;
        if (!in_.Next() || !in_.Has(u"<material") || !in_.Cut(u"id=", 4, u"\"", id)) return false;
        id_.assign(id);  // the next line replaces the one the ID stands in
        if (!in_.NextCut(u"<name>", 6, u"</", name)) return false;
        steps_.Material(id_, name);
        float price = 0, available = 0;
        if (!in_.NextAmount(u"<price>", 7, u"</price>", price)) return false;
        steps_.MaterialPrice(price);
        if (!in_.NextAmount(u"<amount>", 8, u"</amount>", available)) return false;
        steps_.MaterialAvailable(available);
        return in_.NextHas(u"</material>");
    }

    bool ParseNumbers() {
        if (!in_.Next()) return false;
        const TextView line = in_.Line();
        const size_t marker = FindMarker(line, u"<number>");
        if (marker == TextView::npos || marker + 9 > line.size()) return false;
        const size_t start = marker + 9;
        const size_t comma = line.find(u',', start);
        if (comma == TextView::npos) return false;
        const size_t close = line.find(u']', comma + 1);
        if (close == TextView::npos) return false;
        const TextView minimum = line.substr(start, comma - start);
        const TextView maximum = line.substr(comma + 1, close - comma - 1);
        steps_.Numbers(ParseInt(minimum), ParseInt(maximum), minimum, maximum);
        return true;
    }

    bool ParseIngredient() {
        TextView id, name;
        float amount = 0, price = 0;
        if (in_.IngredientAsWritten(id, name, amount, price)) {
            steps_.Ingredient(id, name);
            steps_.IngredientAmount(amount);
            steps_.IngredientPrice(price);
            return true;
        }
        if (!in_.NextCut(u"<ingredient", 16, u"\"", id)) return false;
        id_.assign(id);
        if (!in_.NextCut(u"<name>", 6, u"</name>", name)) return false;
        steps_.Ingredient(id_, name);
        if (!in_.NextAmount(u"<amount>", 8, u"</amount>", amount)) return false;
        steps_.IngredientAmount(amount);
        if (!in_.NextAmount(u"<price>", 7, u"</price>", price)) return false;
        steps_.IngredientPrice(price);
        return in_.NextHas(u"</ingredient>");
    }

    PlanFileMatcher& in_;
    Steps& steps_;
    ProductionsAhead* ahead_;
    Text id_;
};

// The later part of a large file, read on a second thread while the first reads the
// rest: whole productions from the first production line past a point of the file,
// each with the offset of its first line. When the main reader comes to that line
// it takes them over as if it had read them itself, and goes on after the last one;
// should it never come there (the point fell inside a production, or the file fails
// before it), the work is dropped. Either way the outcome is the one reader's.
class ProductionsAhead {
public:
    // `file` is the main reader's: should `path` lead elsewhere by now, nothing is read.
    ProductionsAhead(TextView path, Utf16LineReader::FileIdentity file, uint64_t from, bool ingredientsInPlace)
        : thread_([this, path = Text(path), file, from, ingredientsInPlace] {
              Run(path, file, from, ingredientsInPlace);
          }) {}
    ProductionsAhead(const ProductionsAhead&) = delete;
    ProductionsAhead& operator=(const ProductionsAhead&) = delete;
    ~ProductionsAhead() {
        stop_.store(true, std::memory_order_relaxed);
        if (thread_.joinable()) thread_.join();
        for (const Read& r : read_) delete r.production;
    }

    // Whether the thread starts at or after `offset`, and so can still be met there.
    // Waits until it has found where to start or given up: the search is short, and
    // the main reader then never passes the start unaware. A thread that cannot be
    // met is told to stop.
    bool StartsAtOrAfter(uint64_t offset) {
        start_.wait(kSearching, std::memory_order_acquire);
        const uint64_t start = start_.load(std::memory_order_acquire);
        if (start != kNowhere && start >= offset) return true;
        stop_.store(true, std::memory_order_relaxed);
        return false;
    }
    // Whether the thread started at the line at `offset`.
    bool StartsAt(uint64_t offset) const { return start_.load(std::memory_order_acquire) == offset; }

    // Waits for the thread, lists up to `limit` of its productions in file order and
    // returns how many; `resume` receives the offset of the line that follows them.
    int32_t HandOver(int32_t limit, PlanAssembler& steps, uint64_t& resume) {
        thread_.join();
        const size_t take = std::min(read_.size(), static_cast<size_t>(std::max(limit, 0)));
        resume = take < read_.size() ? read_[take].offset : end_;
        for (size_t k = 0; k < read_.size(); ++k) {
            if (k < take) steps.ListProduction(read_[k].production);
            else delete read_[k].production;
        }
        read_.clear();
        return static_cast<int32_t>(take);
    }

private:
    static constexpr uint64_t kSearching = ~uint64_t{0};
    static constexpr uint64_t kNowhere = kSearching - 1;
    // How far past the point to look for a production before giving up.
    static constexpr uint64_t kSearchLimit = uint64_t{4} << 20;

    void Run(const Text& path, Utf16LineReader::FileIdentity file, uint64_t from, bool ingredientsInPlace) {
        ReadFrom(path, file, from, ingredientsInPlace);
        if (start_.load(std::memory_order_relaxed) == kSearching) Publish(kNowhere);
    }

    void Publish(uint64_t start) {
        start_.store(start, std::memory_order_release);
        start_.notify_all();
    }

    void ReadFrom(const Text& path, Utf16LineReader::FileIdentity file, uint64_t from, bool ingredientsInPlace) {
        try {
            PlanFileMatcher in;
            if (!in.Open(path, ingredientsInPlace) || !(in.Identity() == file) || !in.Seek(from)) return;
            in.Next();  // the rest of a line the point fell in
            uint64_t start = 0;
            do {
                start = in.Offset();
                if (start > from + kSearchLimit || !in.More()) return;
                in.Next();
            } while (!in.Line().starts_with(u"  <production id=\""sv));
            if (!in.Seek(start)) return;
            end_ = start;
            Publish(start);
            DetachedProduction steps;
            PlanFileParser<DetachedProduction> parser(in, steps);
            while (!stop_.load(std::memory_order_relaxed) && parser.ParseProduction()) {
                read_.push_back({nullptr, end_});
                read_.back().production = steps.Release();
                end_ = in.Offset();
            }
        } catch (...) {
            // Out of memory: the main reader reads on from `end_` itself and meets
            // the same shortage, or has memory by then.
        }
    }

    std::atomic<uint64_t> start_{kSearching};
    std::atomic<bool> stop_{false};
    struct Read {
        tarnwick::Production* production;
        uint64_t offset;  // of its first line
    };
    // A deque grows in small blocks: a large block from the general heap costs it a
    // sort of every small block freed since.
    std::deque<Read> read_;
    uint64_t end_ = 0;  // the line after the last whole production
    std::thread thread_;
};

template <typename Steps>
bool PlanFileParser<Steps>::Parse() {
    if (!in_.NextHas(u"<?xml") || !in_.NextHas(u"<tarnwick")) return false;
    int32_t materials = 0;
    if (!in_.Next() || !in_.Has(u"<material_list")) return false;
    TextView countText;
    if (!in_.Cut(u"count=", 7, u"\"", countText)) return false;
    materials = ParseInt(countText);
    // Counts come from the file: they bound a loop, never an allocation, so a
    // false count ends at the first line that does not match.
    for (int32_t i = 0; i < materials; ++i)
        if (!ParseMaterial()) return false;
    in_.Next();  // the material list's closing line, not examined
    int32_t productions = 0;
    if (!in_.NextInt(u"<production_list count=", 24, productions)) return false;
    if (ahead_ && !ahead_->StartsAtOrAfter(in_.Offset())) ahead_ = nullptr;
    for (int32_t i = 0; i < productions;) {
        if (ahead_ && ahead_->StartsAt(in_.Offset())) {
            uint64_t resume = 0;
            i += ahead_->HandOver(productions - i, steps_, resume);
            ahead_ = nullptr;
            if (!in_.Seek(resume)) return false;
            continue;
        }
        if (!ParseProduction()) return false;
        ++i;
    }
    return in_.NextHas(u"</production_list>") && in_.NextHas(u"</tarnwick>");
}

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

Text PlanNameForPath(TextView path) {
    const size_t extension = path.find(u".tkw");
    TextView name = path.substr(0, extension);
    const size_t slash = name.find_last_of(u"/\\");
    if (slash != TextView::npos) name.remove_prefix(slash + 1);
    return Text(name);
}

ReadOutcome ReadPlanFile(Plan& plan, TextView path) {
    static const bool severalCores = std::thread::hardware_concurrency() > 1;
    PlanReadTuning tuning;
    if (!severalCores) tuning.twoThreadsFrom = ~uint64_t{0};
    return ReadPlanFile(plan, path, tuning);
}

ReadOutcome ReadPlanFile(Plan& plan, TextView path, const PlanReadTuning& tuning) {
    plan.productions.Clear();
    plan.materials.Clear();
    PlanFileMatcher in;
    if (!in.Open(path, tuning.ingredientsInPlace)) return ReadOutcome::NotOpened;
    if (path.find(u".tkw") == TextView::npos) return ReadOutcome::NotParsed;
    plan.name = PlanNameForPath(path);
    std::optional<ProductionsAhead> ahead;
    const uint64_t size = in.InPlace() ? in.FileSize() : 0;
    if (size && size >= tuning.twoThreadsFrom) {
        const double at = std::clamp(tuning.splitAt, 0.0, 1.0) * static_cast<double>(size);
        try {
            // Units stand at even offsets.
            ahead.emplace(path, in.Identity(), static_cast<uint64_t>(at) & ~uint64_t{1}, tuning.ingredientsInPlace);
        } catch (const std::system_error&) {
            // No thread to be had: one reads it all.
        }
    }
    PlanAssembler assembler(plan);
    PlanFileParser<PlanAssembler> parser(in, assembler, ahead ? &*ahead : nullptr);
    return parser.Parse() ? ReadOutcome::Read : ReadOutcome::NotParsed;
}

}  // namespace tarnwick
