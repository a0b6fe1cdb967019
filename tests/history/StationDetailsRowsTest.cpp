// What both windows show of a station's details: times in UTC, distances whatever the locale,
// the sort order of the relay table, the summaries of a station and of a relay, and the relays
// the list's menu offers for coverage.
#include "history/StationDetailsRows.h"
#include "tests/support/FakePositions.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

using namespace relaywatch;

namespace {

std::vector<std::string> names(const std::vector<RelayDetail>& details)
{
    std::vector<std::string> out;
    for (const RelayDetail& detail : details)
        out.push_back(detail.relay);
    return out;
}

// Last heard is set equal to first heard. Where hasDistance is false the tests pass 0 km, which
// would sort as the nearest if the flag were ignored.
RelayDetail detail(
    const char* relay, std::uint64_t packets, UtcSeconds first, bool hasDistance, double km)
{
    RelayDetail d;
    d.relay = relay;
    d.use.packets = packets;
    d.use.firstHeard = first;
    d.use.lastHeard = first;
    d.hasDistance = hasDistance;
    d.distanceKm = km;
    return d;
}

} // namespace

TEST(StationDetailsTexts, TimesAreUtcAcrossCalendarEdges)
{
    const struct {
        UtcSeconds when;
        const char* text;
    } cases[] = {
        { 0, "1970-01-01 00:00:00" },
        { 951782399, "2000-02-28 23:59:59" },
        { 951782400 + 86399, "2000-02-29 23:59:59" }, // a leap day of a century's leap year
        { 4107542400, "2100-03-01 00:00:00" }, // 2100 is no leap year
        { 1735084800 + 3 * 3600 + 4 * 60 + 5, "2024-12-25 03:04:05" },
        { -1, "1969-12-31 23:59:59" },
    };
    // The case of -1 needs division that rounds down: it is second 86399 of the day before 1970.
    // Rounding towards zero would leave it on 1 January with a negative time.
    for (const auto& c : cases)
        EXPECT_EQ(utcText(c.when), c.text) << c.when;
}

TEST(StationDetailsTexts, DistancesHaveOneDecimalPointWhateverTheLocale)
{
    // A decimal comma locale, where the machine has one; the text must not follow it.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    // Where the machine lacks this locale, setlocale returns null and changes nothing, so the
    // checks then run under the locale already set.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    EXPECT_EQ(kmText(174.649), "174.6");
    EXPECT_EQ(kmText(0), "0.0");
    // The double nearest to 0.05 lies slightly above it, so it rounds up to 0.1.
    EXPECT_EQ(kmText(0.05), "0.1");
    EXPECT_EQ(kmText(12345.67), "12345.7");
    // The locale belongs to the whole process, so it is put back for the tests that run after this
    // one. The checks above are EXPECTs, which do not leave the test early and skip this.
    std::setlocale(LC_ALL, before.c_str());
}

TEST(StationDetailsTexts, CellsOfCountedAndListOnlyRelays)
{
    RelayDetail counted = detail("RLY1", 3, 1735084800, true, 12.34);
    counted.use.radioPackets = 2;
    counted.use.internetPackets = 1;
    // One second after the first time, so that exchanged time columns would show.
    counted.use.lastHeard = 1735084801;
    const std::vector<std::pair<DetailColumn, const char*>> shown = {
        { DetailColumn::Relay, "RLY1" },
        { DetailColumn::Packets, "3" },
        { DetailColumn::FirstHeard, "2024-12-25 00:00:00" },
        { DetailColumn::LastHeard, "2024-12-25 00:00:01" },
        { DetailColumn::HeardVia, "RF and internet" },
        { DetailColumn::Distance, "12.3" },
    };
    for (const auto& [column, text] : shown)
        EXPECT_EQ(detailCellText(counted, column), text) << detailColumnTitle(column);

    // Named by the list file only: its name, nothing counted, no 1970 times.
    RelayDetail listed;
    listed.relay = "GATE9:";
    // Goes through the same columns as above. A cell must be empty when nothing was counted,
    // because a count of 0 and a time of 0 would otherwise be shown as real values.
    for (const auto& [column, text] : shown)
        EXPECT_EQ(detailCellText(listed, column), column == DetailColumn::Relay ? "GATE9:" : "")
            << detailColumnTitle(column);

    // The packets count stays 0 throughout: the text goes by the radio and internet counts alone.
    RelayUse use;
    EXPECT_EQ(heardViaText(use), "");
    use.radioPackets = 1;
    EXPECT_EQ(heardViaText(use), "RF");
    use.radioPackets = 0;
    use.internetPackets = 1;
    EXPECT_EQ(heardViaText(use), "Internet");
}

