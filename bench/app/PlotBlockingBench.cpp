// How long the window is blocked by a plot right after the host rewrote a 100 MB STNPOS.OUT,
// and how long until the plot is drawn: with the lookups on a worker thread as shipped, and,
// for comparison, with them on the window's thread.
#include "app/Form1.h"
#include "positions/PositionDatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>

using namespace relaywatch;

namespace {

namespace fs = std::filesystem;

// Used for the label alone; a missed target does not fail the run.
constexpr double kBlockedTargetMs = 100;

// Counts the texts drawn, which is how the benchmark knows that a plot reached the map.
class QuietMap : public HostMap {
public:
    void DrawText(const std::string&, float, float, HostColour, const std::string&, std::int16_t,
        bool, bool, bool, bool) override
    {
        ++drawn;
    }
    void DrawLine(float, float, float, float, HostColour, std::int32_t) override { }
    void ClearDrawing(std::int32_t) override { }
    void connectEvents(HostMapEvents*) override { }
    int drawn = 0;
};

class QuietHost : public HostApplication {
public:
    // Hands out the address of its own map, because the host is created inside the form and the
    // benchmark has no other way to reach the counter. The pointer is good while the host lives.
    explicit QuietHost(QuietMap*& map) { map = &m_map; }
    void ShowMap() override { }
    HostMap& Map() override { return m_map; }
    void BeaconNotify(bool) override { }
    void connectEvents(HostApplicationEvents*) override { }

private:
    QuietMap m_map;
};

// A 100 MB STNPOS.OUT of plain records, the plotted station and its relays among them.
struct LargeFiles {
    QTemporaryDir folder;
    // Seconds to add to the file's next modification time, raised by each change().
    long long stamp = 0;

    LargeFiles()
    {
        // Binary mode keeps the "\r\n" of the records as written.
        std::ofstream out(fs::path(folder.path().toStdString()) / "STNPOS.OUT", std::ios::binary);
        char line[160];
        // The size ends the loop, not a record count. The index is also the call sign, so record
        // 17 is G000017 at 1717.17N and 01717.17W.
        for (int i = 0; out.tellp() < 100'000'000; ++i) {
            std::snprintf(line, sizeof line,
                "1|G%06d|20241223|120000|%02d%02d.%02dN|%03d%02d.%02dW|/>|Station %d|0|0\r\n", i,
                i % 90, i % 60, i % 100, i % 180, i % 60, i % 100, i);
            out << line;
        }
        // The plotted station comes last, behind the 100 MB of other records.
        out << "1|TEST1|x|x|5230.00N|00115.00W|x|x|x|x\r\n";
    }

    // Plays the host's rewrite by moving the modification time alone; the contents stay the same.
    // The growing offset (1 s ahead on the first call, 3 s on the third) keeps the times distinct
    // even when calls follow each other closely.
    void change()
    {
        const fs::path file = fs::path(folder.path().toStdString()) / "STNPOS.OUT";
        fs::last_write_time(file, fs::file_time_type::clock::now() + std::chrono::seconds(++stamp));
    }
};

// Built on first use and shared by both variants, so the large file is written once. It is removed
// when the program exits.
LargeFiles& files()
{
    static LargeFiles instance;
    return instance;
}

void BM_PlotAfterChange(benchmark::State& state)
{
    const bool onWindowThread = state.range(0) == 1;
    // Declared before the form, and so destroyed after it: the form holds a pointer to it through
    // the setup.
    PositionDatabase positions(files().folder.path().toStdString());
    QuietMap* map = nullptr;
    Form1Setup setup;
    // Sets the local `map` when the form creates its host, so `map` must not be used before
    // Form1::create() has run.
    setup.createHost = [&map] { return std::make_unique<QuietHost>(map); };
    setup.positions = &positions;
    setup.registerAddon
        = [](const std::string&, std::string*) { return RegistrationOutcome::NoHostFolder; };
    QTemporaryDir listFolder;
    setup.folder = listFolder.path();
    // Raises the size limit for background lookups beyond any real file, which keeps them on the
    // window's thread.
    if (onWindowThread)
        setup.backgroundLookupBytes = std::numeric_limits<std::uint64_t>::max();
    std::unique_ptr<Form1> form = std::move(Form1::create(std::move(setup)).form);
    // Three of the relays are records of the large file. NOWHERE and GATE9 have none, so lookups
    // without a result are measured too.
    form->stations().fillSlot(0, "TEST1", "G000017,G123456,G999999,NOWHERE,GATE9:,");
    form->refreshList();
    auto* list = form->findChild<QListView*>(QStringLiteral("List1"));
    // The plot works on the selected station, and row 0 exists only after the refresh.
    list->setCurrentIndex(list->model()->index(0, 0));

    double blockedMs = 0;
    double worstBlockedMs = 0;
    double doneMs = 0;
    for (auto _ : state) {
        // Done before the timer starts, so setting the file's time is not measured.
        files().change();
        const int drawnBefore = map->drawn;
        QElapsedTimer timer;
        timer.start();
        form->plotSelectedStation();
        // The time until the call returns, in milliseconds. What the window does later, while
        // handling events, counts in `done` and not here.
        const double blocked = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        // Bounded: a plot that never comes ends the wait after 30 s.
        while (form->plotPending() && timer.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const double done = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        // Also catches a wait that ran into its limit, which would otherwise pass as a slow plot.
        if (map->drawn == drawnBefore)
            state.SkipWithError("the plot was not drawn");
        blockedMs += blocked;
        worstBlockedMs = std::max(worstBlockedMs, blocked);
        doneMs += done;
        state.SetIterationTime(done / 1000);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters[onWindowThread ? "window_blocked_ms_on_window_thread" : "window_blocked_ms"]
        = blockedMs / n;
    // Kept beside the mean, which can hide one bad plot: nine at 2 ms and one at 150 ms average
    // 16.8 ms.
    state.counters["worst_blocked_ms"] = worstBlockedMs;
    state.counters["plot_done_ms"] = doneMs / n;
    // Judged by the worst plot, not the mean. The variant on the window's thread gets no verdict.
    state.SetLabel(onWindowThread                ? "lookups on the window's thread, for comparison"
            : worstBlockedMs <= kBlockedTargetMs ? "target <= 100 ms blocked, met"
                                                 : "target <= 100 ms blocked, MISSED");
}
// Argument 0 keeps the form's default limit and 1 forces the window's thread. The time reported is
// that until the plot is drawn; the blocked time is in the counters.
BENCHMARK(BM_PlotAfterChange)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

} // namespace
