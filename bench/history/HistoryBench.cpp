// Relay history on the 1M capture (scripts/make-capture.py): beacons into history with its
// batched writes to rwatch.db, the same through the parts of the intake with and without
// history (counted on the feeding thread or on one of its own), the size of rwatch.db
// afterwards, the details of a station with 500 relays, and the coverage plot of a relay that
// carried 3,000 stations.
#include "aprs/Tnc2Line.h"
#include "history/BackgroundHistory.h"
#include "history/BackgroundHistoryStore.h"
#include "history/CachedPositions.h"
#include "history/HeaderFacts.h"
#include "history/HistoryIntake.h"
#include "history/HistoryStorage.h"
#include "history/RelayCoverage.h"
#include "history/RelayHistory.h"
#include "history/RememberedPositions.h"
#include "history/StationDetails.h"
#include "mapplot/PlotLookups.h"
#include "positions/PositionDatabase.h"
#include "standin/HostHeader.h"
#include "stations/BeaconIntake.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace relaywatch;
using std::chrono::duration;
using std::chrono::steady_clock;

namespace {

constexpr long kLines = 1'000'000;

class SilentReports : public StationReports {
public:
    void logHeader(const std::string&, const std::string&, const std::string&) override { }
    void setStatus(const std::string&) override { }
};

// The capture's packets as the host delivers them: call sign and header.
struct Beacons {
    fs::path folder;
    std::vector<std::string> callsigns;
    std::vector<std::string> headers;
    bool ok = false;

