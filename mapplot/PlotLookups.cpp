/*
 * Lists the names a plot of one row will ask for, looks them up ahead of time, and replays the
 * answers to the plot. The replay depends on plotLookupNames giving the same names in the same
 * order as the plot does.
 */
#include "mapplot/PlotLookups.h"

#include "text/TextTrim.h"

#include <string_view>

namespace relaywatch {

std::string relayLookupName(const std::string& element)
{
    std::string name = element;
    std::erase(name, ':');
    return trimmedSpaces(name);
}

std::vector<std::string> plotLookupNames(const std::string& rowText)
{
    const std::string_view row = rowText;
    const std::size_t tab = row.find('\t');
    std::vector<std::string> names { trimmedSpaces(row.substr(0, tab)) };
    if (tab == std::string_view::npos)
        return names;
    // Without a second tab the length is huge and substr stops at the row's end. For "A", tab,
    // "B:,C" the field is "B:,C" and the names are A and B.
    const std::string_view relays = row.substr(tab + 1, row.find('\t', tab + 1) - tab - 1);
    // Each element is followed by a comma; what follows the last comma is never looked up.
    for (std::size_t start = 0, comma = relays.find(','); comma != std::string_view::npos;
         start = comma + 1, comma = relays.find(',', start)) {
        const std::string element(relays.substr(start, comma - start));
        // Emptiness is tested before the colon is removed, so an element of just ":" still adds a
        // name.
        if (!element.empty())
            names.push_back(relayLookupName(element));
    }
    return names;
}

LookedUpPositions LookedUpPositions::lookUp(
    const std::vector<std::string>& names, PositionSearch& positions)
{
    LookedUpPositions looked(positions);
    for (const std::string& name : names) {
        Answer answer;
        positions.searchDatabase(
            answer.lat, answer.lon, name, answer.decimalLat, answer.decimalLon);
        looked.m_answers.emplace_back(name, std::move(answer));
    }
    return looked;
}

void LookedUpPositions::searchDatabase(std::string& lat, std::string& lon,
    const std::string& wantedCallsign, double& decimalLat, double& decimalLon)
{
    // A lookup that does not match leaves m_next alone, so the held answers still serve the
    // lookups after it.
    if (m_next == m_answers.size() || m_answers[m_next].first != wantedCallsign) {
        m_positions->searchDatabase(lat, lon, wantedCallsign, decimalLat, decimalLon);
        return;
    }
    // Each held answer is given out once, which is why repeated names need their own entries.
    const Answer& held = m_answers[m_next++].second;
    lat = held.lat;
    lon = held.lon;
    // The decimal outputs are set only for a position found, as searchDatabase sets them.
    if (!lat.empty() && !lon.empty()) {
        decimalLat = held.decimalLat;
        decimalLon = held.decimalLon;
    }
}

} // namespace relaywatch
