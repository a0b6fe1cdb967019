#pragma once

#include "history/RelayHistory.h"
#include "positions/PositionSearch.h"
#include "stations/ListFileFormat.h"

#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

namespace relaywatch {

enum class ExportFormat { Csv, GeoJson, Kml };

// The format a file name asks for by its extension (.csv, .geojson, .kml, any case), or none.
std::optional<ExportFormat> exportFormatFor(std::string_view fileName);

// Writes every station of history and of listed (the station list's lines) with its relays:
// - CSV: one row per station and relay (a station without relays has one row with none);
// - GeoJSON (RFC 7946): stations and relays as points with their role, the station-relay links
//   as lines, counts and times (ISO 8601 UTC) as properties;
// - KML: the same points and lines as placemarks.
// A station the list holds but history does not shows the relays of its list line, without
// counts. A position is the one positions finds (a relay's for its name without the ":"), else
// the last one history knows for a station of that name. Points and lines need positions;
// CSV has every row. Texts are 8-bit as received: CSV keeps the bytes, GeoJSON and KML carry
// them as Latin-1 in UTF-8.
void writeExport(ExportFormat format, const RelayHistory& history,
    const std::vector<ListFileLine>& listed, PositionSearch* positions, std::ostream& out);

} // namespace relaywatch
