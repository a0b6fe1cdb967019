// The whole program on a busy feed, measured from outside: rwatch replays a generated capture
// of 1,000,000 lines offscreen (start-up, replay, save, exit), beside `wc -l` reading the same
// file in the same iteration. And the same capture through the parts alone, in one process
// without the event loop or the window: line splitting, parsing, intake and the table.
#include "aprs/Tnc2Line.h"
#include "feeds/LineSplitter.h"
#include "stations/BeaconIntake.h"
#include "stations/StationReports.h"
#include "stations/StationTable.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono;

namespace {

namespace fs = std::filesystem;

constexpr long kLines = 1'000'000;

// Starts out as a failure, so the early returns in run() need set nothing.
struct Outcome {
    bool ok = false;
    double seconds = 0;
    double maxResidentMB = 0;
};

// Runs argv with standard output (and, when quiet, standard error) to /dev/null and waits.
Outcome run(const std::vector<std::string>& argv, bool quiet)
{
    // execv() wants an array of non-const pointers ended by a null. They point into argv's
    // strings, which outlive the call, and the array is built before the fork so that the child
    // has nothing to allocate.
    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    // The clock runs from before the fork until the child has been waited for, so process start
    // and exit are included.
    const auto start = steady_clock::now();
    const pid_t child = ::fork();
    if (child < 0)
        return {};
    // The child makes plain system calls until execv() replaces it. If that fails, _exit(127) ends
    // it without running the parent's exit handlers or flushing its copied buffers, and the parent
    // sees a failed run.
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        if (quiet)
            ::dup2(null, STDERR_FILENO);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    // wait4() fills this in for the child it waited for, so the peak memory of one run does not
    // mix with that of another, as a total over the children would.
    struct rusage usage { };
    // A signal can interrupt the wait while the child still runs, so EINTR means waiting again.
    while (::wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR)
            return {};
    }
    Outcome outcome;
    outcome.seconds = duration<double>(steady_clock::now() - start).count();
    // A child killed by a signal has no exit code and counts as failed.
    outcome.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // Linux gives the peak in KiB: 204,800 becomes 200.
    outcome.maxResidentMB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return outcome;
}

// A last line without a newline counts too, unlike in `wc -l`: "a\nb" gives 2. A file that cannot
// be opened gives 0.
long countLines(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    long lines = 0;
    std::string line;
    while (std::getline(in, line))
        ++lines;
    return lines;
}

struct Capture {
    fs::path folder;
    fs::path file;
    bool ok = false;

