// The plot: ShowMap first when the user asks, the legend and status captions, and the queue of
// plots behind lookups that run in the background.
#include "tests/addon/CoreHarness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace relaywatch;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Position files that would take long to read: every plot's lookups go to the background.
class SlowPositions : public FakePositions {
public:
    std::uint64_t bytesToRead() override { return 100 << 20; }
};

struct PlotHarness : CoreHarness {
    SlowPositions slow;

    void startWithRows(bool inBackground)
    {
        listFile() = line("TEST1", "RLY1,GATE9:,") + line("TEST2", "");
        FakePositions& where = inBackground ? slow : positions;
        where.add("TEST1", 1, 2);
        where.add("RLY1", 3, 4);
        AddonSetup withSetup = setup();
        withSetup.positions = &where;
        ASSERT_TRUE(start(std::move(withSetup)));
        view.click(*core, 0);
        takeCalls();
    }
    // The drawing calls of a plot, each reduced to its name.
    std::vector<std::string> callNames()
    {
        std::vector<std::string> names;
        for (const std::string& call : takeCalls())
            names.push_back(call.substr(0, call.find(' ')));
        return names;
    }
};

} // namespace

TEST(AddonPlotTest, DisplayShowsTheMapThenPlotsAndSetsTheCaptions)
{
    PlotHarness h;
    h.startWithRows(false);
    h.core->displayOnHost();
    EXPECT_THAT(
        h.callNames(), ElementsAre("ShowMap", "ClearDrawing", "DrawText", "DrawLine", "DrawText"));
    EXPECT_EQ(h.view.home, "TEST1");
    EXPECT_EQ(h.view.digied, "Used 1 Digi(s)");
    EXPECT_EQ(h.view.igated, "Used 1 IGate(s)");
    EXPECT_EQ(h.view.status, "Position(s) Not found: GATE9 ");

    h.host->raiseMapRedrawn();
    h.host->raiseMapHasChanged();
    const std::vector<std::string> replots = h.callNames();
    EXPECT_EQ(std::count(replots.begin(), replots.end(), "ShowMap"), 0);
    EXPECT_EQ(std::count(replots.begin(), replots.end(), "ClearDrawing"), 2);
}

TEST(AddonPlotTest, WithoutSelectionNothingIsPlotted)
{
    PlotHarness h;
    h.startWithRows(false);
    h.view.selected = -1;
    h.core->selectionCleared();
    h.host->raiseMapRedrawn();
    EXPECT_THAT(h.takeCalls(), IsEmpty());
    h.core->displayOnHost();
    EXPECT_THAT(h.takeCalls(), ElementsAre("ShowMap"));
}

// Plots asked for while lookups run wait their turn and reach the host in the order asked.
TEST(AddonPlotTest, PlotsBehindBackgroundLookupsFollowInOrder)
{
    PlotHarness h;
    h.startWithRows(true);
    h.core->displayOnHost();
    EXPECT_TRUE(h.core->plotPending());
    EXPECT_THAT(h.takeCalls(), ElementsAre("ShowMap"));
    EXPECT_TRUE(h.slow.lookups.empty());

    h.host->raiseMapRedrawn();
    h.core->displayOnHost();
    EXPECT_THAT(h.takeCalls(), IsEmpty());

    h.background.finish();
    // The first plot is drawn from its lookups; the map event's plot then starts its own, and
    // the display behind it waits again.
    EXPECT_THAT(h.callNames(), ElementsAre("ClearDrawing", "DrawText", "DrawLine", "DrawText"));
    EXPECT_TRUE(h.core->plotPending());
    EXPECT_EQ(h.background.started, 2);
    h.background.finish();
    // The map event's plot is drawn; the display behind it shows the map and waits again.
    EXPECT_THAT(
        h.callNames(), ElementsAre("ClearDrawing", "DrawText", "DrawLine", "DrawText", "ShowMap"));
    EXPECT_TRUE(h.core->plotPending());
    h.background.finish();
    EXPECT_THAT(h.callNames(), ElementsAre("ClearDrawing", "DrawText", "DrawLine", "DrawText"));
    EXPECT_FALSE(h.core->plotPending());
    EXPECT_EQ(h.background.started, 3);
    // Every lookup was made in the background, in the order of the plots.
    EXPECT_EQ(h.slow.lookups.size(), 9U);
}

TEST(AddonPlotTest, NoPlotIsDrawnAfterTheUnload)
{
    PlotHarness h;
    h.startWithRows(true);
    h.core->displayOnHost();
    h.host->raiseMapRedrawn();
    h.core->unload(AddonCore::UnloadReason::HostClosing);
    h.takeCalls();
    h.background.finish();
    EXPECT_THAT(h.takeCalls(), IsEmpty());
    EXPECT_FALSE(h.core->plotPending());
}

TEST(AddonPlotTest, DestroyingTheCoreDropsAPendingPlot)
{
    PlotHarness h;
    h.startWithRows(true);
    h.core->displayOnHost();
    h.core.reset();
    EXPECT_FALSE(h.background.pending());
}
