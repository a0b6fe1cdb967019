#include "history/HeaderFacts.h"

#include "stations/ExcludedHop.h"

#include <algorithm>

namespace relaywatch {

namespace {

constexpr std::string_view kPortWord = "Port=";

// The port number after " Port=" at portAt; 0 when no digits follow.
int portNumber(std::string_view header, std::size_t portAt)
{
    int port = 0;
    for (std::size_t i = portAt + kPortWord.size(); i < header.size(); ++i) {
        const char c = header[i];
        if (c < '0' || c > '9' || port > 100000)
            break;
        port = port * 10 + (c - '0');
    }
    return port;
}

} // namespace

namespace {

// Everything but the relays, from the header as delivered.
void readWay(std::string_view header, HeaderFacts& facts)
{
    facts.via = HeardVia::Unknown;
    facts.port = 0;
    facts.direct = false;
    facts.relays.clear();

    const std::size_t portAt = header.find(kPortWord);
    if (portAt != std::string_view::npos && portAt > 0 && header[portAt - 1] == ' ') {
        facts.via = HeardVia::Radio;
        facts.port = portNumber(header, portAt);
    } else if (!header.empty() && header.back() == ':') {
        facts.via = HeardVia::Internet;
    }

    // The path before any "Port=": a "*" there means a digipeater repeated the packet.
    const std::string_view path = header.substr(0, portAt);
    const std::size_t firstComma = path.find(',');
    facts.direct = facts.via == HeardVia::Radio
        && (firstComma == std::string_view::npos
            || path.find('*', firstComma) == std::string_view::npos);
}

// The relays, from the header as the table cleaned it.
void readRelays(std::string_view text, HeaderFacts& facts)
{
    std::size_t start = text.find(',');
    while (start != std::string_view::npos) {
        const std::size_t comma = text.find(',', start + 1);
        const std::string_view element = text.substr(start + 1,
            comma == std::string_view::npos ? std::string_view::npos : comma - start - 1);
        start = comma;
        if (element.empty() || isExcludedHop(element))
            continue;
        if (std::find(facts.relays.begin(), facts.relays.end(), element) == facts.relays.end())
            facts.relays.push_back(element);
    }
}

} // namespace

void readHeaderFacts(std::string_view header, std::string& cleaned, HeaderFacts& facts)
{
    readWay(header, facts);
    // The table's cleaning: every "*" removed, then cut one character before "Port=".
    cleaned.clear();
    for (const char c : header) {
        if (c != '*')
            cleaned.push_back(c);
    }
    const std::size_t cleanPortAt = cleaned.find(kPortWord);
    if (cleanPortAt != std::string::npos)
        cleaned.resize(cleanPortAt >= 1 ? cleanPortAt - 1 : 0);
    readRelays(cleaned, facts);
}

void readHeaderFacts(std::string_view header, std::string_view cleaned, HeaderFacts& facts)
{
    readWay(header, facts);
    readRelays(cleaned, facts);
}

} // namespace relaywatch
