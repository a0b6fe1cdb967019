// A station's relay uses kept compact: every value comes back exactly, the smallest list and
// the full one alike; counting at the top of a compact count, past 2106 or before 1970 goes on
// exactly; a full count stops at its top; removing and renaming keep the order.
#include "history/RelayUses.h"
#include "history/RelayHistory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using namespace relaywatch;

namespace {

// Held in 64 bits so that kTop32 + 1 and kTop32 + 2 in the cases below give 4294967296 and
// 4294967297. In a 32-bit type they would wrap to 0 and 1, and the tests would ask for the wrong
// counts.
constexpr std::uint64_t kTop32 = 0xFFFF'FFFFu;
constexpr auto kMax64 = std::numeric_limits<std::uint64_t>::max();

// Each value here fits a compact use, so a list of plain uses is not full. A test then changes the
// fields it is about, and those alone decide the form. The relay number tells neighbours apart, so
// a value read from the wrong place in the list shows.
RelayUse plainUse(std::uint32_t relay)
{
    RelayUse use;
    use.relay = relay;
    use.port = 1;
    use.packets = 3;
    use.radioPackets = 2;
    use.internetPackets = 1;
    use.firstHeard = 1'766'000'000;
    use.lastHeard = 1'766'000'500;
    return use;
}

// Compares field by field with EXPECT, so one wrong value does not hide the others. A field added
// to RelayUse has to be added here too, or its loss in packing would go unnoticed.
void expectSame(const RelayUse& a, const RelayUse& b)
{
    EXPECT_EQ(a.relay, b.relay);
    EXPECT_EQ(a.port, b.port);
    EXPECT_EQ(a.packets, b.packets);
    EXPECT_EQ(a.radioPackets, b.radioPackets);
    EXPECT_EQ(a.internetPackets, b.internetPackets);
    EXPECT_EQ(a.firstHeard, b.firstHeard);
    EXPECT_EQ(a.lastHeard, b.lastHeard);
}

// Each value at the top of what a compact use holds, and one past it.
TEST(RelayUsesTest, EveryValueComesBackCompactOrFull)
{
    const struct {
        const char* what;
        // A plain function pointer, so the lambdas can capture nothing. They can still name kTop32
        // and kMax64, which are constants at namespace scope.
        void (*set)(RelayUse&);
        bool full;
    } cases[] = {
        { "usual", [](RelayUse&) {}, false },
        { "relay at 2^24 - 1", [](RelayUse& u) { u.relay = 0xFF'FFFF; }, false },
        { "relay at 2^24", [](RelayUse& u) { u.relay = 0x100'0000; }, true },
        { "port 255", [](RelayUse& u) { u.port = 255; }, false },
        { "port 256", [](RelayUse& u) { u.port = 256; }, true },
        { "port below 0", [](RelayUse& u) { u.port = -1; }, true },
        { "packets at 2^32 - 1", [](RelayUse& u) { u.packets = kTop32; }, false },
        { "packets at 2^32", [](RelayUse& u) { u.packets = kTop32 + 1; }, true },
        { "radio at 2^32", [](RelayUse& u) { u.radioPackets = kTop32 + 1; }, true },
        { "internet at 2^32", [](RelayUse& u) { u.internetPackets = kTop32 + 1; }, true },
        { "heard at 1970", [](RelayUse& u) { u.firstHeard = 0; }, false },
        { "heard before 1970", [](RelayUse& u) { u.firstHeard = -1; }, true },
        { "heard in 2106", [](RelayUse& u) { u.lastHeard = static_cast<UtcSeconds>(kTop32); },
            false },
        { "heard after 2106",
            [](RelayUse& u) { u.lastHeard = static_cast<UtcSeconds>(kTop32) + 1; }, true },
        { "the widest values",
            [](RelayUse& u) {
                // Takes each field to an end of its type, so that nothing is cut short or loses
                // its sign even in the full form.
                u.relay = std::numeric_limits<std::uint32_t>::max();
                u.port = std::numeric_limits<int>::min();
                u.packets = u.radioPackets = u.internetPackets = kMax64;
                u.firstHeard = std::numeric_limits<UtcSeconds>::min();
                u.lastHeard = std::numeric_limits<UtcSeconds>::max();
            },
            true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RelayUse odd = plainUse(2);
        c.set(odd);
        RelayUses uses;
        uses.push_back(plainUse(1));
        // The odd use goes in the middle. The one before it is already stored when the list may
        // have to change form, and the one after it is added to the list as it then is. Both must
        // come back unharmed.
        uses.push_back(odd);
        uses.push_back(plainUse(3));
        // The form belongs to the whole list: a single use that does not fit makes full() true,
        // though its two neighbours would still fit.
        EXPECT_EQ(uses.full(), c.full);
        // An ASSERT, because the indexes below must not reach past the end of a shorter list.
        ASSERT_EQ(uses.size(), 3u);
        expectSame(uses[0], plainUse(1));
        expectSame(uses[1], odd);
        expectSame(uses[2], plainUse(3));
        // The relay number can also be read without the rest of the use, and must agree with it in
        // both forms, for instance at 2^24, the first number a compact use cannot hold.
        EXPECT_EQ(uses.relay(1), odd.relay);

        // The cases leave some lists compact and some full, so this checks copying of both forms.
        const RelayUses copy = uses;
        expectSame(copy[1], odd);
    }
}

// A compact count at 2^32 - 1 goes on to 2^32 and beyond, never back to 0; the other uses of
// the list keep their values.
TEST(RelayUsesTest, CountingAtTheTopOfACompactCountGoesOnExactly)
{
    const struct {
        const char* what;
        bool radio;
        bool internet;
    } cases[]
        = { { "radio", true, false }, { "internet", false, true }, { "neither", false, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RelayUse top = plainUse(2);
        top.packets = kTop32;
        // A count that is not under test starts at 0, so counting the wrong kind twice would show
        // as 2. With neither kind set, packets alone goes over the top.
        top.radioPackets = c.radio ? kTop32 : 0;
        top.internetPackets = c.internet ? kTop32 : 0;
        RelayUses uses;
        uses.push_back(plainUse(1));
        uses.push_back(top);
        // The list has to be compact here. If it were full already, the step from 2^32 - 1 to 2^32
        // would not be tested at all.
        ASSERT_FALSE(uses.full());
        uses.count(1, 1'766'001'000, c.radio, c.internet, 2);
        // The first call takes the count from 4294967295 to 4294967296, which needs the full form.
        // This second one counts in a list that is already full and must reach 4294967297.
        uses.count(1, 1'766'001'001, c.radio, c.internet, 2);
        EXPECT_TRUE(uses.full());
        EXPECT_EQ(uses[1].packets, kTop32 + 2);
        EXPECT_EQ(uses[1].radioPackets, c.radio ? kTop32 + 2 : 0);
        EXPECT_EQ(uses[1].internetPackets, c.internet ? kTop32 + 2 : 0);
        EXPECT_EQ(uses[1].lastHeard, 1'766'001'001);
        expectSame(uses[0], plainUse(1));
    }
}

// Clocks before 1970 and past 2106, and a port a compact use cannot hold: counted exactly.
TEST(RelayUsesTest, OddClocksAndPortsAreCountedExactly)
{
    const struct {
        const char* what;
        UtcSeconds now;
        int port;
    } cases[] = {
        { "before 1970", -86'400, 1 },
        { "the earliest time", std::numeric_limits<UtcSeconds>::min(), 1 },
        { "past 2106", 5'000'000'000, 1 },
        { "a large port", 1'766'000'600, 1'000'009 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new list for each case, so that each starts compact and its own odd value is what the
        // count has to cope with.
        RelayUses uses;
        uses.push_back(plainUse(1));
        uses.count(0, c.now, true, false, c.port);
        // The last time is the one given last, not the latest: -86'400 replaces 1'766'000'500
        // although it lies earlier. The first time does not move back either, as the check of
        // firstHeard shows.
        EXPECT_EQ(uses[0].lastHeard, c.now);
        EXPECT_EQ(uses[0].port, c.port);
        EXPECT_EQ(uses[0].packets, 4u);
        EXPECT_EQ(uses[0].radioPackets, 3u);
        EXPECT_EQ(uses[0].firstHeard, 1'766'000'000);
    }
}

// A full count at 2^64 - 1 stays there instead of wrapping to 0.
TEST(RelayUsesTest, AFullCountStopsAtItsTop)
{
    RelayUse top = plainUse(1);
    // The internet count is left at 1, and the call below counts a radio packet, so both counts it
    // raises are already at their top.
    top.packets = top.radioPackets = kMax64;
    RelayUses uses;
    uses.push_back(top);
    uses.count(0, 1'766'002'000, true, false, 3);
    EXPECT_EQ(uses[0].packets, kMax64);
    EXPECT_EQ(uses[0].radioPackets, kMax64);
    // Counts that stand still do not stop the rest: the time and the port are still taken from the
    // new packet.
    EXPECT_EQ(uses[0].lastHeard, 1'766'002'000);
    EXPECT_EQ(uses[0].port, 3);
}

TEST(RelayUsesTest, RemovingAndRenamingKeepTheOrder)
{
    for (const bool full : { false, true }) {
        SCOPED_TRACE(full ? "full" : "compact");
        RelayUses uses;
        for (std::uint32_t relay = 1; relay <= 6; ++relay) {
            RelayUse use = plainUse(relay);
            // The last use added is the one that does not fit, so the five before it were stored
            // compact first and are carried over into the full form.
            if (full && relay == 6)
                use.firstHeard = -1;
            uses.push_back(use);
        }
        ASSERT_EQ(uses.full(), full);
        // The first argument is a place in the list counted from 0, not a relay number. Places 1
        // and 3 hold relays 2 and 4, which become 0, the mark the keepIf below removes by. Relays
        // 1, 3, 5 and 6 remain.
        uses.setRelay(1, 0);
        uses.setRelay(3, 0);
        uses.keepIf([](const RelayUse& use) { return use.relay != 0; });
        std::vector<std::uint32_t> left;
        for (const RelayUse& use : uses)
            left.push_back(use.relay);
        EXPECT_EQ(left, (std::vector<std::uint32_t> { 1, 3, 5, 6 }));
        // Clearing also gives up the full form, so a list that once held an odd value starts
        // compact again.
        uses.clear();
        EXPECT_TRUE(uses.empty());
        EXPECT_FALSE(uses.full());
    }
}

// Through the history: beacons at odd times are counted for the station and each relay exactly.
TEST(RelayUsesTest, HistoryCountsBeaconsAtOddTimesExactly)
{
    RelayHistory history;
    // Carries both relays, and the next two beacons carry one each, so each relay ends with 2
    // packets. Their places follow the order of the path: RLY1 is 0 and RLY2 is 1.
    history.recordBeacon("TEST1", "TEST1>APRS,RLY1*,RLY2* Port=2", 1'766'000'000);
    history.recordBeacon("TEST1", "TEST1>APRS,RLY1* Port=2", -86'400);
    // Both the time, past 2^32 - 1, and the port, above 255, are more than a compact use holds.
    // RLY1's counts in the same list must not suffer from it.
    history.recordBeacon("TEST1", "TEST1>APRS,RLY2* Port=300", 5'000'000'000);
    const StationHistory* station = history.station("TEST1");
    ASSERT_NE(station, nullptr);
    ASSERT_EQ(station->relays.size(), 2u);
    EXPECT_EQ(station->relays[0].packets, 2u);
    EXPECT_EQ(station->relays[0].firstHeard, 1'766'000'000);
    EXPECT_EQ(station->relays[0].lastHeard, -86'400);
    EXPECT_EQ(station->relays[1].packets, 2u);
    EXPECT_EQ(station->relays[1].lastHeard, 5'000'000'000);
    EXPECT_EQ(station->relays[1].port, 300);
}

} // namespace
