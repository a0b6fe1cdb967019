// History in memory: what a beacon adds, what the table's intake lets through, Delete and
// Delete All.
#include "history/RelayHistory.h"
#include "history/HistoryIntake.h"
#include "history/HistoryStorage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <string>

using namespace relaywatch;

namespace {

// The intake needs somewhere to report to; these tests look at the table and the history, so the
// reports are dropped.
class NoReports : public StationReports {
public:
    void logHeader(const std::string&, const std::string&, const std::string&) override { }
    void setStatus(const std::string&) override { }
};

// A use holds the relay's number, so the name is looked up for each one. Gives a copy, which stays
// valid when history changes, or nothing if the station has no use of that relay.
std::optional<RelayUse> useOf(
    const RelayHistory& history, const StationHistory& station, const std::string& relay)
{
    for (const RelayUse& use : station.relays)
        if (history.relayName(use.relay) == relay)
            return use;
    return std::nullopt;
}

TEST(RelayHistoryTest, CountsPerStationAndRelay)
{
    RelayHistory history;
    // WIDE2-1 must not turn up as a relay: after all four beacons the station has three, and none
    // of them is a WIDE.
    history.recordBeacon("TEST1", "TEST1>APRS,RLY1*,WIDE2-1 Port=2", 1000);
    // One beacon, two uses: RLY1 and the gate each count it, both as an internet packet.
    history.recordBeacon("TEST1", "TEST1>APRS,RLY1*,WIDE2-1,qAR,GATE9:", 1005);
    // With nothing but WIDE1-1 in the path the beacon counts as direct, which sets directPackets
    // to 1 and lastDirect to 1010.
    history.recordBeacon("TEST1", "TEST1>APRS,WIDE1-1 Port=1", 1010);
    // RLY2 counts as well, although the star stands at RLY1 alone.
    history.recordBeacon("TEST1", "TEST1>APRS,RLY2,RLY1* Port=3", 1020);

    const StationHistory* station = history.station("TEST1");
    ASSERT_NE(station, nullptr);
    EXPECT_EQ(station->packets, 4u);
    EXPECT_EQ(station->firstHeard, 1000);
    EXPECT_EQ(station->lastHeard, 1020);
    EXPECT_EQ(station->directPackets, 1u);
    EXPECT_EQ(station->lastDirect, 1010);
    EXPECT_EQ(station->lastPath, "TEST1>APRS,RLY2,RLY1* Port=3");
    ASSERT_EQ(station->relays.size(), 3u);
    // Relays stand in the order in which they were first heard, so RLY2 from the last beacon comes
    // third.
    EXPECT_EQ(history.relayName(station->relays[0].relay), "RLY1");
    EXPECT_EQ(history.relayName(station->relays[1].relay), "GATE9:");
    EXPECT_EQ(history.relayName(station->relays[2].relay), "RLY2");

    const std::optional<RelayUse> rly1 = useOf(history, *station, "RLY1");
    // Beacons 1000, 1005 and 1020 went through RLY1: two with a port and one through the gate, so
    // 3 = 2 radio + 1 internet.
    EXPECT_EQ(rly1->packets, 3u);
    EXPECT_EQ(rly1->radioPackets, 2u);
    EXPECT_EQ(rly1->internetPackets, 1u);
    EXPECT_EQ(rly1->firstHeard, 1000);
    EXPECT_EQ(rly1->lastHeard, 1020);
    // The port of the beacon at 1020 has replaced port 2 from the one at 1000.
    EXPECT_EQ(rly1->port, 3);
    const std::optional<RelayUse> gate = useOf(history, *station, "GATE9:");
    EXPECT_EQ(gate->packets, 1u);
    EXPECT_EQ(gate->internetPackets, 1u);
    // Zero stands for no radio port: the gate's one beacon carried none.
    EXPECT_EQ(gate->port, 0);
    EXPECT_EQ(history.station("TEST2"), nullptr);
}

TEST(RelayHistoryTest, KeepsALongPathShort)
{
    RelayHistory history;
    const std::string header = "TEST1>APRS," + std::string(5000, 'R') + " Port=1";
    history.recordBeacon("TEST1", header, 1);
    // The path is cut to exactly the first kLastPathLimit characters, with no mark of the cut.
    EXPECT_EQ(history.station("TEST1")->lastPath, header.substr(0, kLastPathLimit));
}

TEST(RelayHistoryTest, PositionOnlyForAStationWithHistory)
{
    RelayHistory history;
    history.recordBeacon("TEST1", "TEST1>APRS Port=1", 1);
    history.setPosition("TEST1", { 51.5, -0.25, 7 });
    // A position alone must not create a station, or the table's positions would show up as
    // history without a single packet.
    history.setPosition("NOBODY", { 1, 2, 3 });
    ASSERT_TRUE(history.station("TEST1")->hasPosition);
    EXPECT_EQ(history.station("TEST1")->position.latitude, 51.5);
    EXPECT_EQ(history.station("TEST1")->position.longitude, -0.25);
    EXPECT_EQ(history.station("NOBODY"), nullptr);
}

TEST(RelayHistoryTest, DeleteAndDeleteAllForgetStations)
{
    RelayHistory history;
    history.recordBeacon("TEST1", "TEST1>APRS,RLY1* Port=1", 1);
    history.recordBeacon("TEST2", "TEST2>APRS,RLY1* Port=1", 2);
    history.deleteStation("TEST1");
    // Deleting an unknown call sign changes nothing.
    history.deleteStation("NOBODY");
    EXPECT_EQ(history.station("TEST1"), nullptr);
    ASSERT_NE(history.station("TEST2"), nullptr);
    // The two stations share RLY1, so forgetting one must leave the other's use in place.
    EXPECT_EQ(history.station("TEST2")->relays.size(), 1u);

    // A station heard again after Delete starts afresh.
    history.recordBeacon("TEST1", "TEST1>APRS,RLY2* Port=1", 3);
    EXPECT_EQ(history.station("TEST1")->packets, 1u);
    EXPECT_EQ(history.station("TEST1")->firstHeard, 3);
    EXPECT_EQ(history.relayName(history.station("TEST1")->relays.at(0).relay), "RLY2");

    history.deleteAll();
    EXPECT_EQ(history.stationCount(), 0u);
    history.recordBeacon("TEST2", "TEST2>APRS,RLY1* Port=1", 4);
    EXPECT_EQ(history.station("TEST2")->packets, 1u);
    // Relay names have to resolve after Delete All too, for a relay that was known before it.
    EXPECT_EQ(history.relayName(history.station("TEST2")->relays.at(0).relay), "RLY1");
}

// Everything history holds, with relays by name, to compare two histories.
std::map<std::string, std::string> contentsOf(const RelayHistory& history)
{
    // Sorted by call sign, so two histories compare equal even if they visit their stations in
    // different orders.
    std::map<std::string, std::string> contents;
    history.forEachStation([&](const StationHistory& station) {
        std::string text = std::to_string(station.packets) + " "
            + std::to_string(station.firstHeard) + " " + std::to_string(station.lastHeard) + " "
            + std::to_string(station.directPackets) + " " + std::to_string(station.lastDirect)
            + " [" + station.lastPath + "]";
        // Relays go in as they stand in the station, so a different order of first hearing makes
        // the texts differ. Names are used because the relay numbers belong to each history.
        for (const RelayUse& use : station.relays)
            text += " " + history.relayName(use.relay) + ":" + std::to_string(use.packets) + "/"
                + std::to_string(use.radioPackets) + "/" + std::to_string(use.internetPackets) + "/"
                + std::to_string(use.firstHeard) + "/" + std::to_string(use.lastHeard) + "/"
                + std::to_string(use.port);
        contents[station.callsign] = text;
    });
    return contents;
}

// A batch counts as its beacons one by one do, in order: a busy mix of stations in slots that
// change hands, relays heard again and again, every header form.
TEST(RelayHistoryTest, ABatchCountsAsItsBeaconsOneByOne)
{
    // A fixed seed gives the same beacons on every run, so a failure can be repeated.
    std::mt19937 random(7);
    // Two radio ports, two gates, and a header that has neither.
    const char* const forms[] = { " Port=1", " Port=2", ",qAR,GATE1:", ",qAR,GATE2:", "" };
    const char* const relays[] = { "RLY1", "RLY2*", "RLY3", "WIDE2-1", "TCPIP*", "RLY4*", "RLY5" };
    BeaconBatch batch;
    RelayHistory oneByOne;
    std::string cleaned;
    for (int i = 0; i < 5000; ++i) {
        const int slot = static_cast<int>(random() % 40);
        // A slot mostly keeps its station, and now and then holds another one.
        const std::string callsign
            = "N" + std::to_string(slot) + (random() % 10 == 0 ? "X" : "") + "-1";
        std::string header = callsign + ">APRS";
        for (unsigned hop = random() % 4; hop > 0; --hop)
            header += std::string(",") + relays[random() % std::size(relays)];
        header += forms[random() % std::size(forms)];
        // The cleaned header is the header without stars and without its port: "N5-1>APRS Port=1"
        // becomes "N5-1>APRS", where port - 1 also drops the space before Port=.
        cleaned.clear();
        for (const char c : header)
            if (c != '*')
                cleaned.push_back(c);
        if (const auto port = cleaned.find("Port="); port != std::string::npos)
            cleaned.resize(port - 1);
        // Seven beacons in a row share a second, so first and last times have to hold up among
        // equal ones.
        const UtcSeconds now = 1'766'000'000 + i / 7;
        oneByOne.recordBeacon(slot, callsign, header, cleaned, now);
        batch.add(slot, callsign, header, cleaned, now);
    }
    RelayHistory batched;
    // All 5000 beacons go in with one call, so slots change hands many times inside the batch.
    batched.recordBeacons(batch);
    EXPECT_EQ(contentsOf(batched), contentsOf(oneByOne));
    // Forty slots with one station each would give 40 at most; more proves that some slots did
    // change their station.
    EXPECT_GT(oneByOne.stationCount(), 40u);
}

// The same between batches of every size: Delete and Delete All in between, stations with
// hundreds of relays, a slot given to another station within a batch, a header naming a relay
// twice and one longer than a last path is kept.
TEST(RelayHistoryTest, BatchesWithDeletesBetweenCountAsOneByOne)
{
    // Another fixed seed, so the number of a failing round means the same on every run.
    std::mt19937 random(11);
    std::vector<std::string> relays;
    for (int i = 0; i < 300; ++i)
        relays.push_back("DIGI" + std::to_string(i));
    // Both histories live through all rounds, so a batch also meets what earlier batches and
    // deletes have left behind.
    RelayHistory oneByOne;
    RelayHistory batched;
    BeaconBatch batch;
    UtcSeconds now = 1'766'000'000;
    for (int round = 0; round < 60; ++round) {
        batch.clear();
        // Every fifth round has 0 to 2 beacons, which covers the empty batch; the others have up
        // to 699.
        const unsigned size = round % 5 == 0 ? random() % 3 : random() % 700;
        for (unsigned i = 0; i < size; ++i) {
            // Runs from -1 to 10, so beacons with a negative slot number are mixed in with the
            // rest.
            const int slot = static_cast<int>(random() % 12) - 1;
            // Slots -1 and 8 both give N0, 0 and 9 give N1, and 1 and 10 give N2, so one station
            // arrives under two slots. The suffix changes with each round, which hands every slot
            // to another station between batches.
            const std::string callsign = "N" + std::to_string((slot + 1) % 9)
                + (random() % 8 == 0 ? "Y" : "") + "-" + std::to_string(round % 3);
            std::string header = callsign + ">APRS";
            // A station of slot 0 roams over all relays; the others keep to a few.
            const unsigned pool = slot == 0 ? 300 : 6;
            for (unsigned hop = random() % 5; hop > 0; --hop)
                header += "," + relays[random() % pool] + (random() % 2 ? "*" : "");
            // The same relay twice in one header: both ways of counting have to treat the repeat
            // alike.
            if (random() % 6 == 0)
                header += "," + relays[1] + "," + relays[1];
            // Now and then a path longer than history keeps.
            if (random() % 50 == 0)
                header += "," + std::string(600, 'R');
            header += random() % 2 ? " Port=1" : ",qAR,GATE1:";
            std::string cleaned;
            for (const char c : header)
                if (c != '*')
                    cleaned.push_back(c);
            if (const auto port = cleaned.find("Port="); port != std::string::npos)
                cleaned.resize(port - 1);
            // Time stands still or moves on by up to two seconds, but does not go back.
            now += random() % 3;
            oneByOne.recordBeacon(slot, callsign, header, cleaned, now);
            batch.add(slot, callsign, header, cleaned, now);
        }
        batched.recordBeacons(batch);
        // Compared after every round and stopped at the first difference, since later rounds would
        // carry it on and hide where it began.
        ASSERT_EQ(contentsOf(batched), contentsOf(oneByOne)) << "after round " << round;
        if (round % 7 == 3) {
            // Deletes fall between batches, after rounds 3, 10, 17 and so on. What a batch
            // remembers about a slot or station must not outlive them.
            const std::string gone
                = "N" + std::to_string(random() % 9) + "-" + std::to_string(round % 3);
            oneByOne.deleteStation(gone);
            batched.deleteStation(gone);
        } else if (round % 23 == 22) {
            // Of rounds 22 and 45, the second is already taken by the branch above, as 45 % 7 is
            // 3, so Delete All runs once, after round 22.
            oneByOne.deleteAll();
            batched.deleteAll();
        }
    }
    std::size_t widest = 0;
    batched.forEachStation(
        [&](const StationHistory& station) { widest = std::max(widest, station.relays.size()); });
    // Makes sure that the roaming station really grew wide; without it the test could pass on
    // short relay lists alone.
    EXPECT_GT(widest, 128u);
}

// A station with more relays than the index of its uses spans without a second table: every
// relay is still found again, one by one and in a batch.
TEST(RelayHistoryTest, FindsEveryRelayOfAStationWithSeventyThousand)
{
    constexpr int kRelays = 70'000;
    // One new relay per number, so relay i is the one added at position i.
    const auto header = [](int relay) { return "BIG>APRS,R" + std::to_string(relay) + " Port=1"; };
    RelayHistory history;
    for (int i = 0; i < kRelays; ++i)
        history.recordBeacon("BIG", header(i), 1);
    BeaconBatch batch;
    std::string cleaned;
    HeaderFacts facts;
    // The first and last relays, those around 65535, and then a low one again after the highest.
    for (const int i : { 0, 1, 65'533, 65'534, 65'535, 65'536, kRelays - 1, 3 }) {
        const std::string text = header(i);
        // Called for the cleaned text that the batch needs; the facts themselves are not looked at
        // here.
        readHeaderFacts(text, cleaned, facts);
        batch.add(0, "BIG", text, cleaned, 2);
    }
    history.recordBeacons(batch);
    // The third time for R65535: once in the loop, once in the batch and once here by itself.
    history.recordBeacon("BIG", header(65'535), 3);

    const StationHistory* station = history.station("BIG");
    ASSERT_NE(station, nullptr);
    // A relay that was not found again would be added as a second use, and the size would pass
    // 70,000.
    ASSERT_EQ(station->relays.size(), static_cast<std::size_t>(kRelays));
    std::map<std::string, std::uint64_t> again;
    for (const RelayUse& use : station->relays) {
        // Collects the relays heard more than once, so a count that went to the wrong relay shows
        // up as an extra name.
        if (use.packets != 1)
            again[history.relayName(use.relay)] = use.packets;
    }
    const std::map<std::string, std::uint64_t> expected { { "R0", 2 }, { "R1", 2 }, { "R3", 2 },
        { "R65533", 2 }, { "R65534", 2 }, { "R65535", 3 }, { "R65536", 2 }, { "R69999", 2 } };
    EXPECT_EQ(again, expected);
    EXPECT_EQ(history.relayName(station->relays[65'535].relay), "R65535");
}

// Only what the table took is history.
class HistoryIntakeTest : public testing::Test {
protected:
    // Passes one beacon through table and history together. The clock moves on by one second per
    // call, so beacons have distinct times starting at 1.
    void take(std::int32_t admit, const std::string& callsign, const std::string& header)
    {
        takeBeaconWithHistory(table, history, admit, callsign, header, reports, cleaned, ++now);
    }
    StationTable table;
    RelayHistory history;
    NoReports reports;
    std::string cleaned;
    UtcSeconds now = 0;
};

TEST_F(HistoryIntakeTest, ExcludedBeaconsAreNoHistory)
{
    // With admit 0 this qAC beacon is kept out, and history must not learn of it either. The same
    // header with admit 1 is taken, as is the qAS one with admit 0.
    take(0, "TEST3", "TEST3>APRS,TCPIP*,qAC,GATE5:");
    EXPECT_EQ(history.station("TEST3"), nullptr);
    take(1, "TEST3", "TEST3>APRS,TCPIP*,qAC,GATE5:");
    take(0, "TEST4", "TEST4>APRS,TCPIP*,qAS,GATE5:");
    ASSERT_NE(history.station("TEST3"), nullptr);
    // One, not two: the excluded beacon was not counted afterwards.
    EXPECT_EQ(history.station("TEST3")->packets, 1u);
    EXPECT_NE(history.station("TEST4"), nullptr);
}

TEST_F(HistoryIntakeTest, DroppedOnAFullTableIsNoHistory)
{
    // Fills every slot, so a new call sign finds no room while FULL7 can still be updated in its
    // own slot.
    for (int i = 0; i < StationTable::kSlotCount; ++i)
        table.fillSlot(static_cast<std::int16_t>(i), "FULL" + std::to_string(i), "");
    take(0, "NEW1", "NEW1>APRS,RLY1* Port=1");
    EXPECT_EQ(history.station("NEW1"), nullptr);
    take(0, "FULL7", "FULL7>APRS,RLY1* Port=1");
    ASSERT_NE(history.station("FULL7"), nullptr);
    // The table was filled directly, past the intake, so this beacon is FULL7's first in history.
    EXPECT_EQ(history.station("FULL7")->packets, 1u);
}

TEST_F(HistoryIntakeTest, KeysByTheCallSignTheTableStores)
{
    take(0, " TEST1 ", "TEST1>APRS,RLY1* Port=1");
    ASSERT_NE(history.station("TEST1"), nullptr);
    EXPECT_EQ(history.station(" TEST1 "), nullptr);
    // The same spaced call sign again adds another slot of the same name; still one history.
    take(0, " TEST1 ", "TEST1>APRS,RLY2* Port=1");
    take(0, "TEST1", "TEST1>APRS,RLY3* Port=1");
    EXPECT_EQ(history.station("TEST1")->packets, 3u);
    // Three beacons with three relays end in one history, whichever slot of that name each went
    // to.
    EXPECT_EQ(history.station("TEST1")->relays.size(), 3u);
}

// A slot the table frees and gives to another station counts for that station from then on,
// whether history forgot the first one too (Delete) or not (a list loaded anew).
TEST_F(HistoryIntakeTest, AReusedSlotCountsForItsNewStation)
{
    take(0, "TEST1", "TEST1>APRS,RLY1* Port=1");
    take(0, "TEST2", "TEST2>APRS,RLY1* Port=1");
    ASSERT_TRUE(table.deleteStation("TEST1"));
    history.deleteStation("TEST1");
    take(0, "TEST3", "TEST3>APRS,RLY2* Port=1"); // into TEST1's slot
    // Checks the premise: unless TEST3 really sits in TEST1's old slot 0, the counts below would
    // say nothing about reuse.
    ASSERT_EQ(table.findStation("TEST3"), 0);
    // A second beacon in the reused slot has to find TEST3, and not whatever the slot stood for
    // before.
    take(0, "TEST3", "TEST3>APRS,RLY2* Port=1");
    take(0, "TEST2", "TEST2>APRS,RLY1* Port=1");
    EXPECT_EQ(history.station("TEST1"), nullptr);
    EXPECT_EQ(history.station("TEST3")->packets, 2u);
    EXPECT_EQ(history.station("TEST2")->packets, 2u);

    // The table alone forgets TEST3; TEST1 comes back into its slot and finds its history gone.
    ASSERT_TRUE(table.deleteStation("TEST3"));
    take(0, "TEST1", "TEST1>APRS,RLY3* Port=1");
    ASSERT_EQ(table.findStation("TEST1"), 0);
    // One, because history forgot TEST1 at its Delete; 2 would mean that the old count came back
    // with the slot.
    EXPECT_EQ(history.station("TEST1")->packets, 1u);
    // The table dropped TEST3 but history did not, so its two packets stay and TEST1's beacon in
    // the same slot is not added to them.
    EXPECT_EQ(history.station("TEST3")->packets, 2u);
    // History is emptied while the table keeps TEST1 in slot 0, so the next beacon has to make a
    // new station and not reach for the old one through its slot.
    history.deleteAll();
    take(0, "TEST1", "TEST1>APRS,RLY3* Port=1");
    EXPECT_EQ(history.station("TEST1")->packets, 1u);
    EXPECT_EQ(history.stationCount(), 1u);
}

// The Windows build has no SQLite: history is kept for the run, and that is said.
TEST(HistoryWithoutStorageTest, ABuildWithoutSqliteSaysSo)
{
    // Builds with storage would open a real rwatch.db, so the test leaves before that.
    if (historyStorageBuilt())
        GTEST_SKIP() << "this build keeps history in rwatch.db";
    OpenedHistoryStore opened = openHistoryStore("rwatch.db");
    EXPECT_EQ(opened.store, nullptr);
    EXPECT_NE(opened.notice.find("no SQLite"), std::string::npos) << opened.notice;
    RelayHistory history;
    // Attaching no store is allowed: history then reports that it is not saving and goes on
    // counting in memory.
    history.attachStore(std::move(opened.store), {});
    EXPECT_FALSE(history.saving());
    history.recordBeacon("TEST1", "TEST1>APRS,RLY1* Port=1", 1);
    // Without a store a flush has nowhere to write, and must leave the counts as they are.
    history.flush();
    EXPECT_EQ(history.station("TEST1")->packets, 1u);
}

} // namespace
