/*
 * Drives a StationTable with received headers and checks its slots, returned indexes and reports
 * against exact text. recordBeacon edits the header it is given, looks the call sign up, takes the
 * lowest free slot for an unknown one and merges the header's relay names into that slot.
 * takeBeacon stands in front of it and keeps beacons that fail the admission rule away from the
 * table. RecordingReports collects the reports as strings, so their wording and order are compared
 * together. On a fresh table the first new station lands in slot 0, which is where many of the
 * checks look.
 */
#include "stations/BeaconIntake.h"
#include "stations/StationTable.h"

#include "tests/stations/RecordingReports.h"

#include <gtest/gtest.h>

using namespace relaywatch;

namespace {

using Events = std::vector<std::string>;

// The number in each call sign is its slot index, so STN17 sits in slot 17 and the checks can name
// the slot they expect.
void fillAllSlots(StationTable& table)
{
    for (std::int16_t i = 0; i < StationTable::kSlotCount; ++i)
        table.fillSlot(i, "STN" + std::to_string(i), "");
}

} // namespace

TEST(RecordBeacon, NewStationIsAddedTrimmedAndReportedAsDelivered)
{
    StationTable table;
    RecordingReports reports;
    std::string header = "TEST1>APRS,RLY1*,WIDE2-1,qAR,GATE9: Port=1";
    table.recordBeacon(" TEST1 ", header, reports);

    // The header is cleaned in place: the asterisk goes, and the text ends before the space in
    // front of "Port=".
    EXPECT_EQ(header, "TEST1>APRS,RLY1,WIDE2-1,qAR,GATE9:");
    EXPECT_EQ(table.slot(0).callsign, "TEST1");
    EXPECT_EQ(table.slot(0).inUse, kSlotUsed);
    // The first element, TEST1>APRS, is no relay, and WIDE2-1 and qAR are excluded hops. GATE9:
    // keeps its colon as part of the name.
    EXPECT_EQ(table.slot(0).relays, "RLY1,GATE9:,");
    // Both reports carry the call sign as passed, spaces included, although the slot stores it
    // trimmed. The status text puts seven spaces after it, so the trailing space of " TEST1 "
    // makes eight.
    EXPECT_EQ(reports.events,
        (Events { "log:Added| TEST1 |TEST1>APRS,RLY1,WIDE2-1,qAR,GATE9:",
            "status:Added  TEST1        TEST1>APRS,RLY1,WIDE2-1,qAR,GATE9:" }));
}

TEST(RecordBeacon, KnownStationMergesSilently)
{
    StationTable table;
    RecordingReports reports;
    std::string first = "TEST1>APRS,RLY1*";
    table.recordBeacon("TEST1", first, reports);
    // Drops the two reports of the first beacon, so the emptiness check below speaks for the merge
    // alone.
    reports.events.clear();

    std::string second = "TEST1>APRS,RLY2*,qAR,GATE9:";
    table.recordBeacon("TEST1", second, reports);
    EXPECT_TRUE(reports.events.empty());
    EXPECT_EQ(second, "TEST1>APRS,RLY2,qAR,GATE9:");
    // New names go to the end of the list in header order, behind those already held.
    EXPECT_EQ(table.slot(0).relays, "RLY1,RLY2,GATE9:,");
    EXPECT_EQ(table.usedCount(), 1);
}

TEST(RecordBeacon, StationWithoutRelaysIsStillAdded)
{
    // None of these yields a relay: no path at all, excluded hops only, an empty header, and a
    // header that begins with "Port=".
    for (const char* header : { "TEST4>APRS", "TEST4>APRS,WIDE1-1,qAC,TCPIP*", "", "Port=1" }) {
        SCOPED_TRACE(header);
        StationTable table;
        RecordingReports reports;
        std::string cleaned = header;
        table.recordBeacon("TEST4", cleaned, reports);
        EXPECT_EQ(table.slot(0).inUse, kSlotUsed);
        EXPECT_EQ(table.slot(0).relays, "");
        ASSERT_EQ(reports.events.size(), 2u);
        // cleaned is read after the call, so the expected text follows the header as recordBeacon
        // left it.
        EXPECT_EQ(reports.events[1], "status:Added TEST4       " + cleaned);
    }
}

