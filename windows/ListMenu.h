#pragma once

#include "history/HistoryFilter.h"
#include "host/com/WindowsHeaders.h"

#include <optional>
#include <string>
#include <vector>

namespace relaywatch {

// What List1's context menu offers for the selected row.
struct ListMenuContents {
    bool detailsEnabled = false;
    // The relays of the "Relay coverage" submenu (8-bit host text), in its order.
    std::vector<std::string> coverage;
    bool coverageEnabled = false;
    // The filter ticked; All ticks none.
    HistoryFilter filter = HistoryFilter::All;
};

// The most relays the submenu lists.
inline constexpr std::size_t kMaxCoverageChoices = 200;

// List1's context menu: "Details…", the "Relay coverage" submenu, a separator, then "RF only",
// "Internet only" and "Heard direct" as check items. Its commands are form1::kMenu* ids; the
// caller destroys it.
HMENU createListMenu(const ListMenuContents& contents);

// The filter a filter command leaves chosen when current is: its own, or All when it was the
// one chosen (choosing a ticked item unticks it). nullopt for a command that is no filter.
std::optional<HistoryFilter> filterOfCommand(int command, HistoryFilter current);

} // namespace relaywatch
