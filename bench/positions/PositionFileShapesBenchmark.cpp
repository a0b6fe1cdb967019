// The first lookup after a change (a station near the end of the file) against one read of the
// same file, for a 100 MB STNPOS.OUT of every shape a host or a damaged file may give: plain
// records, quoted records, quotes inside items, empty items between records, commas only, line
// ends only, one line without an end.
// Also the second lookup, which builds the index, and what the lookup holds in memory for each:
// the peak resident set it adds over both.
#include "bench/positions/WholeFileRead.h"
#include "positions/PositionDatabase.h"
#include "positions/PositionFileSystem.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

using namespace relaywatch;

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kFileBytes = 100'000'000;
constexpr double kFirstLookupTargetRatio = 2.0;
constexpr double kExtraMemoryTargetMb = 40.0;

struct Shape {
    const char* name;
    // The next piece of the file.
    std::string (*piece)(std::mt19937& random, int number);
};

std::string callsign(int number)
{
    std::string text = "G";
    text += static_cast<char>('A' + number % 26);
    text += static_cast<char>('0' + number / 26 % 10);
    for (int i = 0, rest = number / 260; i < 3; ++i, rest /= 26)
        text += static_cast<char>('A' + rest % 26);
    return text + "-" + std::to_string(number % 16);
}

std::string record(std::mt19937& random, int number, const char* comment)
{
    char text[160];
    std::snprintf(text, sizeof text,
        "1|%s|20241223|%06d|%02u%02u.%02uN|%03u%02u.%02uW|/>|%s %d|%d|0", callsign(number).c_str(),
        number % 86400, unsigned(random() % 90), unsigned(random() % 60), unsigned(random() % 100),
        unsigned(random() % 180), unsigned(random() % 60), unsigned(random() % 100), comment,
        number, number % 7);
    return text;
}

const Shape kShapes[] = {
    { "records", [](std::mt19937& r, int n) { return record(r, n, "Station") + "\r\n"; } },
    { "quoted",
        [](std::mt19937& r, int n) { return "\"" + record(r, n, "Station, mobile") + "\"\r\n"; } },
    { "lone_quotes",
        [](std::mt19937& r, int n) { return record(r, n, "Station \"5\" via") + "\r\n"; } },
    { "empty_items",
        [](std::mt19937& r, int n) { return record(r, n, "Station") + ",,,,\r\n\r\n"; } },
    { "commas_only", [](std::mt19937&, int) { return std::string(4096, ','); } },
    { "lf_only", [](std::mt19937&, int) { return std::string(4096, '\n'); } },
    { "one_huge_line", [](std::mt19937& r, int n) { return record(r, n, "Station") + " "; } },
};

// The folder with a STNPOS.OUT of one shape; only one exists at a time.
class ShapeFolder {
public:
    static ShapeFolder& of(int shape)
    {
        static ShapeFolder folder;
        folder.make(shape);
        return folder;
    }

    ~ShapeFolder()
    {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    const fs::path& folder() const { return m_folder; }
    // A station near the end of the file, where it has records; nowhere otherwise.
    const std::string& lateName() const { return m_lateName; }
    fs::path file() const { return m_folder / "STNPOS.OUT"; }

    // What the host's rewrite of the file looks like to the lookup.
    void change()
    {
        ++m_stamp;
        fs::last_write_time(
            file(), fs::file_time_type::clock::now() + std::chrono::seconds(m_stamp));
    }

private:
    ShapeFolder()
        : m_folder(
            fs::temp_directory_path() / ("relaywatch-shapes-bench-" + std::to_string(::getpid())))
    {
        fs::create_directories(m_folder);
    }

    void make(int shape)
    {
        if (shape == m_shape)
            return;
        std::mt19937 random(20241224);
        std::ofstream out(file(), std::ios::binary | std::ios::trunc);
        std::uint64_t written = 0;
        int number = 0;
        for (; written < kFileBytes; ++number) {
            const std::string piece = kShapes[shape].piece(random, number);
            out << piece;
            written += piece.size();
        }
        out.close();
        m_shape = shape;
        m_lateName = callsign(number - 10);
    }

    fs::path m_folder;
    int m_shape = -1;
    long long m_stamp = 0;
    std::string m_lateName;
};

double milliseconds(std::chrono::steady_clock::duration time)
{
    return std::chrono::duration<double, std::milli>(time).count();
}

// The process's resident set, and its peak since the last reset, in megabytes (Linux).
double statusMb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(std::string(field).size())) / 1024.0;
    return -1;
}