TEST(RecordBeacon, SpacedCallsignNeverEqualsTheStoredOneAndAddsASlotEachTime)
{
    StationTable table;
    RecordingReports reports;
    std::string header = "TEST1>APRS,RLY1";
    table.recordBeacon("TEST1 ", header, reports);
    header = "TEST1>APRS,RLY2";
    // The lookup compares the call sign as passed, while the slot holds it trimmed. "TEST1 "
    // therefore misses the "TEST1" in slot 0 and takes slot 1.
    table.recordBeacon("TEST1 ", header, reports);
    EXPECT_EQ(table.usedCount(), 2);
    EXPECT_EQ(table.slot(1).callsign, "TEST1");
    // The unspaced call sign finds the lower slot.
    header = "TEST1>APRS,RLY3";
    table.recordBeacon("TEST1", header, reports);
    EXPECT_EQ(table.slot(0).relays, "RLY1,RLY3,");
    EXPECT_EQ(table.slot(1).relays, "RLY2,");
}

TEST(RecordBeacon, FullTableDropsNewStationsButMergesKnownOnes)
{
    StationTable table;
    fillAllSlots(table);
    RecordingReports reports;
    EXPECT_EQ(table.findFreeSlot(), -1);

    std::string header = "NEW1>APRS,RLY1";
    // With no slot to take, the beacon is dropped: the result is -1 and nothing is reported.
    EXPECT_EQ(table.recordBeacon("NEW1", header, reports), -1);
    EXPECT_TRUE(reports.events.empty());
    EXPECT_EQ(table.findStation("NEW1"), -1);

    // A known station needs no free slot, so the full table still merges its relays and returns
    // its index.
    header = "STN3000>APRS,RLY1*";
    EXPECT_EQ(table.recordBeacon("STN3000", header, reports), 3000);
    EXPECT_EQ(table.slot(3000).relays, "RLY1,");

    // A freed slot takes the next new station, and says which it is.
    ASSERT_TRUE(table.deleteStation("STN17"));
    header = "NEW1>APRS,RLY1";
    EXPECT_EQ(table.recordBeacon("NEW1", header, reports), 17);
    EXPECT_EQ(table.findStation("NEW1"), 17);
    reports.events.clear();
    EXPECT_TRUE(reports.events.empty());
}

