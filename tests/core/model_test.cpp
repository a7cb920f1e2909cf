// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "model/demo_plan.h"
#include "model/plan.h"
#include "text/number.h"

using namespace tarnwick;

namespace {

// Checks the linked lists that hold a plan's records, the allocation of those records across
// threads, and the demo plans. The lists keep name order and find records by ID; the tests read
// the links directly and compare the result with fixed orders or with a plain vector. The demo
// plans draw from a RandomSource with a fixed start, so their values depend on the number and
// order of the draws: one draw more or less shifts what follows.
Material* NewMaterial(const Text& id, const Text& name) {
    auto* m = new Material;
    m->id = id;
    m->name = name;
    return m;
}

// Follows only the next links, so it shows the order but would miss a wrong prev link or tail;
// ExpectConsistent covers those.
std::vector<Text> Names(const MaterialList& list) {
    std::vector<Text> out;
    for (Material* m = list.head; m; m = m->next) out.push_back(m->name);
    return out;
}

// Every link agrees with its neighbour and the count matches the records reachable.
void ExpectConsistent(const MaterialList& list) {
    int n = 0;
    // Starts as null because the head must have no predecessor. After the loop it is the last
    // record reached, or null for an empty list, and that is what tail must hold.
    const Material* prev = nullptr;
    for (const Material* m = list.head; m; m = m->next) {
        EXPECT_EQ(m->prev, prev);
        prev = m;
        ++n;
    }
    EXPECT_EQ(list.tail, prev);
    EXPECT_EQ(list.count, n);
}

}  // namespace

// Names compare character by character and not as numbers, so "M10" comes before "M2". Add returns
// the new count.
TEST(MaterialList, AddKeepsNameOrderIgnoringAsciiCase) {
    MaterialList list;
    EXPECT_EQ(list.Add(NewMaterial(u"1", u"M10")), 1);
    EXPECT_EQ(list.Add(NewMaterial(u"2", u"M2")), 2);
    EXPECT_EQ(list.Add(NewMaterial(u"3", u"M1")), 3);
    EXPECT_EQ(Names(list), (std::vector<Text>{u"M1", u"M10", u"M2"}));
    ExpectConsistent(list);
}

// Add trims the ID and name inside the record itself. A duplicate returns 0, which can't be
// mistaken for success, since a successful Add gives at least 1. The duplicate test runs on the
// trimmed ID: " 7 " blocks a later "7".
TEST(MaterialList, AddTrimsAndRefusesDuplicateIdsIgnoringAsciiCase) {
    MaterialList list;
    EXPECT_EQ(list.Add(NewMaterial(u" 7 ", u"\u00A0seven\t")), 1);
    EXPECT_EQ(list.head->id, u"7");
    EXPECT_EQ(list.head->name, u"seven");
    EXPECT_EQ(list.Add(NewMaterial(u"7", u"other")), 0);
    EXPECT_EQ(list.Add(NewMaterial(u"ab", u"x")), 2);
    EXPECT_EQ(list.Add(NewMaterial(u"AB", u"y")), 0);
    EXPECT_EQ(list.count, 2);
    // Only ASCII letters fold: an accented capital is another ID.
    EXPECT_EQ(list.Add(NewMaterial(u"\u00C9", u"e1")), 3);
    EXPECT_EQ(list.Add(NewMaterial(u"\u00E9", u"e2")), 4);
    ExpectConsistent(list);
}

// A newcomer goes before the first record whose name is not smaller. "beta", "Beta" and "BETA" are
// equal names, so IDs 1, 3 and 4 end up as 4, 3, 1. Once 4 is gone, 6 has to land before 3, the
// new leader of the group.
TEST(MaterialList, EqualNamesPutTheLatestFirst) {
    MaterialList list;
    list.Add(NewMaterial(u"1", u"beta"));
    list.Add(NewMaterial(u"2", u"alpha"));
    list.Add(NewMaterial(u"3", u"Beta"));
    list.Add(NewMaterial(u"4", u"BETA"));
    list.Add(NewMaterial(u"5", u"gamma"));
    std::vector<Text> ids;
    for (Material* m = list.head; m; m = m->next) ids.push_back(m->id);
    EXPECT_EQ(ids, (std::vector<Text>{u"2", u"4", u"3", u"1", u"5"}));
    // Removing the leader of a group of equal names keeps the order rule for the next one.
    list.RemoveById(u"4");
    list.Add(NewMaterial(u"6", u"beta"));
    ids.clear();
    for (Material* m = list.head; m; m = m->next) ids.push_back(m->id);
    EXPECT_EQ(ids, (std::vector<Text>{u"2", u"6", u"3", u"1", u"5"}));
    ExpectConsistent(list);
}

