/*
 * Checks the book of heard positions, which keeps the newest position for each name, ordered from
 * the longest unheard to the latest. Recording a known name replaces its entry and moves it to the
 * end, so the front is what goes when the bound is passed. A version number tells readers whether
 * anything changed. Small cases pin down each rule, then a long random run compares the book with
 * a plain list that follows the same rules in the simplest way.
 */
#include "standin/positions/HeardPositions.h"
#include "tests/support/HeardPositionOf.h"

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <random>

#include <string>
#include <vector>

using namespace relaywatch;

namespace {

// Lists the names in forEach order, which lets a test check the order of hearing as well as the
// contents.
std::vector<std::string> names(const HeardPositions& positions)
{
    std::vector<std::string> result;
    positions.forEach([&](const HeardPosition& p) { result.push_back(p.name); });
    return result;
}

TEST(HeardPositionsTest, TheNewestPositionWinsAndMovesToTheEnd)
{
    HeardPositions positions;
    positions.record(heardPositionOf("TEST1", 100, "5130.00N"));
    positions.record(heardPositionOf("TEST2", 101));
    positions.record(heardPositionOf("TEST1", 102, "5131.00N"));
    ASSERT_EQ(positions.size(), 2u);
    EXPECT_EQ(positions.find("TEST1")->latitudeText, "5131.00N");
    EXPECT_EQ(positions.find("TEST1")->heardAt, 102);
    // TEST1 was recorded first but heard last, so it now follows TEST2.
    EXPECT_EQ(names(positions), (std::vector<std::string> { "TEST2", "TEST1" }));
    EXPECT_FALSE(positions.find("TEST3"));
    // Names are exact: case and spaces count.
    EXPECT_FALSE(positions.find("test1"));
}

TEST(HeardPositionsTest, AKilledObjectIsForgotten)
{
    HeardPositions positions;
    positions.record(heardPositionOf("OBJ1", 1));
    positions.record(heardPositionOf("TEST1", 2));
    const auto before = positions.version();
    EXPECT_TRUE(positions.forget("OBJ1"));
    EXPECT_GT(positions.version(), before);
    EXPECT_FALSE(positions.find("OBJ1"));
    EXPECT_EQ(names(positions), (std::vector<std::string> { "TEST1" }));
    const auto after = positions.version();
    // Forgetting an unknown name reports false and leaves the version alone, so a reader that
    // compares versions sees no change where there was none.
    EXPECT_FALSE(positions.forget("OBJ1"));
    EXPECT_EQ(positions.version(), after);
    // Heard again later, it is back.
    positions.record(heardPositionOf("OBJ1", 3));
    EXPECT_TRUE(positions.find("OBJ1"));
}

TEST(HeardPositionsTest, TheBoundDropsTheNameHeardLongestAgo)
{
    HeardPositions positions(3);
    // The result of record tells whether another name had to make room, not whether the position
    // was stored.
    EXPECT_FALSE(positions.record(heardPositionOf("A", 1)));
    EXPECT_FALSE(positions.record(heardPositionOf("B", 2)));
    EXPECT_FALSE(positions.record(heardPositionOf("C", 3)));
    // A heard again: B is now the oldest.
    EXPECT_FALSE(positions.record(heardPositionOf("A", 4)));
    // The order before this is B, C, A. D makes four names against a bound of three, so B goes
    // from the front.
    EXPECT_TRUE(positions.record(heardPositionOf("D", 5)));
    EXPECT_EQ(names(positions), (std::vector<std::string> { "C", "A", "D" }));
    EXPECT_TRUE(positions.record(heardPositionOf("E", 6)));
    EXPECT_EQ(names(positions), (std::vector<std::string> { "A", "D", "E" }));
    // Counts names pushed out by the bound, here B and C. Hearing A again replaced an entry and is
    // not a drop.
    EXPECT_EQ(positions.dropped(), 2u);
    EXPECT_EQ(positions.size(), 3u);
    EXPECT_FALSE(positions.find("B"));
    EXPECT_FALSE(positions.find("C"));
}

TEST(HeardPositionsTest, TheDefaultBoundHoldsAHundredThousandNames)
{
    HeardPositions positions;
    ASSERT_EQ(positions.limit(), 100000u);
    // N0 to N100000 is one name more than the bound, so exactly one drop is due and it must be N0.
    for (int i = 0; i < 100001; ++i)
        positions.record(heardPositionOf("N" + std::to_string(i), i));
    EXPECT_EQ(positions.size(), 100000u);
    EXPECT_EQ(positions.dropped(), 1u);
    EXPECT_FALSE(positions.find("N0"));
    EXPECT_TRUE(positions.find("N1"));
    EXPECT_TRUE(positions.find("N100000"));
}

TEST(HeardPositionsTest, AnEmptyNameIsIgnored)
{
    HeardPositions positions;
    const auto before = positions.version();
    EXPECT_FALSE(positions.record(heardPositionOf("", 1)));
    EXPECT_EQ(positions.size(), 0u);
    EXPECT_EQ(positions.version(), before);
}

// The book against a plain list of positions, newest last, through records, records of known
// names, forgets and drops at the bound, with texts that fit their record and texts that do not.
TEST(HeardPositionsTest, AgreesWithAPlainListThroughEveryChange)
{
    // The fixed seed makes every run take the same steps, so a failure can be repeated.
    std::mt19937 random(20261224);
    const auto pick = [&random](int n) { return static_cast<int>(random() % n); };
    const std::size_t limit = 50;
    HeardPositions book(limit);
    std::list<HeardPosition> plain;
    // Compares field by field. A field added to HeardPosition needs adding here too, or the run
    // will not notice when it is lost.
    const auto sameAs = [](const HeardPosition& a, const HeardPosition& b) {
        return a.name == b.name && a.heardAt == b.heardAt && a.symbolTable == b.symbolTable
            && a.symbolCode == b.symbolCode && a.latitudeText == b.latitudeText
            && a.longitudeText == b.longitudeText && a.feed == b.feed && a.ambiguity == b.ambiguity
            && a.path == b.path && a.sender == b.sender;
    };
    for (int step = 0; step < 20000; ++step) {
        // Nine names in ten come from a pool of 80, more than the bound of 50, so known names,
        // unknown names and drops all occur often. The tenth is 21 to 81 characters long, to
        // exercise texts of very different lengths.
        const std::string name = pick(10) == 0
            ? std::string(20 + pick(60), 'L') + std::to_string(pick(80))
            : "N" + std::to_string(pick(80));
        if (pick(6) == 0) {
            const auto known = std::find_if(
                plain.begin(), plain.end(), [&](const HeardPosition& p) { return p.name == name; });
            ASSERT_EQ(book.forget(name), known != plain.end());
            if (known != plain.end())
                plain.erase(known);
        } else {
            HeardPosition p = heardPositionOf(name, step, pick(2) ? "5130.00N" : "51 0.  N");
            p.sender = pick(3) == 0 ? "SENDER-" + std::to_string(pick(5)) : name;
            p.feed = "feed " + std::to_string(pick(3));
            p.path = pick(2) ? HeardPacket::Path::Radio : HeardPacket::Path::Internet;
            p.ambiguity = pick(5);
            // A zero symbol table must come back as zero and not be taken for the end of a text.
            p.symbolTable = pick(4) == 0 ? 0 : '/';
            // The old entry goes before the size is checked. Recording a known name in a full list
            // takes it from 50 to 49 and back to 50, so nothing is dropped.
            plain.remove_if([&](const HeardPosition& q) { return q.name == name; });
            plain.push_back(p);
            const bool drops = plain.size() > limit;
            if (drops)
                plain.pop_front();
            ASSERT_EQ(book.record(p), drops);
        }
        ASSERT_EQ(book.size(), plain.size());
        // Comparing everything at each step would be slow, so it is done at every 97th step, while
        // the size is checked each time.
        if (step % 97 == 0) {
            auto expected = plain.begin();
            // A failed ASSERT in the lambda leaves only the lambda. The iterator still advances
            // for each position, so the later comparisons stay in step.
            book.forEach([&](const HeardPosition& p) { ASSERT_TRUE(sameAs(p, *expected++)); });
            for (const auto& p : plain) {
                const auto found = book.find(p.name);
                ASSERT_TRUE(found);
                ASSERT_TRUE(sameAs(*found, p));
            }
        }
    }
}

TEST(HeardPositionsTest, LongTextsAreKeptWhole)
{
    // Beyond what a record holds inline, and beyond what a byte or two can count.
    HeardPositions positions;
    // 255 is the last length one byte can count and 256 the first it cannot; 70000 is past 65535,
    // the limit for two bytes.
    for (const std::size_t length : { 29, 255, 256, 70000 }) {
        // The three long texts use different letters, so one returned in place of another, or
        // running into it, would show. The names differ by length, which makes four entries in the
        // end.
        HeardPosition position = heardPositionOf(std::string(length, 'N'), 1);
        position.sender = std::string(length, 'S');
        position.feed = std::string(length, 'F');
        positions.record(position);
        const auto found = positions.find(position.name);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->name, position.name);
        EXPECT_EQ(found->sender, position.sender);
        EXPECT_EQ(found->feed, position.feed);
        EXPECT_EQ(found->latitudeText, position.latitudeText);
        EXPECT_EQ(found->longitudeText, position.longitudeText);
    }
    EXPECT_EQ(positions.size(), 4u);
}

} // namespace
