#pragma once

#include "history/HistoryRecords.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace relaywatch {

// Beacons the station table took, kept in their order to be counted into history later: their
// texts share one run of bytes, so that thousands of them cost a few allocations, and clear()
// keeps the room for the next ones.
class BeaconBatch {
public:
    struct Beacon {
        // The table's slot that took it (StationTable::recordBeacon), or -1 for none known.
        int slot = -1;
        std::string_view callsign; // as the table stores it
        std::string_view header; // as the host delivered it
        std::string_view cleaned; // as the table cleaned it (StationTable::mergePath)
        UtcSeconds now = 0;
    };

    void add(int slot, std::string_view callsign, std::string_view header, std::string_view cleaned,
        UtcSeconds now);

    std::size_t size() const { return m_beacons.size(); }
    bool empty() const { return m_beacons.empty(); }
    // The bytes the beacons' texts take.
    std::size_t textBytes() const { return m_text.size(); }
    // REQUIRES: i < size(). The texts stay valid until the batch changes.
    Beacon operator[](std::size_t i) const;

    void clear();
    // Room for beacons beacons whose texts take textBytes, so that filling it allocates
    // nothing.
    void reserve(std::size_t beacons, std::size_t textBytes);

private:
    struct Stored {
        std::size_t at = 0;
        std::uint32_t callsignSize = 0;
        std::uint32_t headerSize = 0;
        std::uint32_t cleanedSize = 0;
        int slot = -1;
        UtcSeconds now = 0;
    };
    std::vector<Stored> m_beacons;
    std::string m_text;
};

} // namespace relaywatch
