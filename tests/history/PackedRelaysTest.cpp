// A station's relays packed for rwatch.db: every value comes back as it went in, and bytes that
// are not such a packing are refused.
#include "history/PackedRelays.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using namespace relaywatch;

namespace {

// Packets, radio and internet share one type, and so do the two times, so a swapped argument still
// compiles; keep the order of the struct's fields.
RelayUse use(std::uint32_t relay, std::uint64_t packets, std::uint64_t radio,
    std::uint64_t internet, UtcSeconds first, UtcSeconds last, int port)
{
    RelayUse u;
    u.relay = relay;
    u.packets = packets;
    u.radioPackets = radio;
    u.internetPackets = internet;
    u.firstHeard = first;
    u.lastHeard = last;
    u.port = port;
    return u;
}

// Compares field by field with EXPECT, so one run names every field that differs instead of
// stopping at the first.
void expectSame(const RelayUse& a, const RelayUse& b)
{
    EXPECT_EQ(a.relay, b.relay);
    EXPECT_EQ(a.packets, b.packets);
    EXPECT_EQ(a.radioPackets, b.radioPackets);
    EXPECT_EQ(a.internetPackets, b.internetPackets);
    EXPECT_EQ(a.firstHeard, b.firstHeard);
    EXPECT_EQ(a.lastHeard, b.lastHeard);
    EXPECT_EQ(a.port, b.port);
}

constexpr auto kMax64 = std::numeric_limits<std::uint64_t>::max();
constexpr auto kMinTime = std::numeric_limits<UtcSeconds>::min();
constexpr auto kMaxTime = std::numeric_limits<UtcSeconds>::max();

TEST(PackedRelaysTest, EveryValueComesBack)
{
    // Zeros, both ends of the ranges and odd orders of the two times: packing has to carry them
    // all without clamping or sorting.
    const std::vector<RelayUse> uses = {
        use(0, 0, 0, 0, 0, 0, 0), use(1, 1, 1, 0, 1'766'000'000, 1'766'000'123, 1),
        use(4'294'967'295u, kMax64, kMax64, kMax64, kMaxTime, kMaxTime, 2'147'483'647),
        use(7, 5, 0, 5, kMinTime, kMaxTime, -2'147'483'647 - 1), // the widest span
        use(8, 2, 1, 1, kMaxTime, kMinTime, -1), // last before first: kept as it is
        use(9, 3, 3, 0, -86'400, 5, 0), // before 1970
    };
    // The old content has to be replaced, not appended to; otherwise these letters would stand
    // before the packed uses and the round trip would fail.
    std::string bytes = "left over from before";
    packRelays(uses, bytes);
    std::vector<RelayUse> back;
    // ASSERT here and on the size, because the loop below indexes back by the positions of uses.
    ASSERT_TRUE(unpackRelays(bytes, back));
    ASSERT_EQ(back.size(), uses.size());
    for (std::size_t i = 0; i < uses.size(); ++i) {
        SCOPED_TRACE(i);
        expectSame(back[i], uses[i]);
    }

    // A usual use takes a few bytes; none at all is nothing.
    packRelays({ uses[1] }, bytes);
    EXPECT_LE(bytes.size(), 12u);
    packRelays({}, bytes);
    EXPECT_TRUE(bytes.empty());
    // Emptied first, so that the last check shows that unpacking no bytes adds no use.
    back.clear();
    EXPECT_TRUE(unpackRelays(bytes, back));
    EXPECT_TRUE(back.empty());
}

TEST(PackedRelaysTest, BytesThatAreNoPackingAreRefused)
{
    std::string good;
    packRelays({ use(3, 300, 200, 100, 1'766'000'000, 1'766'000'500, 2),
                   use(4, 1, 0, 1, 1'766'000'001, 1'766'000'001, 0) },
        good);
    // Ends exactly where a use ends, so whatever a case appends to it is read as the start of a
    // second use.
    std::string oneUse;
    packRelays({ use(3, 300, 200, 100, 1'766'000'000, 1'766'000'500, 2) }, oneUse);

    const struct {
        const char* what;
        std::string bytes;
        // Uses read whole before the bad bytes stay in the output although the call returns false:
        // a cut in the second use leaves 1, a cut in the first leaves 0.
        std::size_t usesKept;
    } cases[] = {
        { "cut inside the second use", good.substr(0, good.size() - 1), 1 },
        { "cut inside the first use", good.substr(0, 3), 0 },
        { "a number that never ends", oneUse + std::string(11, '\x80'), 1 },
        { "a number too large for 64 bits", std::string(10, '\xFF') + '\x01', 0 },
        { "a relay id beyond 32 bits", std::string("\x80\x80\x80\x80\x10", 5) + "\0\0\0\0\0\0", 0 },
        { "a port beyond int", std::string("\x01\x01\x01\x00\x00\x00", 6) + "\x80\x80\x80\x80\x10",
            0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // New for each case, so the size counts this case's uses alone.
        std::vector<RelayUse> back;
        EXPECT_FALSE(unpackRelays(c.bytes, back));
        EXPECT_EQ(back.size(), c.usesKept);
    }
}

} // namespace