// RemoveById ignores ASCII case but does not trim. The removals cover the only record, the head
// and the tail, where head or tail must move along with the links.
TEST(MaterialList, RemoveByIdUnlinksHeadTailAndOnly) {
    MaterialList list;
    list.Add(NewMaterial(u"ab", u"a"));
    list.RemoveById(u" ab");  // not trimmed: no match
    EXPECT_EQ(list.count, 1);
    list.RemoveById(u"AB");
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);

    list.Add(NewMaterial(u"1", u"a"));
    list.Add(NewMaterial(u"2", u"b"));
    list.Add(NewMaterial(u"3", u"c"));
    // Of three records the first and then the last go, which leaves "2" as both head and tail.
    list.RemoveById(u"1");
    EXPECT_EQ(list.head->prev, nullptr);
    list.RemoveById(u"3");
    EXPECT_EQ(list.tail->next, nullptr);
    EXPECT_EQ(list.head, list.tail);
    ExpectConsistent(list);
    // The freed ID can enter again.
    EXPECT_EQ(list.Add(NewMaterial(u"1", u"a")), 2);
}

TEST(ProductionList, FindByLabelTrimsButMatchesCaseExactly) {
    ProductionList list;
    auto* p = new Production;
    p->id = u"1";
    p->name = u"P1";
    // The label is written by hand here, so the test doesn't depend on how labels are built.
    p->label = u"P1[1,6]";
    list.Add(p);
    EXPECT_EQ(list.FindByLabel(u"  P1[1,6]\t"), p);
    // Case counts for labels, unlike for IDs.
    EXPECT_EQ(list.FindByLabel(u"p1[1,6]"), nullptr);
}

TEST(MaterialList, ManyRandomAddsMatchTheWalkingRule) {
    // Reference: the plain walk over a vector, as the lists were first specified.
    struct Ref { Text id, name; };
    // Kept in the order the list should have. Searching it from the front is slow but simple
    // enough to serve as the standard.
    std::vector<Ref> reference;
    MaterialList list;
    std::vector<Text> removed;
    // The fixed seed gives the same sequence in each run, so a failure can be repeated.
    std::mt19937 rng(7);
    // The first 1000 names run from A100000 to A100999; having equal length, they sort as text
    // just as they do as numbers.
    for (int i = 0; i < 4000; ++i) {
        // With 4000 rounds over 2000 possible IDs, duplicates are bound to occur.
        Text id = u"k" + FormatCount(rng() % 2000);
        if (rng() % 2) id[0] = u'K';  // the same ID in other letter case
        // First in name order, as files come (the name index is not built yet), then any order.
        Text name = i < 1000 ? u"A" + FormatCount(100000 + i) : u"N" + FormatCount(rng() % 300);
        // Adding 32 turns "A" or "N" into its lower-case form, which must not affect the order.
        if (rng() % 2) name[0] = char16_t(name[0] + 32);
        const bool duplicate = std::any_of(reference.begin(), reference.end(),
                                           [&](const Ref& r) { return EqualIgnoringAsciiCase(r.id, id); });
        // Finds the first name that is not smaller, so an equal name is placed ahead of its group.
        auto at = std::find_if(reference.begin(), reference.end(),
                               [&](const Ref& r) { return CompareIgnoringAsciiCase(r.name, name) >= 0; });
        const int32_t got = list.Add(NewMaterial(id, name));
        if (duplicate) {
            EXPECT_EQ(got, 0);
        } else {
            reference.insert(at, Ref{id, name});
            EXPECT_EQ(got, static_cast<int32_t>(reference.size()));
        }
        // Removes a record in about one round of ten, so IDs become free again and the list's
        // lookups must forget them.
        if (rng() % 10 == 0 && !reference.empty()) {
            const size_t victim = rng() % reference.size();
            list.RemoveById(reference[victim].id);
            removed.push_back(reference[victim].id);
            reference.erase(reference.begin() + static_cast<long>(victim));
        }
    }
    for (const Ref& r : reference) {
        const Material* found = list.FindById(r.id);
        ASSERT_NE(found, nullptr) << ToUtf8(r.id);
        // Compares the exact spelling: the listed record keeps the letter case it was added with.
        EXPECT_EQ(found->id, r.id);
    }
    for (const Text& id : removed) {
        // A removed ID may have come back later, perhaps in other letter case, so the reference
        // decides whether it should be found.
        const bool listed = std::any_of(reference.begin(), reference.end(),
                                        [&](const Ref& r) { return EqualIgnoringAsciiCase(r.id, id); });
        EXPECT_EQ(list.FindById(id) != nullptr, listed) << ToUtf8(id);
    }
    size_t i = 0;
    for (Material* m = list.head; m; m = m->next, ++i) {
        // Stops the test before the next line would read past the end of the reference, should the
        // list be longer.
        ASSERT_LT(i, reference.size());
        EXPECT_EQ(m->id, reference[i].id);
    }
    EXPECT_EQ(i, reference.size());
    ExpectConsistent(list);
}