    Capture()
    {
        // The process id keeps two benchmarks running at the same time out of each other's folder.
        folder
            = fs::temp_directory_path() / ("relaywatch-replay-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        file = folder / "capture.tnc2";
        // The script's exit code is not enough: the file must also hold exactly kLines lines,
        // since the rates are worked out from that number. The script's error output is left
        // visible.
        ok = run({ "/usr/bin/python3", RELAYWATCH_MAKE_CAPTURE, "--out", file.string(), "--lines",
                     std::to_string(kLines) },
                 false)
                 .ok
            && countLines(file) == kLines;
    }
    ~Capture()
    {
        // The overload with an error code does not throw on a failed removal, which would end the
        // program inside a destructor.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

// Generated when a benchmark first asks for it, then shared. The folder is removed at program
// exit.
Capture& capture()
{
    static Capture instance;
    return instance;
}

void BM_ReplayCapture(benchmark::State& state)
{
    Capture& input = capture();
    if (!input.ok) {
        state.SkipWithError("cannot generate the capture (python3, scripts/make-capture.py)");
        return;
    }
    const fs::path data = input.folder / "data";
    double replaySeconds = 0, wcSeconds = 0, maxResidentMB = 0;
    for (auto _ : state) {
        // Each pass starts with an empty folder, so rwatch cannot find a list or positions saved
        // by the pass before.
        std::error_code ignored;
        fs::remove_all(data, ignored);
        fs::create_directories(data);
        // Both programs read the same file one after the other, wc first, so rwatch starts on a
        // file that has just been read.
        const Outcome wc = run({ "/usr/bin/wc", "-l", input.file.string() }, true);
        const Outcome replay = run({ RELAYWATCH_RWATCH, "--folder", data.string(), "--capture",
                                       input.file.string(), "--exit-at-end" },
            true);
        if (!wc.ok || !replay.ok) {
            state.SkipWithError("wc or rwatch failed");
            return;
        }
        state.SetIterationTime(replay.seconds);
        replaySeconds += replay.seconds;
        wcSeconds += wc.seconds;
        maxResidentMB = std::max(maxResidentMB, replay.maxResidentMB);
    }
    // Checks the file of the last pass, as the folder is emptied before each one.
    if (countLines(data / "rwatch.lst") != 3001)
        state.SkipWithError("the saved table is not full");
    const auto n = static_cast<double>(state.iterations());
    state.counters["packets/s"] = static_cast<double>(kLines) * n / replaySeconds;
    state.counters["wc_ms"] = wcSeconds / n * 1e3;
    // How many times longer the replay took than wc: 1.2 s beside 0.1 s gives 12.
    state.counters["x_wc"] = replaySeconds / wcSeconds;
    state.counters["peak_rss_MB"] = maxResidentMB;
}
BENCHMARK(BM_ReplayCapture)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A STNPOS.OUT of 100,000 positions, as rwatch wrote it after hearing 100,000 stations.
struct PositionBook {
    fs::path file;
    bool ok = false;

    // Works inside the capture's folder, so its files go when that folder is removed. The steps
    // run in order and stop at the first failure: generate the lines, let rwatch replay them into
    // STNPOS.OUT, count the result. That file must hold one line more than there are positions.
    PositionBook()
    {
        const fs::path folder = capture().folder / "book";
        fs::create_directories(folder);
        const fs::path lines = folder / "book.tnc2";
        file = folder / "STNPOS.OUT";
        ok = capture().ok
            && run({ "/usr/bin/python3", RELAYWATCH_MAKE_CAPTURE, "--out", lines.string(),
                       "--position-book", std::to_string(kBookPositions) },
                false)
                   .ok
            && run({ RELAYWATCH_RWATCH, "--folder", folder.string(), "--capture", lines.string(),
                       "--exit-at-end" },
                true)
                   .ok
            && countLines(file) == kBookPositions + 1;
    }
    static constexpr long kBookPositions = 100'000;
};

// The same replay with a full book of positions heard read back at start: the memory a
// long-running program holds at the end.
void BM_ReplayWithFullPositionBook(benchmark::State& state)
{
    Capture& input = capture();
    // Made on the first call, before the loop, so the time it takes is not measured.
    static PositionBook book;
    if (!book.ok) {
        state.SkipWithError("cannot make the book of 100,000 positions");
        return;
    }
    // A folder of its own, apart from the one the plain replay uses.
    const fs::path data = input.folder / "data-book";
    double replaySeconds = 0, maxResidentMB = 0;
    for (auto _ : state) {
        std::error_code ignored;
        fs::remove_all(data, ignored);
        fs::create_directories(data);
        // Works on a copy because rwatch writes to this file as well; the book itself stays as it
        // was made for the next pass.
        fs::copy_file(book.file, data / "STNPOS.OUT");
        const Outcome replay = run({ RELAYWATCH_RWATCH, "--folder", data.string(), "--capture",
                                       input.file.string(), "--exit-at-end" },
            true);
        if (!replay.ok) {
            state.SkipWithError("rwatch failed");
            return;
        }
        state.SetIterationTime(replay.seconds);
        replaySeconds += replay.seconds;
        maxResidentMB = std::max(maxResidentMB, replay.maxResidentMB);
    }
    // The book must come out with as many lines as it went in with. A replay that dropped
    // positions would show a lower memory peak than a full book needs.
    if (countLines(data / "rwatch.lst") != 3001
        || countLines(data / "STNPOS.OUT") != PositionBook::kBookPositions + 1)
        state.SkipWithError("the saved table is not full, or the book lost positions");
    state.counters["packets/s"]
        = static_cast<double>(kLines) * static_cast<double>(state.iterations()) / replaySeconds;
    state.counters["peak_rss_MB"] = maxResidentMB;
}
BENCHMARK(BM_ReplayWithFullPositionBook)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Discards the log and status texts, so reporting costs next to nothing in the timing.
class SilentReports : public relaywatch::StationReports {
public:
    void logHeader(const std::string&, const std::string&, const std::string&) override { }
    void setStatus(const std::string&) override { }
};

void BM_CaptureThroughTheParts(benchmark::State& state)
{
    using namespace relaywatch;
    Capture& input = capture();
    if (!input.ok) {
        state.SkipWithError("cannot generate the capture (python3, scripts/make-capture.py)");
        return;
    }
    // The whole file is read into memory before the loop, so disk reading is not part of the
    // figure.
    std::ifstream in(input.file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    constexpr std::size_t kChunk = 64 * 1024;
    SilentReports reports;
    std::string cleaned;
    long packets = 0;
    double seconds = 0;
    for (auto _ : state) {
        // Each pass fills a new table. It is created before the clock starts and freed after it
        // stops.
        auto table = std::make_unique<StationTable>();
        LineSplitter splitter;
        // Reset on each pass, so the check after the loop compares the count of one pass with
        // kLines.
        packets = 0;
        const auto start = steady_clock::now();
        auto take = [&](std::string_view line) {
            const Tnc2Line packet = parseTnc2Line(line);
            // Lines of another kind are left out of the count, so a single one makes the final
            // check fail.
            if (packet.kind != Tnc2LineKind::Packet)
                return;
            ++packets;
            takeBeacon(*table, 0, packet.callsign, packet.header, reports, cleaned);
        };
        // The pieces are cut every 65,536 bytes whatever the text holds, so a line may be spread
        // over two calls. The last piece is shorter, as substr() stops at the end.
        for (std::size_t at = 0; at < bytes.size(); at += kChunk)
            splitter.feed(std::string_view(bytes).substr(at, kChunk), take);
        // Must follow the last piece: it tells the splitter that no more bytes will come.
        splitter.finish(take);
        const double time = duration<double>(steady_clock::now() - start).count();
        state.SetIterationTime(time);
        seconds += time;
        if (table->usedCount() != StationTable::kSlotCount)
            state.SkipWithError("the table did not fill");
    }
    if (packets != kLines)
        state.SkipWithError("not every line was a packet");
    state.counters["packets/s"]
        = static_cast<double>(kLines) * static_cast<double>(state.iterations()) / seconds;
}
BENCHMARK(BM_CaptureThroughTheParts)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

// Sets the Qt platform first, so the rwatch processes started later inherit it and need no
// display. An unknown option ends the program before the costly capture is generated.
int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
