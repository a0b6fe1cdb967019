/*
 * Writes the relay history, joined with the lines of a list file, as CSV, GeoJSON or KML.
 * writeExport() has buildModel() gather the stations, links, relays and positions once, then
 * passes the model to one writer, which only formats it. The model's stations point into the
 * history, so the history must not change until the writer is done. CSV keeps stations without a
 * position, while the two map formats leave out whatever they cannot place. Each format has its
 * own escaping, which the texts from outside must pass through.
 */
#include "history/HistoryExport.h"

#include "history/RememberedPositions.h"
#include "mapplot/PlotLookups.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <optional>
#include <string>

namespace relaywatch {

namespace {

// The coordinates count only when found is set: 0, 0 is a real place and cannot stand for none.
struct Point {
    bool found = false;
    double latitude = 0;
    double longitude = 0;
};

struct Link {
    std::string relay;
    std::optional<RelayUse> use; // none: only the list names it
};

// history is null for a station that only the list names. Otherwise it points into the
// RelayHistory being exported and is not owned.
struct Station {
    std::string callsign;
    const StationHistory* history = nullptr;
    std::vector<Link> links;
    Point point;
};

// stations counts the links to this relay, and packets sums those that have counts. One link with
// 5 packets and one from the list alone give 2 stations and 5 packets.
struct Relay {
    Point point;
    std::uint64_t stations = 0;
    std::uint64_t packets = 0;
};

// A header heard through the internet ends in a colon, which stays on its last element, so the
// relay "IGATE:" is told from a digipeater by it. The test for empty comes first, as back() needs
// a character.
bool isIGate(std::string_view relay)
{
    return !relay.empty() && relay.back() == ':';
}

const char* relayRole(std::string_view relay)
{
    return isIGate(relay) ? "igate" : "digipeater";
}

Point lookUp(const RelayHistory& history, PositionSearch* positions, const std::string& name)
{
    Point point;
    point.found = locate(history, positions, name, point.latitude, point.longitude);
    return point;
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian), after H. Hinnant's algorithm.
std::string isoTime(UtcSeconds seconds)
{
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    // Division rounds toward zero, so a time before 1970 leaves a negative rest. For -1 the days
    // are 0 and the rest -1; this makes them -1 and 86399, which is 1969-12-31T23:59:59Z.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Counts from 0000-03-01 instead, so that a leap day is the last day of its year. Day 0
    // becomes 719468: era 4, doe 135080, yoe 369, doy 306 and mp 10, which comes out as
    // 1970-01-01.
    days += 719468;
    // Rounds down for negative days too, which keeps doe between 0 and 146096.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t doe = days - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March, so 10 and 11 are January and February. These belong to the next
    // civil year, hence the one added to the year below.
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yoe + era * 400 + (month <= 2);
    char text[96];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ",
        static_cast<long long>(year), static_cast<long long>(month), static_cast<long long>(day),
        static_cast<long long>(rest / 3600), static_cast<long long>(rest / 60 % 60),
        static_cast<long long>(rest % 60));
    return text;
}

// Locale-free, as every reader of these formats expects a point.
std::string number(double value)
{
    // Six decimals in plain notation, never an exponent: 48.2 becomes 48.200000. A step in the
    // last place is about a tenth of a metre of latitude.
    std::array<char, 64> text;
    const auto end
        = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, 6);
    return std::string(text.data(), end.ptr);
}

// Latin-1 bytes as UTF-8.
void appendUtf8(std::string& out, unsigned char c)
{
    // Bytes from 0x80 up take two bytes: 0xE9 becomes 0xC3 0xA9.
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Returns the text with its quotes, so callers add none.
std::string json(std::string_view text)
{
    std::string out = "\"";
    for (const char byte : text) {
        // Made unsigned first: where char is signed, 0xE9 would be negative and pass for a control
        // character below.
        const auto c = static_cast<unsigned char>(byte);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(byte);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            appendUtf8(out, c);
        }
    }
    out.push_back('"');
    return out;
}

// Escapes for element text and for attributes in double quotes. Unlike json(), it adds no quotes
// around the result.
std::string xml(std::string_view text)
{
    std::string out;
    for (const char byte : text) {
        const auto c = static_cast<unsigned char>(byte);
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                out += "\xEF\xBF\xBD"; // not allowed in XML 1.0: the replacement character
            else
                appendUtf8(out, c);
        }
    }
    return out;
}