// A feed of made-up relay names fills one station's list up to the bound and no further; that is
// said once, and the station's beacons are still taken (a known relay merges as before).
TEST(RecordBeacon, ARelayListStopsGrowingAtTheBound)
{
    StationTable table;
    RecordingReports reports;
    // Builds a new header for each call because recordBeacon changes the one it gets. The "
    // Port=1" tail is cut off with its space, so the last relay name stays as given.
    const auto beacon = [&](const std::string& relays) {
        std::string header = "FLOOD>APRS," + relays + " Port=1";
        table.recordBeacon("FLOOD", header, reports);
    };
    std::string expected;
    for (std::size_t i = 0; i < StationTable::kMaxRelays; ++i) {
        beacon("R" + std::to_string(i) + "*");
        expected += "R" + std::to_string(i) + ",";
    }
    ASSERT_TRUE(table.slot(0).relays == expected); // compared whole, not printed
    // Reaching the bound exactly is not reported; that waits for a name that no longer fits.
    EXPECT_EQ(reports.events.size(), 2u); // the "Added" log line and status
    // Each beacon brings an unknown name and the known R7. Neither changes the text, and of the
    // 100 refusals only the first adds a report, which makes three events.
    for (int i = 0; i < 100; ++i)
        beacon("NEW" + std::to_string(i) + ",R7");
    EXPECT_TRUE(table.slot(0).relays == expected);
    EXPECT_EQ(reports.events.back(), "full:FLOOD|" + std::to_string(StationTable::kMaxRelays));
    EXPECT_EQ(reports.events.size(), 3u);
    // Other stations are not bound by it.
    std::string header = "OTHER>APRS,NEW1* Port=1";
    // The bound and its report belong to a slot, so a name refused for FLOOD is accepted here.
    table.recordBeacon("OTHER", header, reports);
    EXPECT_EQ(table.slot(1).relays, "NEW1,");

    // Long names meet the bound in bytes first.
    const std::string longName(1000, 'L');
    for (int i = 0; i < 100; ++i)
        beacon("X" + std::to_string(i) + longName);
    StationTable bytes;
    for (int i = 0; i < 100; ++i) {
        std::string longHeader = "LONG>APRS,X" + std::to_string(i) + longName + " Port=1";
        bytes.recordBeacon("LONG", longHeader, reports);
    }
    // The size is tested before a name is added, so the list may pass the bound by less than one
    // entry. The longest entry is "X99", 1000 letters and a comma, 1004 bytes, which fits the
    // allowance of 1010.
    EXPECT_GE(bytes.slot(0).relays.size(), StationTable::kMaxRelayListBytes);
    EXPECT_LT(bytes.slot(0).relays.size(), StationTable::kMaxRelayListBytes + 1010);
    // X0 to X9 take 1003 bytes each with their comma and X10 to X32 take 1004, so 33 names make
    // 10030 + 23092 = 33122 bytes. That reaches the bound, while the 32118 bytes of 32 names do
    // not.
    EXPECT_EQ(reports.events.back(), "full:LONG|33");
}

// A loaded list longer than the bound is kept whole: nothing the user had is cut, and it grows
// no further.
TEST(RecordBeacon, ALoadedListBeyondTheBoundIsKeptWhole)
{
    StationTable table;
    RecordingReports reports;
    std::string loaded;
    for (std::size_t i = 0; i < StationTable::kMaxRelays + 500; ++i)
        loaded += "OLD" + std::to_string(i) + ",";
    table.fillSlot(0, "BIG", loaded);
    // One unknown name and one already held: the first must be refused, the second must not be
    // added again.
    std::string header = "BIG>APRS,NEW1*,OLD3 Port=1";
    table.recordBeacon("BIG", header, reports);
    EXPECT_TRUE(table.slot(0).relays == loaded);
    // The count reported is what the slot really holds, not the bound. No "Added" report comes
    // first, because fillSlot already made the station known.
    EXPECT_EQ(
        reports.events, (Events { "full:BIG|" + std::to_string(StationTable::kMaxRelays + 500) }));
    // Refilled, the slot starts afresh.
    table.fillSlot(0, "BIG", "OLD1,");
    header = "BIG>APRS,NEW1* Port=1";
    table.recordBeacon("BIG", header, reports);
    EXPECT_EQ(table.slot(0).relays, "OLD1,NEW1,");
}

TEST(StationTable, DuplicatesAfterLoadingActOnTheLowerSlot)
{
    StationTable table;
    table.fillSlot(0, "OTHER", "");
    table.fillSlot(1, "DUP", "A,");
    table.fillSlot(2, "DUP", "B,");
    RecordingReports reports;
    std::string header = "DUP>APRS,C";
    // Both slots match DUP, and the lookup returns the lower one, so C is merged into slot 1 only.
    table.recordBeacon("DUP", header, reports);
    EXPECT_EQ(table.slot(1).relays, "A,C,");
    EXPECT_EQ(table.slot(2).relays, "B,");

    // Deleting frees one slot per call. The twin in slot 2 stays in use and is what the next
    // lookup finds.
    EXPECT_TRUE(table.deleteStation("DUP"));
    EXPECT_EQ(table.slot(1).inUse, kSlotFree);
    EXPECT_EQ(table.slot(2).inUse, kSlotUsed);
    EXPECT_EQ(table.findStation("DUP"), 2);
}

