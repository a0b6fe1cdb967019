// Any bytes as a list file: loading them into a table never fails and never writes past it,
// no field keeps a line end, and what a save writes loads back the same. Bytes that can be a
// list give a save that can be one too: a list the program wrote is never judged damaged.
#include "stations/ListFileFormat.h"
#include "stations/RowText.h"
#include "stations/StationTable.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

using namespace relaywatch;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::size_t notLoaded = 0;
    const auto lines = parseListFile(bytes, StationTable::kSlotCount, &notLoaded);
    if (lines.size() > static_cast<std::size_t>(StationTable::kSlotCount))
        __builtin_trap();
    // The count of lines not loaded is what a parse without a limit finds beyond the limit.
    if (lines.size() + notLoaded
        != parseListFile(bytes, std::numeric_limits<std::size_t>::max()).size())
        __builtin_trap();
    StationTable table;
    std::int16_t index = 0;
    std::string saved;
    for (const auto& line : lines) {
        if (line.callsign.find_first_of("\r\n") != std::string::npos
            || line.relays.find_first_of("\r\n") != std::string::npos)
            __builtin_trap();
        table.fillSlot(index, line.callsign, line.relays);
        // A row read back names the same station.
        if (splitRow(rowText(table.slot(index))).callsign != line.callsign)
            __builtin_trap();
        saved += listFileLine(rowText(table.slot(index)));
        ++index;
    }
    if (listFileDamage(bytes).empty() && !listFileDamage(saved).empty())
        __builtin_trap();
    const auto reloaded = parseListFile(saved, StationTable::kSlotCount);
    if (reloaded.size() != lines.size())
        __builtin_trap();
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (reloaded[i].callsign != lines[i].callsign || reloaded[i].relays != lines[i].relays)
            __builtin_trap();
    return 0;
}
