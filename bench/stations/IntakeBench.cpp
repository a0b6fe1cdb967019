// Beacon intake on a full table: the cost of one NotifyBeaconData when every slot is used; and
// merging into one station whose relay list grows by 1,000 names a line.
#include "stations/BeaconIntake.h"
#include "stations/StationTable.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

using namespace relaywatch;

namespace {

// Discards what the intake reports, so the timings hold the work on the table and not the cost of
// output.
class SilentReports : public StationReports {
public:
    void logHeader(const std::string&, const std::string&, const std::string&) override { }
    void setStatus(const std::string&) override { }
};

constexpr double kTargetBeaconsPerSecond = 1'000'000;

// Gives every slot a different call sign, because the slot number is part of it: slot 3000 gets
// "N3000CALL-8", as 3000 % 16 is 8.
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
    // kIsRate divides the iteration count by the elapsed time. This reads as beacons only where
    // one iteration takes in one beacon.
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
    // RLY1, RLY2 and GATE9: are already in the slot's list from fillTable, while WIDE2 is not.
    const std::string header = callsign + ">APRS,RLY2*,RLY1*,WIDE2*,qAR,GATE9:";
    std::string cleaned;
    for (auto _ : state)
        takeBeacon(table, 0, callsign, header, reports, cleaned);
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
    std::string cleaned;
    for (auto _ : state)
        takeBeacon(table, 0, callsign, header, reports, cleaned);
    // Had the table taken the station, later iterations would have timed a known station instead
    // of a refused one.
    if (table.findStation(callsign) >= 0)
        state.SkipWithError("a full table took a new station");
    report(state);
}
BENCHMARK(BM_NewStationOnFullTable);

// Lines each bringing 1,000 relay names the station has not used before: a merge that scanned
// the relay list would cost more with every line.
void BM_ManyNewRelays(benchmark::State& state)
{
    constexpr int kNamesPerLine = 1000;
    const auto lines = static_cast<int>(state.range(0));
    // The headers are built before any timing starts, so joining strings is not measured.
    std::vector<std::string> headers;
    // Runs on across the lines, so no name repeats: 50 lines use R0 to R49999.
    int serial = 0;
    for (int line = 0; line < lines; ++line) {
        std::string header = "N0CALL>APRS";
        for (int n = 0; n < kNamesPerLine; ++n)
            header.append(",R").append(std::to_string(serial++));
        headers.push_back(std::move(header));
    }
    SilentReports reports;
    std::string cleaned;
    double seconds = 0;
    for (auto _ : state) {
        // Each iteration needs an empty table, since in a used one the names would already be
        // known. It is made before the clock starts and freed after the time is taken.
        auto table = std::make_unique<StationTable>();
        const auto start = std::chrono::steady_clock::now();
        for (const std::string& header : headers)
            takeBeacon(*table, 0, "N0CALL", header, reports, cleaned);
        const std::chrono::duration<double> time = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(time.count());
        seconds += time.count();
        // The shortest name, "R0", takes three characters with a separator, so 50,000 names must
        // fill at least 150,000.
        if (table->slot(0).relays.size() < static_cast<std::size_t>(serial) * 3)
            state.SkipWithError("relays were not merged");
    }
    // At 50 lines an iteration merges 50,000 names, so 5 ms each comes out as 100 ns a name.
    state.counters["ns/name"]
        = seconds * 1e9 / (static_cast<double>(state.iterations()) * lines * kNamesPerLine);
}
// Without UseManualTime the times given to SetIterationTime would not be used. A merge whose cost
// does not depend on the list's length shows about the same ns/name for both sizes.
BENCHMARK(BM_ManyNewRelays)->Arg(50)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