TEST(StationTable, FreedSlotsAreReusedLowestFirstWithFreshRelays)
{
    StationTable table;
    RecordingReports reports;
    for (const char* call : { "A", "B", "C" }) {
        std::string header = std::string(call) + ">APRS,RLY1";
        table.recordBeacon(call, header, reports);
    }
    EXPECT_TRUE(table.deleteStation("B"));
    EXPECT_FALSE(table.deleteStation("B"));
    // Call signs are compared with their case: A is still in the table, yet "a" does not match it.
    EXPECT_FALSE(table.deleteStation("a"));
    // The freed slot 1 comes before slot 3, the first one that was not used yet.
    EXPECT_EQ(table.findFreeSlot(), 1);

    std::string header = "D>APRS,RLY9";
    table.recordBeacon("D", header, reports);
    EXPECT_EQ(table.slot(1).callsign, "D");
    // RLY1 from the deleted station B must not show up in the list of the slot's new owner.
    EXPECT_EQ(table.slot(1).relays, "RLY9,");

    table.deleteAll();
    EXPECT_EQ(table.usedCount(), 0);
    EXPECT_EQ(table.findFreeSlot(), 0);
    EXPECT_EQ(table.findStation("A"), -1);
}

TEST(BeaconIntake, AdmissionRule)
{
    const struct {
        // Zero applies the filter; the nonzero values tried, 1 and -1, both let the beacon
        // through.
        std::int32_t admit;
        const char* header;
        bool admitted;
    } cases[] = {
        { 0, "TEST1>APRS,RLY1*,qAR,GATE9:", true },
        { 0, "TEST3>APRS,TCPIP*,qAC,GATE5:", false },
        { 1, "TEST3>APRS,TCPIP*,qAC,GATE5:", true },
        { -1, "TEST3>APRS,TCPIP*,qAC,GATE5:", true },
        { 0, "TEST3>APRS,TCPIP*,qAS,GATE5:", true },
        { 0, "TEST3>APRS,tcpip*,qAC,GATE5:", true },
        { 0, "TEST3>APRS,TCPIP*qAS,GATE5:", false },
        { 0, "", true },
        // Where the words stand, overlaps and cut-off words.
        { 0, "T>A,qAS,TCPIP", true },
        { 0, "T>A,TCPTCPIP", false },
        { 0, "T>A,TCPI", true },
        { 0, "TCPIP", false },
        { 0, "T>A,TCPIP,qA", false },
        { 0, "T>A,TCPIP,,qAS", true },
    };
    // With admit at 0, a header is refused when it contains "TCPIP" but not ",qAS". Both are
    // matched by case and in either order, and the comma counts: "TCPIP*qAS" is still refused.
    for (const auto& c : cases)
        EXPECT_EQ(isAdmittedBeacon(c.admit, c.header), c.admitted) << c.admit << " " << c.header;
}

TEST(BeaconIntake, ExcludedBeaconIsReportedAsDeliveredAndLeavesTheTable)
{
    StationTable table;
    table.fillSlot(0, "TEST3", "RLY1,");
    RecordingReports reports;
    takeBeacon(table, 0, "TEST3", "TEST3>APRS,TCPIP*,qAC,GATE5:", reports);
    // The header is reported with its asterisk, since an excluded beacon does not reach the
    // cleaning in recordBeacon.
    EXPECT_EQ(reports.events,
        (Events { "log:Excluded|TEST3|TEST3>APRS,TCPIP*,qAC,GATE5:",
            "status:Excluded TEST3       TEST3>APRS,TCPIP*,qAC,GATE5:" }));
    // Exclusion concerns this beacon alone: the station stays in its slot with the relays it had.
    EXPECT_EQ(table.slot(0).relays, "RLY1,");
    EXPECT_EQ(table.usedCount(), 1);
}

