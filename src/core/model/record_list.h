// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <set>

#include "model/record_pool.h"
#include "text/text.h"

namespace tarnwick {

// A doubly linked list that owns its records, kept in ascending name order
// (ignoring ASCII case; among equal names the record added last stands first)
// with IDs unique ignoring ASCII case. Callers walk it from `head` by `next`.
//
// Two indexes keep Add and RemoveById at most logarithmic: a hash of the IDs and,
// for every distinct folded name, the first record that carries it. The name index
// is built only once a record has to go anywhere but last: files and generators
// hand records over in name order, and a million ordered set nodes would cost more
// than the records themselves. The indexes rely on a record's `id` and `name` never
// changing while it is listed.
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
        const size_t hash = HashId(record->id);
        if (ids_.Find(record->id, hash)) {
            delete record;
            return 0;
        }
        record->next = nullptr;
        record->prev = nullptr;
        if (!tail || CompareIgnoringAsciiCase(tail->name, record->name) < 0) {
            record->prev = tail;
            if (tail) tail->next = record; else head = record;
            tail = record;
            if (nameIndexed_) firstByName_.insert(firstByName_.end(), record);
        } else {
            if (!nameIndexed_) IndexNames();
            auto group = firstByName_.lower_bound(TextView(record->name));
            Record* before = *group;  // exists: the tail's name is not below the newcomer's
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
        ids_.Insert(record, hash);
        return ++count;
    }

    // Removes the record whose ID equals `id` ignoring ASCII case; `id` is not trimmed.
    void RemoveById(TextView id) {
        Record* record = ids_.Find(id, HashId(id));
        if (!record) return;
        ids_.Erase(record);
        if (nameIndexed_) {
            auto group = firstByName_.find(record);
            if (group != firstByName_.end() && *group == record) {
                firstByName_.erase(group);
                if (record->next && EqualIgnoringAsciiCase(record->next->name, record->name))
                    firstByName_.insert(record->next);
            }
        }
        --count;
        if (record->prev) record->prev->next = record->next; else head = record->next;
        if (record->next) record->next->prev = record->prev; else tail = record->prev;
        delete record;
    }

    // Takes a listed record out without destroying it and hands it to the caller;
    // returns the record that followed it, so that InsertBefore can put it back
    // exactly where it stood (Add would put it first among equal names).
    Record* Unlink(Record* record) {
        Record* following = record->next;
        ids_.Erase(record);
        if (nameIndexed_) {
            auto group = firstByName_.find(record);
            if (group != firstByName_.end() && *group == record) {
                firstByName_.erase(group);
                if (following && EqualIgnoringAsciiCase(following->name, record->name))
                    firstByName_.insert(following);
            }
        }
        --count;
        if (record->prev) record->prev->next = following; else head = following;
        if (following) following->prev = record->prev; else tail = record->prev;
        record->next = nullptr;
        record->prev = nullptr;
        return following;
    }

    // Links an unlisted record in just before `following` (at the end when none) and
    // takes ownership. The caller keeps the list's rules: this puts back what Unlink
    // took out, into the list as it was then.
    void InsertBefore(Record* record, Record* following) {
        record->next = following;
        record->prev = following ? following->prev : tail;
        if (record->prev) record->prev->next = record; else head = record;
        if (following) following->prev = record; else tail = record;
        if (nameIndexed_ && (!record->prev || !EqualIgnoringAsciiCase(record->prev->name, record->name))) {
            // The record now leads its group of equal names.
            if (following && EqualIgnoringAsciiCase(following->name, record->name)) {
                auto group = firstByName_.find(following);
                if (group != firstByName_.end() && *group == following) firstByName_.erase(group);
            }
            firstByName_.insert(record);
        }
        ids_.Insert(record, HashId(record->id));
        ++count;
    }

    // The listed record whose ID equals `id` ignoring ASCII case, or none.
    Record* FindById(TextView id) const { return ids_.Find(id, HashId(id)); }

    void Clear() {
        Record* r = head;
        while (r) {
            Record* next = r->next;
            delete r;
            r = next;
        }
        head = tail = nullptr;
        count = 0;
        ids_.Clear();
        firstByName_.clear();
        nameIndexed_ = false;
    }

private:
    static size_t HashId(TextView id) {
        uint64_t h = 14695981039346656037ull;  // FNV-1a over the folded code units
        for (const char16_t c : id) h = (h ^ FoldAscii(c)) * 1099511628211ull;
        return static_cast<size_t>(h ^ (h >> 29));
    }

    // Open addressing with linear probing over the records themselves, half full at
    // most; erasing shifts the run back, so no tombstones pile up under removals.
    // The slots come from the record pool, as a plan has one such table per list.
    class IdHash {
    public:
        IdHash() = default;
        IdHash(const IdHash&) = delete;
        IdHash& operator=(const IdHash&) = delete;
        ~IdHash() { Clear(); }

        Record* Find(TextView id, size_t hash) const {
            if (!slots_) return nullptr;
            for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
                Record* r = slots_[i];
                if (!r) return nullptr;
                if (EqualIgnoringAsciiCase(r->id, id)) return r;
            }
        }
        void Insert(Record* record, size_t hash) {
            if (2 * (used_ + 1) > Capacity()) Grow();
            Place(record, hash);
            ++used_;
        }
        void Erase(Record* record) {
            size_t i = HashId(record->id) & mask_;
            while (slots_[i] != record) i = (i + 1) & mask_;
            // Pull back every later entry of the run that may not stay behind the gap.
            for (size_t j = (i + 1) & mask_; slots_[j]; j = (j + 1) & mask_) {
                const size_t home = HashId(slots_[j]->id) & mask_;
                if (((j - home) & mask_) >= ((j - i) & mask_)) {
                    slots_[i] = slots_[j];
                    i = j;
                }
            }
            slots_[i] = nullptr;
            --used_;
        }
        void Clear() {
            if (slots_) PoolFree(slots_, Capacity() * sizeof(Record*));
            slots_ = nullptr;
            used_ = 0;
            mask_ = 0;
        }

    private:
        size_t Capacity() const { return slots_ ? mask_ + 1 : 0; }
        void Place(Record* record, size_t hash) {
            size_t i = hash & mask_;
            while (slots_[i]) i = (i + 1) & mask_;
            slots_[i] = record;
        }
        void Grow() {
            Record** old = slots_;
            const size_t oldCapacity = Capacity();
            const size_t capacity = oldCapacity ? 2 * oldCapacity : 8;
            slots_ = static_cast<Record**>(PoolAllocate(capacity * sizeof(Record*)));
            for (size_t i = 0; i < capacity; ++i) slots_[i] = nullptr;
            mask_ = capacity - 1;
            for (size_t i = 0; i < oldCapacity; ++i)
                if (old[i]) Place(old[i], HashId(old[i]->id));
            if (old) PoolFree(old, oldCapacity * sizeof(Record*));
        }
        Record** slots_ = nullptr;
        size_t used_ = 0;
        size_t mask_ = 0;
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

    // The first record of every run of equal names, from a walk of the list.
    void IndexNames() {
        for (Record* r = head; r; r = r->next)
            if (!r->prev || !EqualIgnoringAsciiCase(r->prev->name, r->name))
                firstByName_.insert(firstByName_.end(), r);
        nameIndexed_ = true;
    }

    IdHash ids_;
    std::set<Record*, ByName> firstByName_;
    bool nameIndexed_ = false;
};

}  // namespace tarnwick
