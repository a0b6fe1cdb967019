// The station list with a full table: rebuilding the list, loading and saving the list file.
#include "app/Form1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>

using namespace relaywatch;

namespace {

// Stands in for the host's map with empty bodies, so the figures hold the window's own work and no
// drawing cost.
class QuietMap : public HostMap {
public:
    void DrawText(const std::string&, float, float, HostColour, const std::string&, std::int16_t,
        bool, bool, bool, bool) override
    {
    }
    void DrawLine(float, float, float, float, HostColour, std::int32_t) override { }
    void ClearDrawing(std::int32_t) override { }
    void connectEvents(HostMapEvents*) override { }
};

// Owns its map by value, so the reference from Map() stays good as long as the host itself lives.
class QuietHost : public HostApplication {
public:
    void ShowMap() override { }
    HostMap& Map() override { return m_map; }
    void BeaconNotify(bool) override { }
    void connectEvents(HostApplicationEvents*) override { }

private:
    QuietMap m_map;
};

// Answers a search by clearing both strings and leaves the two doubles as the caller set them.
class NoPositions : public PositionSearch {
public:
    void searchDatabase(
        std::string& lat, std::string& lon, const std::string&, double&, double&) override
    {
        lat.clear();
        lon.clear();
    }
};

// A window over a full table of call signs in mixed case, with two to six relays each.
struct FullWindow {
    // The order of these members matters: they are destroyed from the last to the first, so the
    // form goes while the positions it was given a pointer to, and its folder, still exist.
    QTemporaryDir folder;
    NoPositions positions;
    std::unique_ptr<Form1> form;

    FullWindow()
    {
        Form1Setup setup;
        setup.createHost = [] { return std::make_unique<QuietHost>(); };
        setup.positions = &positions;
        setup.registerAddon
            = [](const std::string&, std::string*) { return RegistrationOutcome::NoHostFolder; };
        setup.folder = folder.path();
        form = std::move(Form1::create(std::move(setup)).form);
        form->show();
    }

    void fill()
    {
        // The fixed seed gives the same table on every run of a build, so timings can be compared.
        std::mt19937 random(7);
        const char* relays[]
            = { "RLY1,", "DIGI2-3,", "GATE9:,", "WX4ABC-10,", "IGATE5-2:,", "HILL," };
        for (std::int16_t i = 0; i < StationTable::kSlotCount; ++i) {
            // The suffix is the slot number modulo 16, so it stays within 0 to 15: slot 17 ends in
            // "ab-1".
            std::string callsign = (random() % 2 ? "g" : "G") + std::to_string(random() % 100000)
                + "ab-" + std::to_string(i % 16);
            std::string relayList;
            // The remainder is 0 to 4, so n starts at 2 to 6. Each relay is drawn on its own, so
            // one name can occur twice in a list.
            for (unsigned n = 2 + random() % 5; n > 0; --n)
                relayList += relays[random() % 6];
            form->stations().fillSlot(i, callsign, relayList);
        }
    }
};

// Reports the target beside the measured time but compares nothing: a run over the target still
// ends normally. The label drops any fraction of a millisecond.
void targets(benchmark::State& state, double targetMs)
{
    state.counters["target_ms"] = targetMs;
    state.SetLabel("at most " + std::to_string(static_cast<int>(targetMs)) + " ms");
}

void BM_RefreshList(benchmark::State& state)
{
    FullWindow window;
    window.fill();
    window.form->refreshList();
    auto* list = window.form->findChild<QListView*>(QStringLiteral("List1"));
    // Needs the refresh above, which puts the rows in the model. With a row selected, the timed
    // refreshes run with a selection in place.
    list->setCurrentIndex(list->model()->index(1500, 0));
    for (auto _ : state) {
        window.form->refreshList();
        benchmark::DoNotOptimize(window.form->selectedRow());
    }
    targets(state, 5);
}
BENCHMARK(BM_RefreshList)->Unit(benchmark::kMillisecond);

// The refresh and the repaint that shows its result.
void BM_RefreshListAndPaint(benchmark::State& state)
{
    // The constructor has already shown the form, which repaint() needs to paint at once.
    // processEvents() then handles what the refresh and the paint left in the queue, so that work
    // counts too.
    FullWindow window;
    window.fill();
    window.form->refreshList();
    for (auto _ : state) {
        window.form->refreshList();
        window.form->repaint();
        QCoreApplication::processEvents();
    }
    state.SetLabel("for information");
}
BENCHMARK(BM_RefreshListAndPaint)->Unit(benchmark::kMillisecond);

void BM_LoadList(benchmark::State& state)
{
    // The file is written once from the full table, and each pass reads that same file back.
    FullWindow window;
    window.fill();
    window.form->refreshList();
    if (!window.form->saveList())
        state.SkipWithError("cannot write the list file");
    for (auto _ : state) {
        // Emptying the table is kept off the clock, so a pass measures loading into an empty
        // table.
        state.PauseTiming();
        window.form->stations().deleteAll();
        state.ResumeTiming();
        window.form->loadList();
    }
    // Looks at the table after the last pass. A load that stopped early would look fast, so it is
    // reported as an error instead of a time.
    if (window.form->stations().usedCount() != StationTable::kSlotCount)
        state.SkipWithError("the list file did not load whole");
    targets(state, 30);
}
BENCHMARK(BM_LoadList)->Unit(benchmark::kMillisecond);

void BM_SaveList(benchmark::State& state)
{
    // The table stays the same between passes, so each one saves the same stations.
    FullWindow window;
    window.fill();
    window.form->refreshList();
    for (auto _ : state)
        if (!window.form->saveList())
            state.SkipWithError("cannot write the list file");
    targets(state, 20);
}
BENCHMARK(BM_SaveList)->Unit(benchmark::kMillisecond);

// The minute's tick with a full table that has not changed: the refresh and the look at
// whether a save is due.
void BM_TickWithoutChange(benchmark::State& state)
{
    FullWindow window;
    window.fill();
    window.form->refreshList();
    // Saving here first leaves the file in step with the table, so the passes below measure the
    // case where nothing has changed since the last save.
    if (!window.form->saveList())
        state.SkipWithError("cannot write the list file");
    for (auto _ : state) {
        window.form->refreshList();
        if (!window.form->saveListIfChanged())
            state.SkipWithError("cannot write the list file");
    }
    state.SetLabel("for information");
}
BENCHMARK(BM_TickWithoutChange)->Unit(benchmark::kMillisecond);

} // namespace
