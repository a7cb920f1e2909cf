#pragma once
#include <cstdint>
#include <set>

#include "text/text.h"

namespace tarnwick {

// A doubly linked list that owns its records, kept in ascending name order
// (ignoring ASCII case; among equal names the record added last stands first)
// with IDs unique ignoring ASCII case. Callers walk it from `head` by `next`.
//
// Two ordered indexes keep Add and RemoveById logarithmic: the set of IDs and,
// for every distinct folded name, the first record that carries it. The
// indexes rely on a record's `id` and `name` never changing while it is listed.
template <typename Record>
class RecordList {
public:
    Record* head = nullptr;
    Record* tail = nullptr;
    int32_t count = 0;

    RecordList() = default;
    RecordList(const RecordList&) = delete;
    RecordList& operator=(const RecordList&) = delete;
    ~RecordList() { Clear(); }

    // Takes ownership in every case: returns the new count, or 0 when the ID was
    // already listed (the record is then destroyed).
    int32_t Add(Record* record) {
        Trim(record->id);
        Trim(record->name);
        // At most one descent per index, none for a record that goes last (files and
        // generators hand records over in order); the places found are insertion hints.
        const bool idIsLast = ids_.empty() || CompareIgnoringAsciiCase((*ids_.rbegin())->id, record->id) < 0;
        const auto idPlace = idIsLast ? ids_.end() : ids_.lower_bound(TextView(record->id));
        if (idPlace != ids_.end() && EqualIgnoringAsciiCase((*idPlace)->id, record->id)) {
            delete record;
            return 0;
        }
        record->next = nullptr;
        record->prev = nullptr;
        const bool nameIsLast = !tail || CompareIgnoringAsciiCase(tail->name, record->name) < 0;
        auto group = nameIsLast ? firstByName_.end() : firstByName_.lower_bound(TextView(record->name));
        if (group == firstByName_.end()) {
            record->prev = tail;
            if (tail) tail->next = record; else head = record;
            tail = record;
            firstByName_.insert(firstByName_.end(), record);
        } else {
            Record* before = *group;
            record->next = before;
            record->prev = before->prev;
            if (before == head) head = record; else before->prev->next = record;
            before->prev = record;
            if (EqualIgnoringAsciiCase(before->name, record->name)) {
                // The newcomer now leads its group of equal names.
                group = firstByName_.erase(group);
            }
            firstByName_.insert(group, record);
        }
        ids_.insert(idPlace, record);
        return ++count;
    }

    // Removes the record whose ID equals `id` ignoring ASCII case; `id` is not trimmed.
    void RemoveById(TextView id) {
        auto it = ids_.find(id);
        if (it == ids_.end()) return;
        Record* record = *it;
        ids_.erase(it);
        auto group = firstByName_.find(record);
        if (group != firstByName_.end() && *group == record) {
            firstByName_.erase(group);
            if (record->next && EqualIgnoringAsciiCase(record->next->name, record->name))
                firstByName_.insert(record->next);
        }
        --count;
        if (record->prev) record->prev->next = record->next; else head = record->next;
        if (record->next) record->next->prev = record->prev; else tail = record->prev;
        delete record;
    }

    // The listed record whose ID equals `id` ignoring ASCII case, or none.
    Record* FindById(TextView id) const {
        auto it = ids_.find(id);
        return it == ids_.end() ? nullptr : *it;
    }

    void Clear() {
        Record* r = head;
        while (r) {
            Record* next = r->next;
            delete r;
            r = next;
        }
        head = tail = nullptr;
        count = 0;
        ids_.clear();
        firstByName_.clear();
    }

private:
    struct ById {
        using is_transparent = void;
        static TextView Key(const Record* r) { return r->id; }
        static TextView Key(TextView t) { return t; }
        template <typename A, typename B>
        bool operator()(const A& a, const B& b) const {
            return CompareIgnoringAsciiCase(Key(a), Key(b)) < 0;
        }
    };
    struct ByName {
        using is_transparent = void;
        static TextView Key(const Record* r) { return r->name; }
        static TextView Key(TextView t) { return t; }
        template <typename A, typename B>
        bool operator()(const A& a, const B& b) const {
            return CompareIgnoringAsciiCase(Key(a), Key(b)) < 0;
        }
    };
    std::set<Record*, ById> ids_;
    std::set<Record*, ByName> firstByName_;
};

}  // namespace tarnwick
