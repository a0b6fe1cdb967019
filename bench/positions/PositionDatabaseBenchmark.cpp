// The plot's lookups against position files of a busy host: a STNPOS.OUT of 100,000 records
// and a STNPOS.ALI of 10,000, generated into a temporary folder.
#include "bench/positions/WholeFileRead.h"
#include "positions/PositionDatabase.h"
#include "positions/PositionFileSystem.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

using namespace relaywatch;

namespace {

namespace fs = std::filesystem;

// Both counts feed the Fixture's loops and the index arithmetic that picks the looked-up names.
// They must stay below 26 * 10 * 26^3 = 4,569,760, the number of distinct bodies callsign() can
// spell after its lead letter.
constexpr int kOutRecords = 100000;
constexpr int kAliRecords = 10000;
// The targets only choose the wording of labels and of the summary. A missed one neither marks a
// benchmark as failed nor changes the exit code.
constexpr double kPlotTargetMs = 5.0;
constexpr double kFirstLookupTargetRatio = 2.0;

// A call sign for every number, all different: letters, a digit, letters, often an SSID.
std::string callsign(int number, char lead)
{
    std::string text(1, lead);
    text += static_cast<char>('A' + number % 26);
    number /= 26;
    text += static_cast<char>('0' + number % 10);
    number /= 10;
    for (int i = 0; i < 3; ++i) {
        text += static_cast<char>('A' + number % 26);
        number /= 26;
    }
    if (number % 4 != 0)
        text += "-" + std::to_string(number % 16);
    return text;
}

// Two digits of degrees (0 to 89), two of minutes (0 to 59), a point, hundredths and the
// hemisphere: eight characters, so the buffer has room to spare. The shared generator is advanced
// by every call, so adding or dropping one changes all later records.
std::string latitude(std::mt19937& random)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02u%02u.%02u%c", unsigned(random() % 90),
        unsigned(random() % 60), unsigned(random() % 100), random() % 2 ? 'N' : 'S');
    return text;
}

// Like latitude(), but with three digits of degrees (0 to 179), which makes nine characters.
std::string longitude(std::mt19937& random)
{
    char text[16];
    std::snprintf(text, sizeof text, "%03u%02u.%02u%c", unsigned(random() % 180),
        unsigned(random() % 60), unsigned(random() % 100), random() % 2 ? 'E' : 'W');
    return text;
}

// Owns the generated files for the life of the process. Its plot list is built so that 1 + 12 + 8
// = 21 of the 31 names have a record, the number the plot benchmarks check for.
struct Fixture {
    fs::path folder;
    std::vector<std::string> plot; // the station and its 30 relays
    std::string absentName;
    long long stamp = 0;

