#pragma once

#include "history/HistoryRecords.h"

#include <optional>
#include <string_view>

namespace relaywatch {

// Which stations the list and a relay's coverage show: every one, those heard through a relay
// on the air, those heard through the internet, or those heard direct on the air (no
// digipeater). One at a time; a station without history passes only All.
enum class HistoryFilter { All, RadioOnly, InternetOnly, HeardDirect };

// The remembered form of a filter ("all", "rf", "internet", "direct"), and back; nullopt for
// text that names none.
std::string_view filterName(HistoryFilter filter);
std::optional<HistoryFilter> filterFromName(std::string_view name);

// A station passes when any of its history fits the filter. station may be nullptr.
bool admits(HistoryFilter filter, const StationHistory* station);
// One relay of a station passes: heard through it on the air, through the internet, or (for
// HeardDirect) the station is also heard direct.
bool admits(HistoryFilter filter, const StationHistory& station, const RelayUse& use);

} // namespace relaywatch