// Undoing removals puts records back where they stood, even behind others of the same
// name (where Add would put them first), and the list goes on to place newcomers by
// the walking rule.
TEST(MaterialList, UnlinkedRecordsGoBackWhereTheyStood) {
    MaterialList list;
    const char16_t* names[] = {u"b", u"a", u"B", u"c", u"b", u"A", u"c", u"d"};
    int id = 0;
    for (const char16_t* name : names) list.Add(NewMaterial(FormatCount(++id), name));
    // The starting order is 6, 2, 5, 3, 1, 7, 4, 8: within equal names the later ID leads.
    std::vector<Text> before;
    for (Material* m = list.head; m; m = m->next) before.push_back(m->id);

    std::mt19937 rng(3);
    for (int round = 0; round < 200; ++round) {
        // Take out a few at random, then put them back in reverse order, as undo does.
        std::vector<std::pair<Material*, Material*>> taken;
        // The bound is drawn again before each pass; the first pass always runs and a sixth never
        // does, so one to five of the eight records are taken.
        for (int k = 0; k < 1 + static_cast<int>(rng() % 5) && list.count > 0; ++k) {
            Material* m = list.head;
            // The number of steps stays below the count, so m never runs off the end.
            for (auto steps = rng() % static_cast<uint32_t>(list.count); steps; --steps) m = m->next;
            // Unlink returns the record that followed, which marks the place for putting this one
            // back. The record itself stays alive, as the next line reads its ID.
            Material* following = list.Unlink(m);
            EXPECT_EQ(list.FindById(m->id), nullptr);
            taken.emplace_back(m, following);
        }
        ExpectConsistent(list);
        // The reverse order matters: a following record may have been taken out itself later on,
        // and it has to be back in the list before anything can be inserted ahead of it.
        for (auto it = taken.rbegin(); it != taken.rend(); ++it) list.InsertBefore(it->first, it->second);
        std::vector<Text> after;
        for (Material* m = list.head; m; m = m->next) after.push_back(m->id);
        ASSERT_EQ(after, before);
        ExpectConsistent(list);
    }
    for (const Text& key : before) EXPECT_NE(list.FindById(key), nullptr);
    // The name index still leads each group with its first record.
    list.Add(NewMaterial(u"x", u"B"));
    EXPECT_EQ(Names(list), (std::vector<Text>{u"A", u"a", u"B", u"b", u"B", u"b", u"c", u"c", u"d"}));
    EXPECT_EQ(list.head->next->next->id, u"x");
}

// Records made on one thread and freed on another, while both keep making more, as a
// plan read on a parsing thread and closed on the interface thread does.
TEST(RecordPool, RecordsMoveBetweenThreads) {
    std::vector<std::thread> makers;
    // Sized before the threads start, and each thread fills only its own inner vector, so no lock
    // is needed.
    std::vector<std::vector<Material*>> made(4);
    for (size_t t = 0; t < made.size(); ++t)
        makers.emplace_back([&, t] {
            for (int i = 0; i < 20000; ++i) {
                auto* m = new Material;
                // Gives each record its own mark. The largest, 319999, is far below 2^24, so a
                // float holds them exactly.
                m->available = static_cast<float>(t * 100000 + static_cast<size_t>(i));
                made[t].push_back(m);
            }
        });
    for (auto& maker : makers) maker.join();
    // None of the records has been deleted yet, so an address that turns up twice belongs to two
    // live records.
    std::set<const void*> seen;
    for (size_t t = 0; t < made.size(); ++t)
        for (size_t i = 0; i < made[t].size(); ++i) {
            EXPECT_TRUE(seen.insert(made[t][i]).second) << "a block handed out twice";
            EXPECT_EQ(made[t][i]->available, static_cast<float>(t * 100000 + i));
        }
    std::thread freer([&] {
        for (auto& list : made)
            for (Material* m : list) delete m;
    });
    std::vector<Production*> more;
    // Allocates while the other thread is freeing, so blocks given back there may be reused here.
    for (int i = 0; i < 20000; ++i) more.push_back(new Production);
    // The join has to come before the thread object is destroyed, since destroying a joinable
    // std::thread ends the program.
    freer.join();
    for (Production* p : more) {
        // A record must start out empty, whatever its memory held before.
        EXPECT_TRUE(p->ingredients.head == nullptr && p->id.empty());
        delete p;
    }
}