    Beacons()
    {
        folder = fs::temp_directory_path()
            / ("relaywatch-history-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        const fs::path file = folder / "capture.tnc2";
        const std::string command = std::string("/usr/bin/python3 ") + RELAYWATCH_MAKE_CAPTURE
            + " --out " + file.string() + " --lines " + std::to_string(kLines);
        if (std::system(command.c_str()) != 0)
            return;
        std::ifstream in(file, std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            const Tnc2Split split = splitTnc2Line(line);
            if (split.kind != Tnc2LineKind::Packet)
                continue;
            callsigns.emplace_back(line.substr(0, split.mark));
            headers.push_back(hostHeader(line, split,
                split.internet ? HeardPacket::Path::Internet : HeardPacket::Path::Radio, 1));
        }
        ok = static_cast<long>(headers.size()) == kLines;
    }
    ~Beacons()
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

Beacons& beacons()
{
    static Beacons instance;
    return instance;
}

// rwatch.db written on a thread of its own, as the window writes it.
std::unique_ptr<HistoryStore> background(std::unique_ptr<HistoryStore> store)
{
    if (!store)
        return store;
    return std::make_unique<BackgroundHistoryStore>(std::move(store));
}

fs::path freshDatabase(const char* name)
{
    const fs::path file = beacons().folder / name;
    for (const char* suffix : { "", "-wal", "-shm" })
        fs::remove(file.string() + suffix);
    return file;
}

// Feeds every beacon, one second of capture time per 1,000 beacons, flushing whenever a second
// of wall time has passed since the last flush and once at the end, as the window's timer does;
// the time ends when the store has written the last flush.
// closeSeconds receives how long the last flush took, waiting for the store, as at close.
template <typename History, typename Take>
double feedAll(History& history, const Beacons& input, Take&& take, double* closeSeconds = nullptr)
{
    const auto start = steady_clock::now();
    auto lastFlush = start;
    for (std::size_t i = 0; i < input.headers.size(); ++i) {
        take(i, static_cast<UtcSeconds>(1'766'000'000 + i / 1000));
        if ((i & 1023) == 0 && steady_clock::now() - lastFlush >= std::chrono::seconds(1)) {
            history.flush();
            lastFlush = steady_clock::now();
        }
    }
    const auto closing = steady_clock::now();
    history.flushAndWait();
    const auto end = steady_clock::now();
    if (closeSeconds)
        *closeSeconds = duration<double>(end - closing).count();
    return duration<double>(end - start).count();
}

void BM_HistoryIntake(benchmark::State& state)
{
    Beacons& input = beacons();
    if (!input.ok) {
        state.SkipWithError("cannot generate the capture (python3, scripts/make-capture.py)");
        return;
    }
    double seconds = 0;
    double databaseMB = 0;
    double closeSeconds = 0;
    for (auto _ : state) {
        const fs::path file = freshDatabase("intake.db");
        RelayHistory history;
        history.attachStore(background(openHistoryStore(file).store), {});
        if (!history.saving()) {
            state.SkipWithError("cannot open rwatch.db");
            return;
        }
        double close = 0;
        const double time = feedAll(
            history, input,
            [&](std::size_t i, UtcSeconds now) {
                history.recordBeacon(input.callsigns[i], input.headers[i], now);
            },
            &close);
        state.SetIterationTime(time);
        seconds += time;
        closeSeconds += close;
        databaseMB = static_cast<double>(fs::file_size(file)) / 1e6;
    }
    state.counters["beacons/s"]
        = static_cast<double>(kLines) * static_cast<double>(state.iterations()) / seconds;
    state.counters["db_MB"] = databaseMB;
    state.counters["close_ms"] = closeSeconds * 1e3 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HistoryIntake)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same in memory alone, no store: what the aggregation costs without the writes.
void BM_HistoryInMemory(benchmark::State& state)
{
    Beacons& input = beacons();
    if (!input.ok) {
        state.SkipWithError("cannot generate the capture (python3, scripts/make-capture.py)");
        return;
    }
    double seconds = 0;
    for (auto _ : state) {
        RelayHistory history;
        const double time = feedAll(history, input, [&](std::size_t i, UtcSeconds now) {
            history.recordBeacon(input.callsigns[i], input.headers[i], now);
        });
        state.SetIterationTime(time);
        seconds += time;
    }
    state.counters["beacons/s"]
        = static_cast<double>(kLines) * static_cast<double>(state.iterations()) / seconds;
}
BENCHMARK(BM_HistoryInMemory)->UseManualTime()->Unit(benchmark::kMillisecond);

// The capture as the window's thread hands it to the counting thread: batches of kBatchBeacons
// in order, each beacon with the slot the table gave its station and the header as the table
// cleaned it.
constexpr std::size_t kBatchBeacons = 4096;

const std::vector<BeaconBatch>& batches()
{
    static const std::vector<BeaconBatch> instance = [] {
        std::vector<BeaconBatch> made;
        const Beacons& input = beacons();
        if (!input.ok)
            return made;
        std::unordered_map<std::string, int> slots;
        std::string cleaned;
        HeaderFacts facts;
        for (std::size_t i = 0; i < input.headers.size(); ++i) {
            if (i % kBatchBeacons == 0)
                made.emplace_back();
            const int slot = slots.try_emplace(input.callsigns[i], static_cast<int>(slots.size()))
                                 .first->second;
            readHeaderFacts(input.headers[i], cleaned, facts);
            made.back().add(slot, input.callsigns[i], input.headers[i], cleaned,
                static_cast<UtcSeconds>(1'766'000'000 + i / 1000));
        }
        return made;
    }();
    return instance;
}

// The same beacons counted a batch at a time, as the counting thread does: in memory alone
// (state.range(0) = 0) or with the writes to rwatch.db (1), flushing whenever a second has
// passed since the last flush and once at the end, as feedAll does.
void BM_HistoryBatched(benchmark::State& state)
{
    const std::vector<BeaconBatch>& input = batches();
    if (input.empty()) {
        state.SkipWithError("cannot generate the capture (python3, scripts/make-capture.py)");
        return;
    }
    const bool withWrites = state.range(0) == 1;
    double seconds = 0;
    for (auto _ : state) {
        RelayHistory history;
        if (withWrites) {
            history.attachStore(
                background(openHistoryStore(freshDatabase("batched.db")).store), {});
            if (!history.saving()) {
                state.SkipWithError("cannot open rwatch.db");
                return;
            }
        }
        const auto start = steady_clock::now();
        auto lastFlush = start;
        for (const BeaconBatch& batch : input) {
            history.recordBeacons(batch);
            if (steady_clock::now() - lastFlush >= std::chrono::seconds(1)) {
                history.flush();
                lastFlush = steady_clock::now();
            }
        }
        history.flushAndWait();
        const double time = duration<double>(steady_clock::now() - start).count();
        state.SetIterationTime(time);
        seconds += time;
        if (history.stationCount() == 0)
            state.SkipWithError("nothing was counted");
    }
    state.counters["beacons/s"]
        = static_cast<double>(kLines) * static_cast<double>(state.iterations()) / seconds;
}
BENCHMARK(BM_HistoryBatched)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The intake's parts on the same beacons: the admission rule and the table, with history fed
// from what the table took (state.range(0) = 1) or without history (0).
void BM_IntakeParts(benchmark::State& state)
{
    Beacons& input = beacons();
    if (!input.ok) {
        state.SkipWithError("cannot generate the capture (python3, scripts/make-capture.py)");
        return;
    }
    const bool withHistory = state.range(0) == 1;
    SilentReports reports;
    std::string cleaned;
    double seconds = 0;
    for (auto _ : state) {
        auto table = std::make_unique<StationTable>();
        RelayHistory history;
        if (withHistory)
            history.attachStore(background(openHistoryStore(freshDatabase("parts.db")).store), {});
        const double time = feedAll(history, input, [&](std::size_t i, UtcSeconds now) {
            if (withHistory)
                takeBeaconWithHistory(*table, history, 0, input.callsigns[i], input.headers[i],
                    reports, cleaned, now);
            else
                takeBeacon(*table, 0, input.callsigns[i], input.headers[i], reports, cleaned);
        });
        state.SetIterationTime(time);
        seconds += time;
        if (withHistory && history.stationCount() != static_cast<std::size_t>(table->usedCount()))
            state.SkipWithError("history and table disagree");
    }
    state.counters["beacons/s"]
        = static_cast<double>(kLines) * static_cast<double>(state.iterations()) / seconds;
}
BENCHMARK(BM_IntakeParts)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

std::string coordinate(std::mt19937& random, unsigned degrees, char positive, char negative)
{
    char text[16];
    std::snprintf(text, sizeof text, degrees == 90 ? "%02u%02u.%02u%c" : "%03u%02u.%02u%c",
        unsigned(random() % degrees), unsigned(random() % 60), unsigned(random() % 100),
        random() % 2 ? positive : negative);
    return text;
}

// A station that used 500 relays, every one with a position among 100,000 records of
// STNPOS.OUT: its details, sorted by distance, as the view asks for them each time it opens,
// and the positions found given to history.
void BM_StationDetails(benchmark::State& state)
{
    const auto relays = static_cast<int>(state.range(0));
    const fs::path folder
        = fs::temp_directory_path() / ("relaywatch-details-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::mt19937 random(20261225);
    {
        std::ofstream out(folder / "STNPOS.OUT", std::ios::binary);
        for (int i = 0; i < 100'000; ++i) {
            const std::string call = i < relays ? "DIGI" + std::to_string(i)
                : i == relays                   ? std::string("N0DXR")
                                                : "N9X" + std::to_string(i);
            out << "1|" << call << "|20261225|" << 100000 + i % 86400 << '|'
                << coordinate(random, 90, 'N', 'S') << '|' << coordinate(random, 180, 'E', 'W')
                << "|/>|Station " << i << "|0|0\r\n";
        }
    }
    PositionDatabase database(folder);
    CachedPositions positions(database);
    RelayHistory history;
    for (int i = 0; i < relays; ++i)
        history.recordBeacon("N0DXR",
            "N0DXR>APRS,DIGI" + std::to_string(i) + "*,WIDE2-1"
                + (i % 2 ? ",qAR,DIGI0:" : " Port=1"),
            1'766'000'000 + i);
    const auto open = [&] {
        positions.refresh();
        NotingPositions noting(positions);
        auto details = stationDetails(history, "N0DXR", &noting, DetailOrder::Distance);
        rememberPositions(history, noting.take(), 1'766'001'000);
        return details;
    };
    std::size_t rows = 0;
    // The first opening reads and indexes the files and looks every relay up once.
    const auto first = steady_clock::now();
    open();
    state.counters["first_ms"] = duration<double, std::milli>(steady_clock::now() - first).count();
    for (auto _ : state) {
        const auto details = open();
        rows = details.size();
        benchmark::DoNotOptimize(details.data());
        if (!details.front().hasDistance)
            state.SkipWithError("a relay had no distance");
    }
    if (rows != static_cast<std::size_t>(relays) + 1)
        state.SkipWithError("not every relay was in the details");
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}
BENCHMARK(BM_StationDetails)->Arg(500)->Unit(benchmark::kMillisecond);

// Counts the drawing calls, as a host's map would take them.
class CountingHostMap : public HostMap {
public:
    std::size_t calls = 0;
    void DrawText(const std::string&, float, float, HostColour, const std::string&, std::int16_t,
        bool, bool, bool, bool) override
    {
        ++calls;
    }
    void DrawLine(float, float, float, float, HostColour, std::int32_t) override { ++calls; }
    void ClearDrawing(std::int32_t) override { ++calls; }
    void connectEvents(HostMapEvents*) override { }
};

// A digipeater that carried range(0) stations among 20,000 in history (the others through
// other relays), every station with a position among 100,000 records of STNPOS.OUT: its
// coverage found, measured and drawn on the map, as the add-on does it each time, the positions
// found given to history.
void BM_RelayCoverage(benchmark::State& state)
{
    const auto carried = static_cast<int>(state.range(0));
    constexpr int kStations = 20'000;
    const fs::path folder
        = fs::temp_directory_path() / ("relaywatch-coverage-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::mt19937 random(20261226);
    {
        std::ofstream out(folder / "STNPOS.OUT", std::ios::binary);
        for (int i = 0; i < 100'000; ++i) {
            const std::string call = i == 0 ? std::string("DIGI0")
                : i <= kStations            ? "N9X" + std::to_string(i)
                                            : "K1Y" + std::to_string(i);
            out << "1|" << call << "|20261226|" << 100000 + i % 86400 << '|'
                << coordinate(random, 90, 'N', 'S') << '|' << coordinate(random, 180, 'E', 'W')
                << "|/>|Station " << i << "|0|0\r\n";
        }
    }
    PositionDatabase database(folder);
    CachedPositions positions(database);
    RelayHistory history;
    for (int i = 1; i <= kStations; ++i) {
        const std::string call = "N9X" + std::to_string(i);
        const std::string relay = i <= carried ? "DIGI0" : "DIGI" + std::to_string(1 + i % 50);
        history.recordBeacon(call, call + ">APRS," + relay + "*,WIDE2-1 Port=1", 1'766'000'000 + i);
    }
    CountingHostMap map;
    const auto plot = [&] {
        positions.refresh();
        RelayCoverage coverage = coveredStations(history, "DIGI0", HistoryFilter::RadioOnly);
        NotingPositions noting(positions);
        locateCoverage(coverage, history, &noting);
        auto drawn = std::make_pair(coverage.stations.size(), plotRelayCoverage(coverage, map));
        rememberPositions(history, noting.take(), 1'766'001'000);
        return drawn;
    };
    const auto first = steady_clock::now();
    plot();
    state.counters["first_ms"] = duration<double, std::milli>(steady_clock::now() - first).count();
    {
        // The add-on's way with large files just changed: the stations found and the plot drawn
        // on the window's thread, the lookups between them on a worker.
        PositionDatabase changed(folder);
        const auto start = steady_clock::now();
        RelayCoverage coverage = coveredStations(history, "DIGI0", HistoryFilter::RadioOnly);
        const std::vector<std::string> names = coverageLookupNames(coverage);
        const auto worker = steady_clock::now();
        LookedUpPositions answers = LookedUpPositions::lookUp(names, changed);
        const auto back = steady_clock::now();
        NotingPositions noting(answers);
        locateCoverage(coverage, history, &noting);
        plotRelayCoverage(coverage, map);
        rememberPositions(history, noting.take(), 1'766'001'000);
        const auto end = steady_clock::now();
        state.counters["first_worker_ms"] = duration<double, std::milli>(back - worker).count();
        state.counters["first_window_ms"]
            = duration<double, std::milli>((worker - start) + (end - back)).count();
    }
    std::size_t stations = 0;
    for (auto _ : state) {
        map.calls = 0;
        stations = plot().first;
    }
    if (stations != static_cast<std::size_t>(carried)
        || map.calls != 2 + 2 * static_cast<std::size_t>(carried))
        state.SkipWithError("not every station carried was drawn");
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}
BENCHMARK(BM_RelayCoverage)->Arg(3000)->Unit(benchmark::kMillisecond);

// BM_IntakeParts/1 with history counted on a thread of its own, as the windows count it: the
// window's thread only hands over what the table took. The time ends when everything is counted
// and written (flushAndWait).
void BM_IntakePartsCountedApart(benchmark::State& state)
{
    Beacons& input = beacons();
    if (!input.ok) {
        state.SkipWithError("cannot generate the capture (python3, scripts/make-capture.py)");
        return;
    }
    SilentReports reports;
    std::string cleaned;
    double seconds = 0;
    for (auto _ : state) {
        auto table = std::make_unique<StationTable>();
        BackgroundHistory history;
        history.attachStore(background(openHistoryStore(freshDatabase("apart.db")).store), {});
        if (!history.saving()) {
            state.SkipWithError("cannot open rwatch.db");
            return;
        }
        const double time = feedAll(history, input, [&](std::size_t i, UtcSeconds now) {
            takeBeaconWithHistory(
                *table, history, 0, input.callsigns[i], input.headers[i], reports, cleaned, now);
        });
        state.SetIterationTime(time);
        seconds += time;
        const std::size_t counted
            = history.read([](const RelayHistory& h) { return h.stationCount(); });
        if (counted != static_cast<std::size_t>(table->usedCount()))
            state.SkipWithError("history and table disagree");
    }
    state.counters["beacons/s"]
        = static_cast<double>(kLines) * static_cast<double>(state.iterations()) / seconds;
}
BENCHMARK(BM_IntakePartsCountedApart)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
