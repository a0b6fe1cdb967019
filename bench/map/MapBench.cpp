// The map window stays responsive: a repaint of a full-screen view over tiles, with a busy
// plot, fits in one frame, and so does a tile's arrival.
#include "map/MapLayers.h"
#include "map/MapView.h"
#include "map/StandinMap.h"
#include "map/TileLoader.h"
#include "tests/support/TileServer.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>

using namespace relaywatch;

namespace {

void targets(benchmark::State& state, double targetMs)
{
    state.counters["target_ms"] = targetMs;
    state.SetLabel("at most " + std::to_string(static_cast<int>(targetMs)) + " ms");
}

// A station with relays digipeaters and IGates around it, half of each (minutes of arc).
void drawBusyPlot(HostMap& map, int relays)
{
    map.ClearDrawing(kClearAddonDrawing);
    const float x = -45;
    const float y = 3100;
    map.DrawText("TEST1", x, y, kHostGreen, "", 0, false, false, false, false);
    for (int i = 0; i < relays; ++i) {
        const float rx = x + 40 * std::cos(i * 0.7f) * (1 + i % 7);
        const float ry = y + 25 * std::sin(i * 0.7f) * (1 + i % 5);
        map.DrawLine(x, y, rx, ry, kHostGreen, kSolidLine);
        const bool igate = i % 2 == 1;
        map.DrawText(igate ? "GATE" + std::to_string(i) + ":" : "DIGI" + std::to_string(i), rx, ry,
            igate ? kHostYellow : kHostRed, "ARIAL", 12, true, false, false, false);
    }
}

struct TiledMap {
    TileServer server;
    QTemporaryDir cache;
    QTemporaryDir settings;
    std::unique_ptr<StandinMap> map;

    explicit TiledMap(int relays)
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
        server.listen();
        MapOptions options;
        options.tiles = server.tileTemplate();
        options.cacheFolder = cache.path();
        map = std::make_unique<StandinMap>(options);
        map->resize(1920, 1080);
        map->showMap();
        drawBusyPlot(*map, relays);
        QCoreApplication::processEvents();
        map->view().repaint();
        // Every tile of the view in memory (bounded wait: 30 s).
        QElapsedTimer clock;
        clock.start();
        while ((map->tiles()->inFlight() > 0 || map->tiles()->waiting() > 0)
            && clock.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            map->view().repaint();
        }
    }
};

void BM_RepaintOverTiles(benchmark::State& state)
{
    TiledMap tiled(static_cast<int>(state.range(0)));
    for (auto _ : state)
        tiled.map->view().repaint();
    if (tiled.map->tiles()->waiting() > 0 || tiled.map->tiles()->failing() > 0)
        state.SkipWithError("tiles did not all come");
    targets(state, 16); // one frame at 60 Hz
}
// No relays, a busy plot of 30, and far more than any station gathers.
BENCHMARK(BM_RepaintOverTiles)->Arg(0)->Arg(30)->Arg(200)->Unit(benchmark::kMillisecond);

// What placing the labels clear of each other adds to a repaint of the busy plot.
void BM_PlaceLabels(benchmark::State& state)
{
    TiledMap tiled(static_cast<int>(state.range(0)));
    MapView& view = tiled.map->view();
    HaloText halo;
    const MapLayers layers(view.projection(), view.font(), true, halo);
    for (auto _ : state)
        benchmark::DoNotOptimize(layers.placeLabels(tiled.map->drawing()));
    targets(state, 3);
}
BENCHMARK(BM_PlaceLabels)->Arg(200)->Unit(benchmark::kMillisecond);

// Dragging: every mouse move moves the view and repaints it, at a zoom between tile zooms so
// every tile is scaled.
void BM_PanStep(benchmark::State& state)
{
    TiledMap tiled(static_cast<int>(state.range(0)));
    MapView& view = tiled.map->view();
    const MapPosition start = view.projection().centre();
    view.setView(start, view.projection().zoom() + 0.3);
    int step = 0;
    for (auto _ : state) {
        const double dx = (step++ % 20) - 10;
        view.setView({ start.x + dx * 0.01, start.y }, view.projection().zoom());
        view.repaint();
    }
    targets(state, 16);
}
BENCHMARK(BM_PanStep)->Arg(30)->Unit(benchmark::kMillisecond);

// What the event loop spends when a tile comes in: decoding it.
void BM_DecodeTile(benchmark::State& state)
{
    const QByteArray png = generatedTilePng(12, 2040, 1360);
    for (auto _ : state) {
        QImage image;
        image.loadFromData(png);
        benchmark::DoNotOptimize(image.constBits());
    }
    targets(state, 2);
}
BENCHMARK(BM_DecodeTile)->Unit(benchmark::kMillisecond);

} // namespace