TEST(StationDetailsTexts, SortsByEveryColumnBothWaysWithUnknownDistancesLast)
{
    // The order here matters. RLY2 stands before RLY1 with the same 5 packets and must stay there
    // both ways, so a descending sort is not the ascending one reversed. RLY2 and MTNTOP, both
    // without a distance, keep their order at the end in the same way.
    const std::vector<RelayDetail> details = {
        detail("RLY2", 5, 300, false, 0),
        detail("GATE9:", 1, 100, true, 303.5),
        detail("RLY1", 5, 200, true, 174.6),
        detail("MTNTOP", 2, 400, false, 0),
    };
    const struct {
        DetailColumn column;
        bool descending;
        std::vector<std::string> order;
    } cases[] = {
        { DetailColumn::Relay, false, { "GATE9:", "MTNTOP", "RLY1", "RLY2" } },
        { DetailColumn::Relay, true, { "RLY2", "RLY1", "MTNTOP", "GATE9:" } },
        // Equal counts keep their order.
        { DetailColumn::Packets, false, { "GATE9:", "MTNTOP", "RLY2", "RLY1" } },
        { DetailColumn::Packets, true, { "RLY2", "RLY1", "MTNTOP", "GATE9:" } },
        { DetailColumn::FirstHeard, false, { "GATE9:", "RLY1", "RLY2", "MTNTOP" } },
        { DetailColumn::Distance, false, { "RLY1", "GATE9:", "RLY2", "MTNTOP" } },
        { DetailColumn::Distance, true, { "GATE9:", "RLY1", "RLY2", "MTNTOP" } },
    };
    for (const auto& c : cases) {
        // Sorting works in place, so each case takes a fresh copy. Otherwise the order left by the
        // case before would decide between equal values.
        std::vector<RelayDetail> sorted = details;
        sortDetails(sorted, c.column, c.descending);
        EXPECT_EQ(names(sorted), c.order)
            << detailColumnTitle(c.column) << (c.descending ? " descending" : "");
    }
}

TEST(StationDetailsTexts, RowRelaysAreTheNamesBeforeEachComma)
{
    // The colon is part of the name and stays; the comma ends a name and is dropped.
    EXPECT_EQ(rowRelays("RLY1,GATE9:,"), (std::vector<std::string> { "RLY1", "GATE9:" }));
    // Commas with nothing before them give no empty names.
    EXPECT_EQ(rowRelays(",,RLY1,"), (std::vector<std::string> { "RLY1" }));
    // A hand-edited list's last name without its comma is no relay name.
    EXPECT_EQ(rowRelays("RLY1,RLY2"), (std::vector<std::string> { "RLY1" }));
    EXPECT_TRUE(rowRelays("").empty());
}

class StationDetailsViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        // RLY1 carries a beacon of each station, so it has two stations as a relay. TEST1's second
        // beacon has no relay in its path and counts as heard direct.
        history.recordBeacon("TEST1", "TEST1>APRS,RLY1*", 1735084800);
        history.recordBeacon("TEST1", "TEST1>APRS Port=1", 1735084860);
        history.recordBeacon("TEST2", "TEST2>APRS,RLY1*,qAR,GATE9:", 1735084900);
        // GATE9 gets no position, so its distance stays unknown. RLY1 is one degree of longitude
        // from TEST2 at 51 north, about 70.0 km, and 174.6 km from TEST1.
        positions.add("TEST1", 52.5, -1.25);
        positions.add("TEST2", 51.0, -1.0);
        positions.add("RLY1", 51.0, -2.0);
    }
    RelayHistory history;
    FakePositions positions;
};

