#pragma once

#include "HeardPacket.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

namespace relaywatch {

// Where a station, object or item was last heard to be.
struct HeardPosition {
    std::string name; // never empty
    std::int64_t heardAt = 0; // seconds since 1970-01-01 UTC
    char symbolTable = 0; // 0 where the form has none (NMEA)
    char symbolCode = 0;
    std::string latitudeText; // "DDMM.mmN", ambiguity spaces kept
    std::string longitudeText; // "DDDMM.mmW"
    std::string feed; // the name of the feed that heard it
    int ambiguity = 0; // digits blanked, 0-4
    HeardPacket::Path path = HeardPacket::Path::Radio;
    std::string sender; // the source call of the packet that carried it
};

// The newest position of every name heard, bounded: beyond the limit the name heard longest
// ago is dropped. Keeps heard order (oldest first), so a written file reads back the same.
// Not copyable: the index points into the list.
class HeardPositions {
public:
    static constexpr std::size_t kDefaultLimit = 100000;

    // REQUIRES: limit > 0.
    explicit HeardPositions(std::size_t limit = kDefaultLimit);
    HeardPositions(const HeardPositions&) = delete;
    HeardPositions& operator=(const HeardPositions&) = delete;

    // Makes position the newest for its name, replacing what was known. Returns true when a
    // name was dropped to stay within the limit. An empty name is ignored.
    bool record(const HeardPosition& position);
    // Forgets name (a killed object); false when it was not known.
    bool forget(std::string_view name);

    // The position of name, or nullptr. Valid until the next change.
    const HeardPosition* find(std::string_view name) const;
    std::size_t size() const { return m_index.size(); }
    std::size_t limit() const { return m_limit; }
    // Names dropped for the limit so far.
    std::uint64_t dropped() const { return m_dropped; }
    // Counts every change; equal values mean nothing changed in between.
    std::uint64_t version() const { return m_version; }

    // Calls visit(const HeardPosition&) for every position, the one heard longest ago first.
    template <typename Visit> void forEach(Visit&& visit) const
    {
        for (const auto& position : m_order)
            visit(position);
    }

private:
    const std::size_t m_limit;
    std::list<HeardPosition> m_order; // oldest first
    // Keys view the names inside m_order, whose nodes never move.
    std::unordered_map<std::string_view, std::list<HeardPosition>::iterator> m_index;
    std::uint64_t m_dropped = 0;
    std::uint64_t m_version = 0;
};

} // namespace relaywatch
