// The table keeps an index beside its slots; every answer must equal that of plain scans.
#include "StationTable.h"

#include "RecordingReports.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

using namespace relaywatch;

namespace {

// The table as plain scans over the slots, with the same merging rule.
class ScanningTable {
public:
    std::array<StationEntry, StationTable::kSlotCount> slots;

    std::int16_t findStation(const std::string& callsign) const
    {
        for (std::int16_t i = 0; i < StationTable::kSlotCount; ++i)
            if (slots[i].inUse == kSlotUsed && slots[i].callsign == callsign)
                return i;
        return -1;
    }
    std::int16_t findFreeSlot() const
    {
        for (std::int16_t i = 0; i < StationTable::kSlotCount; ++i)
            if (slots[i].inUse == kSlotFree)
                return i;
        return -1;
    }
};

} // namespace

TEST(StationIndex, AgreesWithPlainScansUnderRandomUse)
{
    std::mt19937 random(20261222);
    // Few call signs, spaced variants and a small table pressure make duplicates and reuse common.
    const std::vector<std::string> calls
        = { "A", "B", " A", "A ", "C-1", "c-1", "LONGCALL-15", "D", "E", "F", "G", "H" };
    const std::vector<std::string> paths = { ",R1", ",R2*,WIDE2-1", ",qAR,G:", "", ",R1,R3" };

    StationTable table;
    ScanningTable reference;
    RecordingReports reports;
    auto pick = [&](const auto& list) { return list[random() % list.size()]; };

    for (int step = 0; step < 40000; ++step) {
        const auto what = random() % 100;
        const std::string call = pick(calls);
        if (what < 70) {
            std::string header = call + ">APRS" + pick(paths);
            table.recordBeacon(call, header, reports);
            // The reference: a scan, then a free slot, then the same merge.
            auto index = reference.findStation(call);
            if (index < 0) {
                index = reference.findFreeSlot();
                if (index >= 0) {
                    const auto first = call.find_first_not_of(' ');
                    reference.slots[index] = { first == std::string::npos
                            ? std::string()
                            : call.substr(first, call.find_last_not_of(' ') - first + 1),
                        kSlotUsed, "" };
                }
            }
            if (index >= 0)
                reference.slots[index].relays = table.slot(index).relays;
        } else if (what < 85) {
            table.deleteStation(call);
            if (const auto index = reference.findStation(call); index >= 0)
                reference.slots[index].inUse = kSlotFree;
        } else if (what < 99) {
            const auto index = static_cast<std::int16_t>(random() % StationTable::kSlotCount);
            table.fillSlot(index, call, "X,");
            reference.slots[index] = { call, kSlotUsed, "X," };
        } else {
            table.deleteAll();
            for (auto& slot : reference.slots)
                slot.inUse = kSlotFree;
        }

        ASSERT_EQ(table.findFreeSlot(), reference.findFreeSlot()) << "step " << step;
        for (const auto& probe : calls)
            ASSERT_EQ(table.findStation(probe), reference.findStation(probe))
                << "step " << step << " call '" << probe << "'";
    }
    for (std::int16_t i = 0; i < StationTable::kSlotCount; ++i) {
        ASSERT_EQ(table.slot(i).inUse, reference.slots[i].inUse) << i;
        if (table.slot(i).inUse == kSlotUsed) {
            ASSERT_EQ(table.slot(i).callsign, reference.slots[i].callsign) << i;
            ASSERT_EQ(table.slot(i).relays, reference.slots[i].relays) << i;
        }
    }
}
