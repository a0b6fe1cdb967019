// Beacon intake on a full table: the cost of one NotifyBeaconData when every slot is used.
#include "BeaconIntake.h"
#include "StationTable.h"

#include <benchmark/benchmark.h>

using namespace relaywatch;

namespace {

class SilentReports : public StationReports {
public:
    void logHeader(const std::string&, const std::string&, const std::string&) override { }
    void setStatus(const std::string&) override { }
};

constexpr double kTargetBeaconsPerSecond = 1'000'000;

void fillTable(StationTable& table)
{
    for (std::int16_t i = 0; i < StationTable::kSlotCount; ++i) {
        std::string callsign = std::to_string(i);
        callsign.insert(0, 1, 'N');
        callsign.append("CALL-").append(std::to_string(i % 16));
        table.fillSlot(i, std::move(callsign), "RLY1,RLY2,GATE9:,");
    }
}

void report(benchmark::State& state)
{
    state.counters["beacons/s"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["target/s"] = kTargetBeaconsPerSecond;
}

void BM_KnownStationInLastSlot(benchmark::State& state)
{
    StationTable table;
    fillTable(table);
    SilentReports reports;
    const std::string callsign = table.slot(3000).callsign;
    const std::string header = callsign + ">APRS,RLY2*,RLY1*,WIDE2*,qAR,GATE9:";
    for (auto _ : state)
        takeBeacon(table, 0, callsign, header, reports);
    benchmark::DoNotOptimize(table.slot(3000).relays);
    report(state);
}
BENCHMARK(BM_KnownStationInLastSlot);

void BM_NewStationOnFullTable(benchmark::State& state)
{
    StationTable table;
    fillTable(table);
    SilentReports reports;
    const std::string callsign = "N0NEW-7";
    const std::string header = callsign + ">APRS,RLY3*,WIDE2-1,qAR,GATE5:";
    for (auto _ : state)
        takeBeacon(table, 0, callsign, header, reports);
    if (table.findStation(callsign) >= 0)
        state.SkipWithError("a full table took a new station");
    report(state);
}
BENCHMARK(BM_NewStationOnFullTable);

} // namespace

BENCHMARK_MAIN();
