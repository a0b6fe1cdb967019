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

// The first "Port=" in header, or npos. A byte loop: a header is a few dozen bytes, where a
// search through the library costs more in calls than it saves.
std::size_t findPortWord(std::string_view header)
{
    const std::size_t size = header.size();
    for (std::size_t i = 0; i + kPortWord.size() <= size; ++i) {
        if (header[i] == 'P' && header[i + 1] == 'o' && header[i + 2] == 'r' && header[i + 3] == 't'
            && header[i + 4] == '=')
            return i;
    }
    return std::string_view::npos;
}

// Everything but the relays, from the header as delivered.
void readWay(std::string_view header, HeaderFacts& facts)
{
    facts.via = HeardVia::Unknown;
    facts.port = 0;
    facts.direct = false;
    facts.relays.clear();

    const std::size_t portAt = findPortWord(header);
    if (portAt != std::string_view::npos && portAt > 0 && header[portAt - 1] == ' ') {
        facts.via = HeardVia::Radio;
        facts.port = portNumber(header, portAt);
    } else if (!header.empty() && header.back() == ':') {
        facts.via = HeardVia::Internet;
    }
    if (facts.via != HeardVia::Radio)
        return;

    // The path before "Port=": a "*" after its first comma means a digipeater repeated it.
    const std::string_view path = header.substr(0, portAt);
    bool afterComma = false;
    for (const char c : path) {
        if (c == ',')
            afterComma = true;
        else if (c == '*' && afterComma)
            return;
    }
    facts.direct = true;
}

// The relays, from the header as the table cleaned it: the elements after the first.
void readRelays(std::string_view text, HeaderFacts& facts)
{
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size && text[i] != ',')
        ++i;
    while (i < size) {
        const std::size_t start = ++i;
        while (i < size && text[i] != ',')
            ++i;
        const std::string_view element = text.substr(start, i - start);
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