// Quotes a field only when it holds a comma, a quote or a line break, and doubles the quotes
// within: a"b becomes "a""b". The bytes go out as they are, without the UTF-8 step of json() and
// xml().
std::string csv(std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"')
            out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

// Every station, sorted by call sign, with its links; relays with their positions and counts.
struct Model {
    // Sorted by buildModel(); the relays are in name order by their map, so the same data gives
    // the same order in the file.
    std::vector<Station> stations;
    std::map<std::string, Relay> relays;
};

// Calls draw(station, link, relay's point) for each link whose two ends have a position: the
// links a map export can draw.
template <typename Draw> void forEachDrawnLink(const Model& model, Draw&& draw)
{
    for (const Station& station : model.stations) {
        if (!station.point.found)
            continue;
        for (const Link& link : station.links) {
            // at() finds each relay, as buildModel() enters one for every link.
            const Point& to = model.relays.at(link.relay).point;
            if (to.found)
                draw(station, link, to);
        }
    }
}

// Takes the stations of history first, then adds what only the list knows, sorts, and looks up
// positions last. The order matters: a link from history has its counts, and a name from the list
// must not take its place.
Model buildModel(
    const RelayHistory& history, const std::vector<ListFileLine>& listed, PositionSearch* positions)
{
    Model model;
    std::map<std::string, std::size_t> byCallsign;
    history.forEachStation([&](const StationHistory& h) {
        Station station;
        station.callsign = h.callsign;
        // Used long after this walk, so h must be the object the history keeps and not a passing
        // copy.
        station.history = &h;
        for (const RelayUse& use : h.relays)
            station.links.push_back({ history.relayName(use.relay), use });
        // Holds indexes, not pointers, as the vector moves its stations when it grows.
        byCallsign.emplace(h.callsign, model.stations.size());
        model.stations.push_back(std::move(station));
    });
    for (const ListFileLine& line : listed) {
        // Finds the station's index or enters the one that the push_back below fills. Two lines
        // with the same call sign thus end up in one station.
        auto [it, added] = byCallsign.emplace(line.callsign, model.stations.size());
        if (added) {
            Station station;
            station.callsign = line.callsign;
            model.stations.push_back(std::move(station));
        }
        // Taken after the push_back, which could leave an earlier reference dangling.
        Station& station = model.stations[it->second];
        // Relays the list holds that history has no counts for (heard before history began).
        for (std::size_t start = 0; start < line.relays.size();) {
            // Without a further comma the name runs to the end. "A,,B" gives "A", an empty name
            // that is skipped, and "B"; start then lies past the end and the loop stops.
            std::size_t comma = line.relays.find(',', start);
            if (comma == std::string::npos)
                comma = line.relays.size();
            const std::string name = line.relays.substr(start, comma - start);
            start = comma + 1;
            if (name.empty())
                continue;
            // Also catches a name that the list holds twice, so a station has one link from the
            // list per relay.
            const bool known = std::any_of(station.links.begin(), station.links.end(),
                [&name](const Link& link) { return link.relay == name; });
            if (!known)
                station.links.push_back({ name, std::nullopt });
        }
    }
    // From here on the indexes in byCallsign no longer match, so nothing may use them after the
    // sort.
    std::sort(model.stations.begin(), model.stations.end(),
        [](const Station& a, const Station& b) { return a.callsign < b.callsign; });

    for (Station& station : model.stations) {
        station.point = lookUp(history, positions, station.callsign);
        for (const Link& link : station.links) {
            // Keyed by the name as recorded, while the position is sought under relayLookupName().
            // try_emplace adds a relay at its first link only, so its position is looked up once
            // however many stations used it.
            auto [it, added] = model.relays.try_emplace(link.relay);
            if (added)
                it->second.point = lookUp(history, positions, relayLookupName(link.relay));
            ++it->second.stations;
            if (link.use)
                it->second.packets += link.use->packets;
        }
    }
    return model;
}

// Writes one row per link, with the station's own columns repeated on each, and a single row for a
// station without links. Adding up station_packets over the rows would therefore count a station
// several times.
void writeCsv(const Model& model, std::ostream& out)
{
    out << "callsign,relay,role,packets,radio_packets,internet_packets,first_heard,last_heard,"
           "port,station_packets,station_first_heard,station_last_heard,direct_packets,"
           "last_direct,last_path,latitude,longitude\r\n";
    for (const Station& station : model.stations) {
        const StationHistory* h = station.history;
        // The columns from station_packets on are the same in each row of a station, so they are
        // built once.
        std::string tail;
        tail += h ? std::to_string(h->packets) : "";
        tail += ',';
        tail += h ? isoTime(h->firstHeard) : "";
        tail += ',';
        tail += h ? isoTime(h->lastHeard) : "";
        tail += ',';
        tail += h ? std::to_string(h->directPackets) : "";
        tail += ',';
        // A lastDirect of 0 means no direct packet and gives an empty field, not a date in 1970.
        tail += h && h->lastDirect ? isoTime(h->lastDirect) : "";
        tail += ',';
        tail += h ? csv(h->lastPath) : "";
        tail += ',';
        tail += station.point.found ? number(station.point.latitude) : "";
        tail += ',';
        tail += station.point.found ? number(station.point.longitude) : "";
        const auto row = [&](const Link* link) {
            out << csv(station.callsign) << ',';
            if (link) {
                out << csv(link->relay) << ',' << relayRole(link->relay) << ',';
                if (const auto& use = link->use)
                    out << use->packets << ',' << use->radioPackets << ',' << use->internetPackets
                        << ',' << isoTime(use->firstHeard) << ',' << isoTime(use->lastHeard) << ','
                        << (use->port ? std::to_string(use->port) : "") << ',';
                else
                    out << ",,,,,,";
            } else {
                // One comma for each of the eight columns from relay to port. A link without
                // counts has written relay and role already and needs six. Every row must come to
                // the 17 columns of the heading, so a new column has to be added in all these
                // places.
                out << ",,,,,,,,";
            }
            out << tail << "\r\n";
        };
        if (station.links.empty())
            row(nullptr);
        for (const Link& link : station.links)
            row(&link);
    }
}

// GeoJSON puts the longitude first.
std::string coordinates(const Point& point)
{
    return "[" + number(point.longitude) + "," + number(point.latitude) + "]";
}

void writeGeoJson(const Model& model, std::ostream& out)
{
    out << "{\"type\":\"FeatureCollection\",\"features\":[";
    bool first = true;
    // Both arguments are finished JSON, the properties without their braces. The comma goes before
    // each feature but the first, as JSON allows none after the last.
    const auto feature = [&](const std::string& geometry, const std::string& properties) {
        out << (first ? "\n" : ",\n") << "{\"type\":\"Feature\",\"geometry\":" << geometry
            << ",\"properties\":{" << properties << "}}";
        first = false;
    };
    for (const Station& station : model.stations) {
        if (!station.point.found)
            continue;
        // Counts all links of the station, also those to relays without a position, so it can
        // exceed the lines drawn.
        std::string p = "\"role\":\"station\",\"callsign\":" + json(station.callsign)
            + ",\"relays\":" + std::to_string(station.links.size());
        if (const StationHistory* h = station.history) {
            p += ",\"packets\":" + std::to_string(h->packets) + ",\"first_heard\":\""
                + isoTime(h->firstHeard) + "\",\"last_heard\":\"" + isoTime(h->lastHeard)
                + "\",\"direct_packets\":" + std::to_string(h->directPackets)
                + ",\"last_path\":" + json(h->lastPath);
            if (h->lastDirect)
                p += ",\"last_direct\":\"" + isoTime(h->lastDirect) + "\"";
        }
        feature("{\"type\":\"Point\",\"coordinates\":" + coordinates(station.point) + "}", p);
    }
    // Relays come from the map, not from the links, so that one used by many stations gives a
    // single point.
    for (const auto& [name, relay] : model.relays) {
        if (!relay.point.found)
            continue;
        feature("{\"type\":\"Point\",\"coordinates\":" + coordinates(relay.point) + "}",
            "\"role\":\"" + std::string(relayRole(name)) + "\",\"name\":" + json(name)
                + ",\"stations\":" + std::to_string(relay.stations)
                + ",\"packets\":" + std::to_string(relay.packets));
    }
    forEachDrawnLink(model, [&](const Station& station, const Link& link, const Point& to) {
        std::string p = "\"role\":\"link\",\"station\":" + json(station.callsign) + ",\"relay\":"
            + json(link.relay) + ",\"relay_role\":\"" + relayRole(link.relay) + "\"";
        // A link that only the list names is still drawn, but carries no counts or times.
        if (const auto& use = link.use) {
            p += ",\"packets\":" + std::to_string(use->packets)
                + ",\"radio_packets\":" + std::to_string(use->radioPackets)
                + ",\"internet_packets\":" + std::to_string(use->internetPackets)
                + ",\"first_heard\":\"" + isoTime(use->firstHeard) + "\",\"last_heard\":\""
                + isoTime(use->lastHeard) + "\"";
            if (use->port)
                p += ",\"port\":" + std::to_string(use->port);
        }
        feature("{\"type\":\"LineString\",\"coordinates\":[" + coordinates(station.point) + ","
                + coordinates(to) + "]}",
            p);
    });
    out << "\n]}\n";
}

// Only value is escaped. name goes into the attribute as it is and must be free of markup
// characters, as the fixed names passed here are.
std::string kmlData(const char* name, const std::string& value)
{
    return std::string("<Data name=\"") + name + "\"><value>" + xml(value) + "</value></Data>";
}

// Longitude first, as KML has it, and no space inside, since a space separates the points of a
// line.
std::string kmlCoordinates(const Point& point)
{
    return number(point.longitude) + "," + number(point.latitude);
}

// Writes three folders, Stations, Relays and Links, under the same rules as writeGeoJson(): points
// need a position, and lines need one at both ends.
void writeKml(const Model& model, std::ostream& out)
{
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n<name>Relaywatch</name>\n";
    out << "<Folder>\n<name>Stations</name>\n";
    for (const Station& station : model.stations) {
        if (!station.point.found)
            continue;
        out << "<Placemark><name>" << xml(station.callsign) << "</name><ExtendedData>"
            << kmlData("role", "station")
            << kmlData("relays", std::to_string(station.links.size()));
        // A station known from the list alone keeps its placemark with just role and relays.
        if (const StationHistory* h = station.history)
            out << kmlData("packets", std::to_string(h->packets))
                << kmlData("first_heard", isoTime(h->firstHeard))
                << kmlData("last_heard", isoTime(h->lastHeard))
                << kmlData("direct_packets", std::to_string(h->directPackets))
                << kmlData("last_path", h->lastPath);
        out << "</ExtendedData><Point><coordinates>" << kmlCoordinates(station.point)
            << "</coordinates></Point></Placemark>\n";
    }
    out << "</Folder>\n<Folder>\n<name>Relays</name>\n";
    for (const auto& [name, relay] : model.relays) {
        if (!relay.point.found)
            continue;
        out << "<Placemark><name>" << xml(name) << "</name><ExtendedData>"
            << kmlData("role", relayRole(name))
            << kmlData("stations", std::to_string(relay.stations))
            << kmlData("packets", std::to_string(relay.packets))
            << "</ExtendedData><Point><coordinates>" << kmlCoordinates(relay.point)
            << "</coordinates></Point></Placemark>\n";
    }
    out << "</Folder>\n<Folder>\n<name>Links</name>\n";
    forEachDrawnLink(model, [&](const Station& station, const Link& link, const Point& to) {
        out << "<Placemark><name>" << xml(station.callsign + " " + link.relay)
            << "</name><ExtendedData>" << kmlData("role", "link")
            << kmlData("station", station.callsign) << kmlData("relay", link.relay);
        if (const auto& use = link.use)
            out << kmlData("packets", std::to_string(use->packets))
                << kmlData("radio_packets", std::to_string(use->radioPackets))
                << kmlData("internet_packets", std::to_string(use->internetPackets))
                << kmlData("first_heard", isoTime(use->firstHeard))
                << kmlData("last_heard", isoTime(use->lastHeard));
        out << "</ExtendedData><LineString><coordinates>" << kmlCoordinates(station.point) << " "
            << kmlCoordinates(to) << "</coordinates></LineString></Placemark>\n";
    });
    out << "</Folder>\n</Document>\n</kml>\n";
}

} // namespace

std::optional<ExportFormat> exportFormatFor(std::string_view fileName)
{
    // The last dot counts: "a.b.KML" gives kml. A name without a dot, or with nothing after it,
    // has no format.
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    std::string extension(fileName.substr(dot + 1));
    // Lowers A to Z only, so the result does not depend on the locale.
    std::transform(extension.begin(), extension.end(), extension.begin(),
        [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    if (extension == "csv")
        return ExportFormat::Csv;
    if (extension == "geojson")
        return ExportFormat::GeoJson;
    if (extension == "kml")
        return ExportFormat::Kml;
    return std::nullopt;
}

void writeExport(ExportFormat format, const RelayHistory& history,
    const std::vector<ListFileLine>& listed, PositionSearch* positions, std::ostream& out)
{
    // All lookups happen here, before the first byte is written. The writers do not use positions.
    const Model model = buildModel(history, listed, positions);
    switch (format) {
    case ExportFormat::Csv:
        writeCsv(model, out);
        break;
    case ExportFormat::GeoJson:
        writeGeoJson(model, out);
        break;
    case ExportFormat::Kml:
        writeKml(model, out);
        break;
    }
}

} // namespace relaywatch
