// A busy feed sends mostly known stations over known relays: such a beacon must not allocate.
#include "stations/BeaconIntake.h"
#include "stations/StationTable.h"

#include "tests/stations/RecordingReports.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

using namespace relaywatch;

namespace {

std::atomic<long> g_allocations { 0 };

} // namespace

void* operator new(std::size_t size)
{
    ++g_allocations;
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

TEST(IntakeAllocation, KnownStationOverKnownRelaysAllocatesNothing)
{
    StationTable table;
    RecordingReports reports;
    std::vector<std::string> calls;
    std::vector<std::string> headers;
    for (int i = 0; i < 500; ++i) {
        calls.push_back("N0CALL-" + std::to_string(i));
        headers.push_back(calls.back() + ">APRS,DIGI" + std::to_string(i % 7) + "*,DIGI"
            + std::to_string(i % 11) + "*,WIDE2-1,qAR,IGATE" + std::to_string(i % 5) + ":");
    }
    std::string cleaned;
    for (std::size_t i = 0; i < calls.size(); ++i)
        takeBeacon(table, 0, calls[i], headers[i], reports, cleaned);
    ASSERT_EQ(table.usedCount(), 500);
    const std::string before = table.slot(42).relays;

    const long start = g_allocations;
    for (int round = 0; round < 20; ++round)
        for (std::size_t i = 0; i < calls.size(); ++i)
            takeBeacon(table, 0, calls[i], headers[i], reports, cleaned);
    EXPECT_EQ(g_allocations - start, 0);
    EXPECT_EQ(table.slot(42).relays, before);
    EXPECT_EQ(table.usedCount(), 500);
}

// A full table drops new stations; that must cost no allocation either, as a feed may bring
// thousands of stations the table has no room for.
TEST(IntakeAllocation, NewStationOnAFullTableAllocatesNothing)
{
    StationTable table;
    RecordingReports reports;
    for (std::int16_t i = 0; i < StationTable::kSlotCount; ++i)
        table.fillSlot(i, "STN" + std::to_string(i), "RLY1,GATE9:,");
    const std::string callsign = "N0NEW-7";
    const std::string header = "N0NEW-7>APRS,RLY3*,WIDE2-1,qAR,GATE5:";
    std::string cleaned;
    takeBeacon(table, 0, callsign, header, reports, cleaned);

    const long start = g_allocations;
    for (int round = 0; round < 1000; ++round)
        takeBeacon(table, 0, callsign, header, reports, cleaned);
    EXPECT_EQ(g_allocations - start, 0);
    EXPECT_LT(table.findStation(callsign), 0);
}

// A feed from the internet brings many excluded beacons, each with a status text of its own: it
// is written in the room kept for headers, not in new room.
TEST(IntakeAllocation, ExcludedBeaconAllocatesNothing)
{
    // Keeps the last status in room of its own, as a window's caption does.
    class LastStatus : public StationReports {
    public:
        std::string status = std::string(256, ' ');
        void logHeader(const std::string&, const std::string&, const std::string&) override { }
        void setStatus(const std::string& text) override { status.assign(text); }
    };
    StationTable table;
    LastStatus reports;
    const std::string callsign = "N0WEB-12";
    const std::string header = "N0WEB-12>APRS,TCPIP*,qAC,T2SRV4:";
    std::string cleaned;
    takeBeacon(table, 0, callsign, header, reports, cleaned);

    const long start = g_allocations;
    for (int round = 0; round < 1000; ++round)
        takeBeacon(table, 0, callsign, header, reports, cleaned);
    EXPECT_EQ(g_allocations - start, 0);
    EXPECT_EQ(reports.status, "Excluded " + callsign + "       " + header);
    EXPECT_EQ(table.usedCount(), 0);
}
