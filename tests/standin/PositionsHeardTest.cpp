// The positions of what the feeds hear, as the host notes them packet by packet: the texts come
// straight from the packet and its decoded position, whichever side decoded it.
#include "standin/positions/PositionsHeard.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

using namespace relaywatch;

namespace {

struct Heard {
    std::string feed;
    HeardPacket::Path path;
    std::string tnc2;
};

const std::vector<Heard> kHeard = {
    { "feed A", HeardPacket::Path::Radio, "N0ABC-9>APRS,WIDE2-1:!5130.00N/00010.00W-" },
    // An object: its own name, its sender's call, texts too long to be kept inline.
    { "feed B", HeardPacket::Path::Internet,
        "K1XYZ-12>APRS,TCPIP*,qAC,T2SRV:;OBJECT1  *092345z4903.50N/07201.75W>" },
    { "feed A", HeardPacket::Path::Radio, "N0ABC-9>APRS:>no position here" },
    { "feed B", HeardPacket::Path::Internet, "W1AW>APRS,TCPIP*,qAC,T2SRV:=4130.  N/07240.  W-" },
    // Newer: replaces the first and becomes the newest.
    { "feed B", HeardPacket::Path::Radio, "N0ABC-9>APRS,RLY1*:!5131.00N/00011.00W-" },
};

struct Expected {
    std::string name;
    std::string sender;
    std::string latitude;
    std::string longitude;
    std::string feed;
    HeardPacket::Path path;
    int ambiguity;
};

const std::vector<Expected> kExpected = {
    { "OBJECT1", "K1XYZ-12", "4903.50N", "07201.75W", "feed B", HeardPacket::Path::Internet, 0 },
    { "W1AW", "W1AW", "4130.  N", "07240.  W", "feed B", HeardPacket::Path::Internet, 2 },
    { "N0ABC-9", "N0ABC-9", "5131.00N", "00011.00W", "feed B", HeardPacket::Path::Radio, 0 },
};

HeardPacket packetOf(const Heard& heard)
{
    HeardPacket packet;
    packet.tnc2 = heard.tnc2;
    packet.path = heard.path;
    packet.mark = heard.tnc2.find('>');
    packet.colon = heard.tnc2.find(':');
    return packet;
}

// Notes every packet; decodedByFeed decodes each first, as a capture's worker thread does.
void noteAll(PositionsHeard& book, bool decodedByFeed)
{
    // Each packet's position lives beside it while it is noted, as in a capture's batch.
    std::vector<AprsPosition> rooms(kHeard.size());
    for (std::size_t i = 0; i < kHeard.size(); ++i) {
        HeardPacket packet = packetOf(kHeard[i]);
        if (decodedByFeed)
            decodePacketPosition(packet, rooms[i]);
        book.note(kHeard[i].feed, packet, packet.mark, packet.colon);
        // What the packet lent is gone once noted.
        packet.tnc2.assign(packet.tnc2.size(), '#');
        rooms[i] = AprsPosition {};
    }
}

class PositionsHeardTest : public ::testing::TestWithParam<bool> { };

TEST_P(PositionsHeardTest, EveryPositionIsKeptWithItsTextsInHeardOrder)
{
    PositionsHeard book(QString(), [](const QString&) {});
    const auto before = static_cast<std::int64_t>(std::time(nullptr));
    noteAll(book, GetParam());
    const auto after = static_cast<std::int64_t>(std::time(nullptr));

    std::vector<HeardPosition> kept;
    book.positions().forEach([&kept](const HeardPosition& p) { kept.push_back(p); });
    ASSERT_EQ(kept.size(), kExpected.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        SCOPED_TRACE(kExpected[i].name);
        EXPECT_EQ(kept[i].name, kExpected[i].name);
        EXPECT_EQ(kept[i].sender, kExpected[i].sender);
        EXPECT_EQ(kept[i].latitudeText, kExpected[i].latitude);
        EXPECT_EQ(kept[i].longitudeText, kExpected[i].longitude);
        EXPECT_EQ(kept[i].feed, kExpected[i].feed);
        EXPECT_EQ(kept[i].path, kExpected[i].path);
        EXPECT_EQ(kept[i].ambiguity, kExpected[i].ambiguity);
        EXPECT_EQ(kept[i].symbolTable, '/');
        EXPECT_GE(kept[i].heardAt, before);
        EXPECT_LE(kept[i].heardAt, after);
    }
}

TEST_P(PositionsHeardTest, AKilledObjectIsForgotten)
{
    PositionsHeard book(QString(), [](const QString&) {});
    noteAll(book, GetParam());
    const Heard killed { "feed A", HeardPacket::Path::Radio,
        "K1XYZ-12>APRS:;OBJECT1  _092345z4903.50N/07201.75W>" };
    HeardPacket packet = packetOf(killed);
    AprsPosition room;
    if (GetParam())
        decodePacketPosition(packet, room);
    book.note(killed.feed, packet, packet.mark, packet.colon);
    EXPECT_FALSE(book.positions().find("OBJECT1"));
    EXPECT_EQ(book.positions().size(), kExpected.size() - 1);
}

INSTANTIATE_TEST_SUITE_P(DecodedByHostOrFeed, PositionsHeardTest, ::testing::Bool());

} // namespace