TEST_F(StationDetailsViewTest, AStationWithHistory)
{
    const StationDetailsView view
        = stationDetailsView(&history, &positions, "TEST2       \tRLY1,GATE9:,");
    // A row is the name padded with spaces, a tab, then the relays with a comma after each. The
    // padding must not get into the title or into the search of history.
    EXPECT_EQ(view.title, "Details of TEST2");
    EXPECT_EQ(view.summary,
        "TEST2: 1 packet(s), first heard 2024-12-25 00:01:40, last heard 2024-12-25 00:01:40 "
        "UTC; never heard direct.");
    // Empty because TEST2 carried no other station.
    EXPECT_EQ(view.relaySummary, "");
    // Sorted by name, unlike the row, which has RLY1 first.
    EXPECT_EQ(names(view.relays), (std::vector<std::string> { "GATE9:", "RLY1" }));
    EXPECT_EQ(detailCellText(view.relays[1], DetailColumn::Distance), "70.0");

    const StationDetailsView direct
        = stationDetailsView(&history, &positions, "TEST1       \tRLY1,");
    EXPECT_EQ(direct.summary,
        "TEST1: 2 packet(s), first heard 2024-12-25 00:00:00, last heard 2024-12-25 00:01:00 "
        "UTC; heard direct 1 time(s), last 2024-12-25 00:01:00 UTC.");
}

TEST_F(StationDetailsViewTest, ARelayGivesItsFurthestStationAndMedian)
{
    const StationDetailsView view
        = stationDetailsView(&history, &positions, "RLY1        \tWIDE1,");
    // With two stations the median is the mean of both distances: 174.6 and 70.0 km give 122.3.
    EXPECT_EQ(view.relaySummary,
        "As a relay: carried 2 station(s); furthest TEST1 at 174.6 km; median distance 122.3 km.");
    // No history of its own: the row's relays by name, nothing counted.
    EXPECT_EQ(view.summary, "No history of RLY1: its relays as the list holds them.");
    // WIDE1 comes from the row's text, since history holds RLY1 as a relay but not as a station
    // with relays of its own.
    ASSERT_EQ(names(view.relays), (std::vector<std::string> { "WIDE1" }));
    EXPECT_EQ(view.relays[0].use.packets, 0u);

    // Without positions the count alone.
    EXPECT_EQ(stationDetailsView(&history, nullptr, "RLY1        \t").relaySummary,
        "As a relay: carried 2 station(s).");
    // Without history: the list's relays, sorted, and no relay summary.
    const StationDetailsView none
        = stationDetailsView(nullptr, &positions, "TEST1   \tZED,GATE9:,");
    // The history is null here, so the names can come from the row alone, and they are still
    // sorted.
    EXPECT_EQ(names(none.relays), (std::vector<std::string> { "GATE9:", "ZED" }));
    EXPECT_EQ(none.relaySummary, "");
}

TEST_F(StationDetailsViewTest, CoverageChoicesAreTheStationWhereItCarriedOthersThenItsRelays)
{
    const struct {
        const RelayHistory* history;
        const char* row;
        std::vector<std::string> choices;
    } cases[] = {
        { &history, "TEST2       \tRLY1,GATE9:,", { "RLY1", "GATE9:" } },
        { &history, "RLY1        \tWIDE1,", { "RLY1", "WIDE1" } },
        { nullptr, "RLY1        \tWIDE1,", { "WIDE1" } },
        { &history, "", {} },
    };
    // The choices keep the row's order and are not sorted as the details are. RLY1 is offered for
    // its own row because history knows it carried others; with a null history that cannot be
    // told, and WIDE1 alone remains. TEST2 carried nobody, so it is not offered itself.
    for (const auto& c : cases)
        EXPECT_EQ(coverageChoices(c.history, c.row), c.choices) << c.row;
}
