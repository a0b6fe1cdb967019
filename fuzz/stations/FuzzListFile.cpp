// Any bytes as a list file: loading them into a table never fails and never writes past it.
#include "ListFileFormat.h"
#include "RowText.h"
#include "StationTable.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace relaywatch;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto lines = parseListFile(bytes, StationTable::kSlotCount);
    if (lines.size() > static_cast<std::size_t>(StationTable::kSlotCount))
        __builtin_trap();
    StationTable table;
    std::int16_t index = 0;
    for (const auto& line : lines) {
        table.fillSlot(index, line.callsign, line.relays);
        // A row read back names the same station.
        if (splitRow(rowText(table.slot(index))).callsign != line.callsign)
            __builtin_trap();
        ++index;
    }
    return 0;
}