    Fixture()
    {
        // The process id keeps two runs at the same time out of each other's folder.
        folder = fs::temp_directory_path()
            / ("relaywatch-positions-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        // A fixed seed gives the same sequence of draws in every run, so figures from different
        // runs are taken on like data.
        std::mt19937 random(20241223);

        std::ofstream out(folder / "STNPOS.OUT", std::ios::binary);
        // Starting the time field at 100000 keeps it six digits wide without padding: i % 86400
        // adds at most 86399, giving 186399.
        for (int i = 0; i < kOutRecords; ++i)
            out << "1|" << callsign(i, 'G') << "|20241223|" << 100000 + i % 86400 << '|'
                << latitude(random) << '|' << longitude(random) << "|/>|Station " << i
                << " via WIDE2-2|" << i % 7 << "|0\r\n";
        std::ofstream ali(folder / "STNPOS.ALI", std::ios::binary);
        for (int i = 0; i < kAliRecords; ++i)
            ali << '-' << callsign(i, 'O') << "|OBJ|20241223|" << latitude(random) << '|'
                << longitude(random) << "|/r|Object " << i << "|0|0|0\r\n";

        // The station late in STNPOS.OUT; relays spread over it, in STNPOS.ALI only, or nowhere.
        plot.push_back(callsign(kOutRecords - 17, 'G'));
        // The step of 7919 spreads the relays through the file: records 101, 8020, 15939 and so on
        // up to 87210, all different and below the record count.
        for (int i = 0; i < 12; ++i)
            plot.push_back(callsign((i * 7919 + 101) % kOutRecords, 'G'));
        // The same idea with a step of 1237, from record 55 to 8714 of STNPOS.ALI. The O names do
        // not occur among the G names of STNPOS.OUT.
        for (int i = 0; i < 8; ++i)
            plot.push_back(callsign((i * 1237 + 55) % kAliRecords, 'O'));
        // No generated name begins with N, so these ten are misses and must not add to the found
        // count.
        for (int i = 0; i < 10; ++i)
            plot.push_back("NOPOS" + std::to_string(i));
        absentName = "NOWHERE";
    }

    ~Fixture()
    {
        std::error_code ignored;
        // The error_code overload reports a failed removal instead of throwing, since an exception
        // leaving a destructor would end the program.
        fs::remove_all(folder, ignored);
    }

    // What the host's rewrite of both files looks like to the lookup.
    void change()
    {
        // The growing offset puts each new time at least a second past the last one, so two calls
        // in quick succession still differ on a file system with coarse timestamps. The contents
        // stay the same; only the times move.
        ++stamp;
        const auto when = fs::file_time_type::clock::now() + std::chrono::seconds(stamp);
        fs::last_write_time(folder / "STNPOS.OUT", when);
        fs::last_write_time(folder / "STNPOS.ALI", when);
    }
};

Fixture& fixture()
{
    // Built on the first call and shared by all benchmarks, so the files are generated once, even
    // though the library may call a benchmark function several times to settle its iteration
    // count. Each benchmark calls this before starting its clock.
    static Fixture instance;
    return instance;
}

// Looks up every name in turn and returns how many came back with both texts filled. The strings
// are new for each name, so a hit cannot be counted again for a following miss.
int plot(PositionDatabase& database, const std::vector<std::string>& names)
{
    int found = 0;
    for (const std::string& name : names) {
        std::string lat, lon;
        double decimalLat = 0, decimalLon = 0;
        database.searchDatabase(lat, lon, name, decimalLat, decimalLon);
        found += !lat.empty() && !lon.empty();
        benchmark::DoNotOptimize(decimalLat);
        benchmark::DoNotOptimize(decimalLon);
    }
    return found;
}

double milliseconds(std::chrono::steady_clock::duration time)
{
    return std::chrono::duration<double, std::milli>(time).count();
}

// Mean milliseconds per iteration of each benchmark, for the summary.
struct Figures {
    double plotCached = 0;
    double plotRescan = 0;
    double readBoth = 0;
    double firstLookup = 0;
    double firstPlot = 0;
    double oneRescan = 0;
} figures;

void BM_PlotUnchanged(benchmark::State& state)
{
    Fixture& files = fixture();
    PositionDatabase database(files.folder);
    const int expected = plot(database, files.plot); // reads the files once
    int found = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        found = plot(database, files.plot);
    figures.plotCached = milliseconds(std::chrono::steady_clock::now() - start)
        / static_cast<double>(state.iterations());
    // Comparing with the warm-up's count catches a cached answer that differs from the first one;
    // comparing with 21 catches both being wrong alike.
    if (found != expected || found != 21)
        state.SkipWithError("unexpected number of positions found");
    state.counters["plot_ms"] = figures.plotCached;
    state.counters["plot_unchanged_ms"] = figures.plotCached; // the figure of targets.txt
    state.counters["target_ms"] = kPlotTargetMs;
    state.counters["found"] = found;
    state.SetLabel(figures.plotCached <= kPlotTargetMs ? "31 lookups, target met"
                                                       : "31 lookups, TARGET MISSED");
}
BENCHMARK(BM_PlotUnchanged)->Unit(benchmark::kMillisecond);

void BM_PlotRescanning(benchmark::State& state)
{
    Fixture& files = fixture();
    PositionDatabase database(files.folder, PositionDatabase::Lookup::Rescan);
    int found = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        found = plot(database, files.plot);
    figures.plotRescan = milliseconds(std::chrono::steady_clock::now() - start)
        / static_cast<double>(state.iterations());
    if (found != 21)
        state.SkipWithError("unexpected number of positions found");
    state.counters["plot_ms"] = figures.plotRescan;
    state.counters["x_cached"]
        = figures.plotCached > 0 ? figures.plotRescan / figures.plotCached : 0;
    state.SetLabel("31 lookups, each reading the files from their start");
}
// A longer minimum time than the library's default averages this slow pass over more iterations.
BENCHMARK(BM_PlotRescanning)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ReadBothFiles(benchmark::State& state)
{
    Fixture& files = fixture();
    LocalPositionFileSystem local;
    std::size_t bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // Reset in each iteration so that the MB counter shows the size of one pass, not the sum
        // of all.
        bytes = 0;
        for (const char* name : { "STNPOS.OUT", "STNPOS.ALI" }) {
            const std::optional<std::size_t> read = readWholeFile(local, files.folder / name);
            if (!read)
                state.SkipWithError("cannot read the files");
            bytes += read.value_or(0);
        }
    }
    figures.readBoth = milliseconds(std::chrono::steady_clock::now() - start)
        / static_cast<double>(state.iterations());
    state.counters["read_ms"] = figures.readBoth;
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.SetLabel("both files into memory: the yardstick");
}
BENCHMARK(BM_ReadBothFiles)->Unit(benchmark::kMillisecond);

void BM_OneLookupRescanning(benchmark::State& state)
{
    Fixture& files = fixture();
    PositionDatabase database(files.folder, PositionDatabase::Lookup::Rescan);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::string lat, lon;
        double decimalLat = 0, decimalLon = 0;
        database.searchDatabase(lat, lon, files.absentName, decimalLat, decimalLon);
    }
    figures.oneRescan = milliseconds(std::chrono::steady_clock::now() - start)
        / static_cast<double>(state.iterations());
    state.counters["lookup_ms"] = figures.oneRescan;
    state.counters["x_read"] = figures.readBoth > 0 ? figures.oneRescan / figures.readBoth : 0;
    state.SetLabel("a name in neither file, both scanned from their start");
}
BENCHMARK(BM_OneLookupRescanning)->Unit(benchmark::kMillisecond);