TEST(RandomSource, FollowsTheCRuntimeSequence) {
    RandomSource r;
    // These are the first values of a new source, and the demo plan tests below build on this
    // start.
    EXPECT_EQ(r.Next(), 41);
    EXPECT_EQ(r.Next(), 18467);
    EXPECT_EQ(r.Next(), 6334);
}

TEST(DemoPlan, FirstPlanOfARunHasTheKnownValues) {
    RandomSource random;
    Plan plan;
    GenerateDemoPlan(plan, random);
    // Stops here on a wrong count, because the lines below rely on records being there.
    ASSERT_EQ(plan.materials.count, 15);
    ASSERT_EQ(plan.productions.count, 10);
    std::vector<Text> names = Names(plan.materials);
    EXPECT_EQ(names.front(), u"M1");
    EXPECT_EQ(names[1], u"M10");
    EXPECT_EQ(names.back(), u"M9");
    const Material* m1 = plan.FindMaterial(u"1");
    EXPECT_EQ(m1->price, 25.0f);
    // Compares the formatted text, since a float can't hold 5045.10 exactly.
    EXPECT_EQ(FormatAmount(m1->available), u"5045.10");
    EXPECT_EQ(plan.FindMaterial(u"15")->price, 95.0f);

    const Production* p = plan.productions.head;
    EXPECT_EQ(p->id, u"1001");
    EXPECT_EQ(p->name, u"P1001");
    EXPECT_EQ(p->cost, 991.0f);
    EXPECT_EQ(p->price, 1995.0f);
    EXPECT_EQ(p->minimum, 3);
    EXPECT_EQ(p->maximum, 8);
    // The label joins the name with the minimum and maximum.
    EXPECT_EQ(p->label, u"P1001 [3,8]");
    const Material* first = p->ingredients.FindById(u"1");
    EXPECT_NEAR(first->amountPerUnit, 24.73f, 0.01f);
    for (const Production* q = plan.productions.head; q; q = q->next) {
        EXPECT_EQ(q->ingredients.count, 15);
        EXPECT_EQ(q->maximum, q->minimum + 5);
        for (const Material* i = q->ingredients.head; i; i = i->next) {
            // Ingredients are records of their own: they repeat the available amount of the plan's
            // material, but their price stays 0.
            EXPECT_EQ(i->price, 0.0f);
            EXPECT_EQ(i->available, plan.FindMaterial(i->id)->available);
            EXPECT_GE(i->amountPerUnit, 10.0f);
            EXPECT_LE(i->amountPerUnit, 110.0f);
        }
    }

    // Uses the same source again, so the draws go on instead of starting over, and cost plus price
    // of the first production no longer make 2986.
    Plan second;
    GenerateDemoPlan(second, random);
    EXPECT_NE(second.productions.head->cost + second.productions.head->price, 991.0f + 1995.0f);
}

// The 32 draws fit one for the cost, one for the price and two for each of the 15 ingredients. The
// amount per unit lies between 100 and 600 here, not between 10 and 110 as in a whole demo plan.
TEST(DemoPlan, CompletedProductionHasTheKnownValuesAndDrawsThirtyTwo) {
    RandomSource random;
    Production p;
    p.id = u"D1";
    CompleteDemoProduction(p, random);
    EXPECT_EQ(p.cost, 541.0f);
    EXPECT_EQ(p.price, 1467.0f);
    ASSERT_EQ(p.ingredients.count, 15);
    EXPECT_EQ(Names(p.ingredients).front(), u"M1");
    EXPECT_EQ(Names(p.ingredients).back(), u"M9");
    const Material* first = p.ingredients.FindById(u"1");
    EXPECT_EQ(first->name, u"M1");
    EXPECT_NEAR(first->amountPerUnit, 196.652f, 0.001f);
    EXPECT_NEAR(first->available, 90.874f, 0.001f);
    for (int i = 1; i <= 15; ++i) {
        const Material* m = p.ingredients.FindById(FromUtf8(std::to_string(i)));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->name, u"M" + m->id);
        EXPECT_EQ(m->price, 0.0f);
        EXPECT_GE(m->amountPerUnit, 100.0f);
        EXPECT_LE(m->amountPerUnit, 600.0f);
        EXPECT_GE(m->available, 10.0f);
        EXPECT_LE(m->available, 110.0f);
    }
    // Reading the next value shows how many were drawn: one draw more or less would give another
    // number here.
    EXPECT_EQ(random.Next(), 14771);  // the 33rd value of the sequence
}
