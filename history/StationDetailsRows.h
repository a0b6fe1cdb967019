#pragma once

#include "history/RelayHistory.h"
#include "history/StationDetails.h"
#include "positions/PositionSearch.h"

#include <string>
#include <string_view>
#include <vector>

namespace relaywatch {

// What a station's details window and the list's menu show, decided once for every window:
// the relay table's columns, its cells as text and its sort order, the summaries, and the
// relays a coverage plot can be asked for. Texts are 8-bit host text.

enum class DetailColumn { Relay, Packets, FirstHeard, LastHeard, HeardVia, Distance };
inline constexpr int kDetailColumnCount = 6;

// The column's heading ("Relay", "Packets", "First heard (UTC)", ...).
const char* detailColumnTitle(DetailColumn column);
// Numbers are aligned to the right.
bool detailColumnIsNumber(DetailColumn column);

// "RF", "Internet", "RF and internet", or "" when the headers said neither.
std::string heardViaText(const RelayUse& use);
// "yyyy-MM-dd HH:mm:ss" in UTC.
std::string utcText(UtcSeconds when);
// A distance in km with one decimal ("174.6"), whatever the locale.
std::string kmText(double km);

// The cell of detail in column. A relay only the list file names has no counts: its cells
// other than the name are empty.
std::string detailCellText(const RelayDetail& detail, DetailColumn column);

// Sorts by column: names as bytes, counts and times as numbers, a relay without a distance
// after every distance (either way). Equal keys keep their order.
void sortDetails(std::vector<RelayDetail>& details, DetailColumn column, bool descending);

// The relay names of a list row's relay list (every name is followed by a comma); empty names
// left out.
std::vector<std::string> rowRelays(std::string_view relays);

// A station's details as the window shows them.
struct StationDetailsView {
    std::string callsign;
    // "Details of CALL".
    std::string title;
    // Its packets, first and last heard, heard direct; or, without history, that the relays are
    // the list's.
    std::string summary;
    // Where the station itself carried others: how many, the furthest and the median distance.
    // Empty otherwise.
    std::string relaySummary;
    // Sorted by relay name.
    std::vector<RelayDetail> relays;
};

// The details of the station of row (a row of the list). history and positions may be nullptr;
// without history of the station, its relays are those the row names, without counts.
StationDetailsView stationDetailsView(
    const RelayHistory* history, PositionSearch* positions, std::string_view row);

// The relays whose coverage the list's menu offers for row: the station itself where history
// shows it carried others, then the row's relays. A menu offers none of them without history.
std::vector<std::string> coverageChoices(const RelayHistory* history, std::string_view row);

} // namespace relaywatch
