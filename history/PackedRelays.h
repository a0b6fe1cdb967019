#pragma once

#include "history/HistoryRecords.h"

#include <concepts>
#include <string>
#include <string_view>
#include <vector>

namespace relaywatch {

// A station's relay uses as one run of bytes, as rwatch.db keeps them beside the station: for
// each use in order, its relay id, counts, times and port as variable-length numbers (a
// hundred uses take about 1.5 KB).
void packRelays(const std::vector<RelayUse>& relays, std::string& bytes);
// The same for a station's list in memory (a template, so that packRelays({}, bytes) still
// means an empty vector).
void packRelayList(const RelayUses& relays, std::string& bytes);
template <typename Uses>
requires std::same_as<Uses, RelayUses>
void packRelays(const Uses& relays, std::string& bytes)
{
    packRelayList(relays, bytes);
}

// Appends the uses packed in bytes to relays. False when bytes end inside a use or a number
// is out of range: the uses read before that are kept.
bool unpackRelays(std::string_view bytes, std::vector<RelayUse>& relays);
bool unpackRelays(std::string_view bytes, RelayUses& relays);

} // namespace relaywatch
