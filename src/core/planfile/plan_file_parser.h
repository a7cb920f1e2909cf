// SPDX-License-Identifier: MIT
#pragma once
// The plan file reader's parts: the steps that build a plan (or one production) from
// what the lines hold, the parser that takes the lines in order, and the second
// thread that reads the later part of a large file. Only the plan file's own sources
// include it.
#include <atomic>
#include <deque>
#include <thread>

#include "planfile/plan_file_matcher.h"

namespace tarnwick::plan_file_detail {

using namespace std::string_view_literals;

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

    void ReadFrom(const Text& path, Utf16LineReader::FileIdentity file, uint64_t from, bool ingredientsInPlace);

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

// Checks the file's lines in order and hands what each one holds to the steps.
template <typename Steps>
class PlanFileParser {
public:
    PlanFileParser(PlanFileMatcher& in, Steps& steps, ProductionsAhead* ahead = nullptr)
        : in_(in), steps_(steps), ahead_(ahead) {}

    bool Parse();

    bool ParseProduction() {
        TextView id, name;
        if (!in_.NextCut(u"<production id=", u"\"", u"\"", id)) return false;
        id_.assign(id);
        if (!in_.NextCut(u"<name>", u"", u"</name>", name)) return false;
        steps_.Production(id_, name);
        float price = 0, cost = 0;
        if (!in_.NextAmount(u"<price>", u"</price>", price)) return false;
        steps_.ProductionPrice(price);
        if (!in_.NextAmount(u"<cost>", u"</cost>", cost)) return false;
        steps_.ProductionCost(cost);
        if (!ParseNumbers()) return false;
        int32_t ingredients = 0;
        if (!in_.NextInt(u"<ingredients", u" count=\"", ingredients)) return false;
        for (int32_t i = 0; i < ingredients; ++i)
            if (!ParseIngredient()) return false;
        return in_.NextHas(u"</ingredients>") && in_.NextHas(u"</production>");
    }

private:
    bool ParseMaterial() {
        TextView id, name;
        if (!in_.Next() || !in_.Has(u"<material") || !in_.Cut(u"id=", u"\"", u"\"", id)) return false;
        id_.assign(id);  // the next line replaces the one the ID stands in
        if (!in_.NextCut(u"<name>", u"", u"</", name)) return false;
        steps_.Material(id_, name);
        float price = 0, available = 0;
        if (!in_.NextAmount(u"<price>", u"</price>", price)) return false;
        steps_.MaterialPrice(price);
        if (!in_.NextAmount(u"<amount>", u"</amount>", available)) return false;
        steps_.MaterialAvailable(available);
        return in_.NextHas(u"</material>");
    }

    bool ParseNumbers() {
        if (!in_.Next()) return false;
        const TextView line = in_.Line();
        const size_t marker = FindMarker(line, u"<number>");
        const size_t start = marker + Length(u"<number>[");
        if (marker == TextView::npos || start > line.size()) return false;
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
        if (!in_.NextCut(u"<ingredient", u" id=\"", u"\"", id)) return false;
        id_.assign(id);
        if (!in_.NextCut(u"<name>", u"", u"</name>", name)) return false;
        steps_.Ingredient(id_, name);
        if (!in_.NextAmount(u"<amount>", u"</amount>", amount)) return false;
        steps_.IngredientAmount(amount);
        if (!in_.NextAmount(u"<price>", u"</price>", price)) return false;
        steps_.IngredientPrice(price);
        return in_.NextHas(u"</ingredient>");
    }

    PlanFileMatcher& in_;
    Steps& steps_;
    ProductionsAhead* ahead_;
    Text id_;
};

template <typename Steps>
bool PlanFileParser<Steps>::Parse() {
    if (!in_.NextHas(u"<?xml") || !in_.NextHas(u"<tarnwick")) return false;
    int32_t materials = 0;
    if (!in_.Next() || !in_.Has(u"<material_list")) return false;
    TextView countText;
    if (!in_.Cut(u"count=", u"\"", u"\"", countText)) return false;
    materials = ParseInt(countText);
    // Counts come from the file: they bound a loop, never an allocation, so a
    // false count ends at the first line that does not match.
    for (int32_t i = 0; i < materials; ++i)
        if (!ParseMaterial()) return false;
    in_.Next();  // the material list's closing line, not examined
    int32_t productions = 0;
    if (!in_.NextInt(u"<production_list count=", u"\"", productions)) return false;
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

}  // namespace tarnwick::plan_file_detail