void BM_FirstLookupAfterChange(benchmark::State& state)
{
    Fixture& files = fixture();
    PositionDatabase database(files.folder);
    std::chrono::steady_clock::duration total {};
    for (auto _ : state) {
        // Runs before the clock starts, so setting the file times is not part of the figure.
        // Without it only the first iteration would meet changed files.
        files.change();
        const auto start = std::chrono::steady_clock::now();
        // A name in neither file: both are read and searched whole.
        std::string lat, lon;
        double decimalLat = 0, decimalLon = 0;
        database.searchDatabase(lat, lon, files.absentName, decimalLat, decimalLon);
        const auto time = std::chrono::steady_clock::now() - start;
        total += time;
        // UseManualTime makes the library report this time; total keeps the same sum for the
        // summary's mean.
        state.SetIterationTime(std::chrono::duration<double>(time).count());
    }
    figures.firstLookup = milliseconds(total) / static_cast<double>(state.iterations());
    const double ratio = figures.readBoth > 0 ? figures.firstLookup / figures.readBoth : 0;
    state.counters["lookup_ms"] = figures.firstLookup;
    state.counters["x_read"] = ratio;
    state.counters["first_lookup_x_read"] = ratio; // the figure of targets.txt
    state.counters["target_x"] = kFirstLookupTargetRatio;
    // Zero has to be tested first, as it would otherwise pass as within the target. With a read of
    // 10 ms, a lookup of 18 ms gives 1.8 and meets the target of 2.0, while 25 ms gives 2.5 and
    // misses it.
    state.SetLabel(ratio == 0                  ? "vs reading both files, not measured"
            : ratio <= kFirstLookupTargetRatio ? "vs reading both files, target met"
                                               : "vs reading both files, TARGET MISSED");
}
BENCHMARK(BM_FirstLookupAfterChange)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_FirstPlotAfterChange(benchmark::State& state)
{
    Fixture& files = fixture();
    PositionDatabase database(files.folder);
    std::chrono::steady_clock::duration total {};
    for (auto _ : state) {
        files.change();
        const auto start = std::chrono::steady_clock::now();
        // The clock covers all 31 lookups, so the cost of noticing the change is spread over a
        // whole plot instead of falling on one name.
        benchmark::DoNotOptimize(plot(database, files.plot));
        const auto time = std::chrono::steady_clock::now() - start;
        total += time;
        state.SetIterationTime(std::chrono::duration<double>(time).count());
    }
    figures.firstPlot = milliseconds(total) / static_cast<double>(state.iterations());
    state.counters["plot_ms"] = figures.firstPlot;
    state.SetLabel("31 lookups: reading both files, one search, one index build");
}
BENCHMARK(BM_FirstPlotAfterChange)->Unit(benchmark::kMillisecond)->UseManualTime();

// "met", "MISSED", or "not measured" for a figure that did not run (a filter, a listing).
const char* verdict(double figure, bool met)
{
    return figure <= 0 ? "not measured" : met ? "met" : "MISSED";
}

void printSummary()
{
    const double speedUp = figures.plotCached > 0 ? figures.plotRescan / figures.plotCached : 0;
    const double ratio = figures.readBoth > 0 ? figures.firstLookup / figures.readBoth : 0;
    std::printf("\nPosition lookup, %d + %d records:\n", kOutRecords, kAliRecords);
    std::printf("  plot of 31 lookups, files unchanged: %8.3f ms   target <= %.1f ms   %s\n",
        figures.plotCached, kPlotTargetMs,
        verdict(figures.plotCached, figures.plotCached <= kPlotTargetMs));
    std::printf("  the same 31 lookups by rescanning:   %8.3f ms   rescanning / cached = %.0f\n",
        figures.plotRescan, speedUp);
    // The verdict is given the ratio, not the time: if either the lookup or the plain read did not
    // run, the ratio is 0 and the line says "not measured".
    std::printf("  first lookup after a change:         %8.3f ms   reading both files %.3f ms, "
                "ratio %.2f   target <= %.1f   %s\n",
        figures.firstLookup, figures.readBoth, ratio, kFirstLookupTargetRatio,
        verdict(figures.firstLookup > 0 ? ratio : 0, ratio <= kFirstLookupTargetRatio));
    std::printf("  one lookup by rescanning both files:  %8.3f ms   ratio %.2f to reading them\n",
        figures.oneRescan, figures.readBoth > 0 ? figures.oneRescan / figures.readBoth : 0);
    std::printf("  first plot after a change:           %8.3f ms\n", figures.firstPlot);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Initialize has already taken out the flags it knows, so whatever remains is a mistyped
    // argument and ends the program before any file is generated.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Must follow the run, which fills the figures. When benchmarks are only listed, the summary
    // is still printed, with zeros.
    printSummary();
    return 0;
}