bool resetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear.flush());
}

double readMs[std::size(kShapes)] = {};

void BM_ReadWhole(benchmark::State& state)
{
    const int shape = static_cast<int>(state.range(0));
    ShapeFolder& files = ShapeFolder::of(shape);
    LocalPositionFileSystem local;
    std::chrono::steady_clock::duration total {};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!readWholeFile(local, files.file()))
            state.SkipWithError("cannot read the file");
        total += std::chrono::steady_clock::now() - start;
    }
    readMs[shape] = milliseconds(total) / static_cast<double>(state.iterations());
    state.counters["read_ms"] = readMs[shape];
    state.SetLabel(std::string(kShapes[shape].name) + ": the file into memory, the yardstick");
}

void BM_FirstLookup(benchmark::State& state)
{
    const int shape = static_cast<int>(state.range(0));
    ShapeFolder& files = ShapeFolder::of(shape);
    const bool peakKnown = resetPeak();
    const double before = statusMb("VmRSS:");
    double peak = 0;
    double secondMs = 0;
    std::chrono::steady_clock::duration total {};
    {
        PositionDatabase database(files.folder());
        for (auto _ : state) {
            files.change();
            const auto start = std::chrono::steady_clock::now();
            std::string lat, lon;
            double decimalLat = 0, decimalLon = 0;
            database.searchDatabase(lat, lon, files.lateName(), decimalLat, decimalLon);
            const auto time = std::chrono::steady_clock::now() - start;
            total += time;
            state.SetIterationTime(std::chrono::duration<double>(time).count());
        }
        // The second lookup builds the index: what the lookup keeps from then on. A name in no
        // record, so that every record is looked at.
        const auto start = std::chrono::steady_clock::now();
        std::string lat, lon;
        double decimalLat = 0, decimalLon = 0;
        database.searchDatabase(lat, lon, "NOWHERE2", decimalLat, decimalLon);
        secondMs = milliseconds(std::chrono::steady_clock::now() - start);
        peak = statusMb("VmHWM:");
    }
    const double lookupMs = milliseconds(total) / static_cast<double>(state.iterations());
    const double ratio = readMs[shape] > 0 ? lookupMs / readMs[shape] : 0;
    const std::string name = kShapes[shape].name;
    state.counters["lookup_ms"] = lookupMs;
    state.counters["index_build_ms"] = secondMs;
    state.counters["first_lookup_x_read_" + name] = ratio;
    if (peakKnown && before > 0)
        state.counters["extra_rss_mb_" + name] = peak - before;
    state.SetLabel(name
        + (ratio == 0                              ? ": not measured"
                : ratio <= kFirstLookupTargetRatio ? ": target met"
                                                   : ": TARGET MISSED"));
    std::printf("%-14s first lookup %7.2f ms, read %7.2f ms, ratio %5.2f (target <= %.1f), "
                "second lookup (index) %7.2f ms, memory added %s MB (target < %.0f)\n",
        name.c_str(), lookupMs, readMs[shape], ratio, kFirstLookupTargetRatio, secondMs,
        peakKnown && before > 0 ? std::to_string(peak - before).c_str() : "not measured",
        kExtraMemoryTargetMb);
}

void shapes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Unit(benchmark::kMillisecond)->Iterations(10);
}

} // namespace

int main(int argc, char** argv)
{
    // Read and first lookup of one shape after the other: each file is made once.
    for (int shape = 0; shape < static_cast<int>(std::size(kShapes)); ++shape) {
        const std::string name = kShapes[shape].name;
        shapes(benchmark::RegisterBenchmark(("BM_ReadWhole/" + name).c_str(), BM_ReadWhole)
                   ->Arg(shape));
        shapes(benchmark::RegisterBenchmark(("BM_FirstLookup/" + name).c_str(), BM_FirstLookup)
                   ->Arg(shape)
                   ->UseManualTime());
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
