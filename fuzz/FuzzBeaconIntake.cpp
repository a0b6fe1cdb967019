// Any bytes as a beacon's call sign and header: the table stays consistent.
#include "BeaconIntake.h"
#include "StationTable.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace relaywatch;

namespace {
class NoReports : public StationReports {
public:
    void logHeader(const std::string&, const std::string&, const std::string&) override { }
    void setStatus(const std::string&) override { }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Static, so the table fills across runs and each input meets what earlier ones left behind.
    static StationTable table;
    static NoReports reports;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const auto split = input.find('\n');
    const std::string callsign = input.substr(0, split);
    // Without a line feed the whole input becomes the call sign and the header stays empty.
    const std::string header = split == std::string::npos ? "" : input.substr(split + 1);
    takeBeacon(table, 0, callsign, header, reports);
    if (const auto index = table.findStation(callsign); index >= 0) {
        const auto& relays = table.slot(index).relays;
        // A stored relay list must hold no asterisk and, unless empty, must end in a comma: "A,B,"
        // passes, "A,B" traps.
        if (relays.find('*') != std::string::npos || (!relays.empty() && relays.back() != ','))
            __builtin_trap();
    }
    // Emptying a full table lets later inputs find free slots again.
    if (table.usedCount() == StationTable::kSlotCount)
        table.deleteAll();
    return 0;
}