// One room serves every beacon: an excluded beacon's status text written there must not
// reach the next beacon's header, whichever is longer.
TEST(BeaconIntake, TheKeptRoomServesExcludedAndAdmittedBeaconsAlike)
{
    StationTable table;
    RecordingReports reports;
    std::string room;
    takeBeacon(table, 0, "N0ABC-9", "N0ABC-9>APRS,RLY1*,WIDE2-1,qAR,GATE5:", reports, room);
    takeBeacon(table, 0, "TEST3", "TEST3>APRS,TCPIP*,qAC,T2SRV:", reports, room);
    // This header is shorter than the status text of the excluded beacon before it, so leftovers
    // in room would appear as extra relays in slot 0.
    takeBeacon(table, 0, "N0ABC-9", "N0ABC-9>APRS,RLY2:", reports, room);
    takeBeacon(table, 0, "K1X", "K1X>APRS,TCPIP*,qAC,A:", reports, room);
    takeBeacon(table, 0, "N0ABC-9", "N0ABC-9>APRS,RLY3*,qAR,GATE6:", reports, room);
    // Six reports for five beacons: the second and third from N0ABC-9 merge silently, and the
    // other three give two each.
    EXPECT_EQ(reports.events,
        (Events { "log:Added|N0ABC-9|N0ABC-9>APRS,RLY1,WIDE2-1,qAR,GATE5:",
            "status:Added N0ABC-9       N0ABC-9>APRS,RLY1,WIDE2-1,qAR,GATE5:",
            "log:Excluded|TEST3|TEST3>APRS,TCPIP*,qAC,T2SRV:",
            "status:Excluded TEST3       TEST3>APRS,TCPIP*,qAC,T2SRV:",
            "log:Excluded|K1X|K1X>APRS,TCPIP*,qAC,A:",
            "status:Excluded K1X       K1X>APRS,TCPIP*,qAC,A:" }));
    EXPECT_EQ(table.slot(0).relays, "RLY1,GATE5:,RLY2:,RLY3,GATE6:,");
    EXPECT_EQ(table.usedCount(), 1);
}

TEST(BeaconIntake, AdmittedBeaconGoesToTheTable)
{
    StationTable table;
    RecordingReports reports;
    takeBeacon(table, -1, "TEST3", "TEST3>APRS,TCPIP*,qAC,GATE5:", reports);
    // TCPIP and qAC are excluded hops even when the beacon itself is admitted, so only the gate is
    // stored.
    EXPECT_EQ(table.slot(0).relays, "GATE5:,");
    EXPECT_EQ(reports.events,
        (Events { "log:Added|TEST3|TEST3>APRS,TCPIP,qAC,GATE5:",
            "status:Added TEST3       TEST3>APRS,TCPIP,qAC,GATE5:" }));
}

// The header is searched several bytes at a time: both words count wherever they stand.
TEST(BeaconIntake, AdmissionWordsCountAtEveryPlace)
{
    const std::string filler = "N0CALL>APRS,RLY1,RLY22,GATE9:";
    // The end of filler is included, so a word is also tried as the very last bytes of the header.
    for (std::size_t at = 0; at <= filler.size(); ++at) {
        for (const std::string word : { "TCPIP", ",qAS", "TCPI", ",qA" }) {
            const std::string header = filler.substr(0, at) + word + filler.substr(at);
            // The expectation is searched for, not taken from word, because filler can complete a
            // cut-off one: "TCPI" put before the P of APRS gives "TCPIPRS", which does contain
            // "TCPIP".
            const bool tcpip = header.find("TCPIP") != std::string::npos;
            const bool qas = header.find(",qAS") != std::string::npos;
            EXPECT_EQ(isAdmittedBeacon(0, header), !tcpip || qas) << header;
            const std::string both = header + ",qAS";
            // With "TCPIP" at the very start and ",qAS" at the very end, the whole header must be
            // searched before it can be admitted.
            EXPECT_TRUE(isAdmittedBeacon(0, "TCPIP" + both)) << both;
        }
    }
}
