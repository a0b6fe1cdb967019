// The list's rebuild, the button rule, Delete and Delete All, the log switch: the window's
// decisions, driven as the window forwards its controls' events.
#include "tests/addon/CoreHarness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace relaywatch;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// A started core with the given stations in its list.
void startWith(CoreHarness& h, const std::vector<std::string>& callsigns)
{
    std::string file;
    for (const std::string& callsign : callsigns)
        file += line(callsign, "");
    h.listFile() = file;
    ASSERT_TRUE(h.start());
}

} // namespace

TEST(AddonControlsTest, RefreshKeepsTheSelectedPositionAndTheButtonRule)
{
    CoreHarness h;
    startWith(h, { "B", "C" });
    h.core->refreshList();
    EXPECT_EQ(h.view.selected, -1);
    EXPECT_FALSE(h.view.buttonsEnabled);

    h.view.click(*h.core, 1);
    EXPECT_TRUE(h.view.buttonsEnabled);
    h.host->raiseBeacon("A", "A>APRS:");
    const int hidden = h.view.hiddenTimes;
    h.core->refreshList();
    // The position is kept, not the station; the list was hidden while it was filled.
    EXPECT_THAT(h.view.rows, ElementsAre(row("A", ""), row("B", ""), row("C", "")));
    EXPECT_EQ(h.view.selected, 1);
    EXPECT_TRUE(h.view.buttonsEnabled);
    EXPECT_EQ(h.view.hiddenTimes, hidden + 1);
    EXPECT_TRUE(h.view.listVisible);

    // A deselected row leaves nothing for the buttons.
    h.view.selected = -1;
    h.core->selectionCleared();
    EXPECT_FALSE(h.view.buttonsEnabled);
}

TEST(AddonControlsTest, DeleteFreesTheFirstSlotWithTheKey)
{
    CoreHarness h;
    startWith(h, { "TEST1", "TEST2", "TEST1" });
    // Either TEST1 row frees the lower slot.
    h.view.click(*h.core, 1);
    h.core->deleteStation();
    EXPECT_EQ(h.core->stations().slot(0).inUse, kSlotFree);
    EXPECT_EQ(h.core->stations().slot(2).inUse, kSlotUsed);
    EXPECT_THAT(h.view.rows, ElementsAre(row("TEST1", ""), row("TEST2", "")));
    EXPECT_EQ(h.view.selected, 1);
    // Past the end, the selection falls back to the new last row.
    h.core->deleteStation();
    EXPECT_THAT(h.view.rows, ElementsAre(row("TEST1", "")));
    EXPECT_EQ(h.view.selected, 0);
    EXPECT_TRUE(h.view.buttonsEnabled);
    EXPECT_THAT(h.view.boxes, IsEmpty());
}

TEST(AddonControlsTest, DeleteWithoutSelectionOrMatchChangesNothing)
{
    CoreHarness h;
    startWith(h, {});
    // Its row's key is "AB": no slot has it.
    h.core->stations().fillSlot(0, "AB\tC", "RLY1,");
    h.core->refreshList();
    const int hidden = h.view.hiddenTimes;
    h.core->deleteStation();
    h.view.click(*h.core, 0);
    h.core->deleteStation();
    EXPECT_EQ(h.core->stations().usedCount(), 1);
    EXPECT_EQ(h.view.hiddenTimes, hidden);
    EXPECT_EQ(h.view.selected, 0);
}

TEST(AddonControlsTest, DeleteAllAsksFirst)
{
    CoreHarness h;
    startWith(h, { "A", "B" });
    h.core->deleteAllStations();
    EXPECT_THAT(h.view.boxes, IsEmpty());

    h.view.click(*h.core, 0);
    h.view.answers = { AddonMessageBox::Answer::No, AddonMessageBox::Answer::Yes };
    h.core->deleteAllStations();
    EXPECT_EQ(h.core->stations().usedCount(), 2);
    h.core->deleteAllStations();
    EXPECT_EQ(h.core->stations().usedCount(), 0);
    EXPECT_THAT(h.view.rows, IsEmpty());
    EXPECT_EQ(h.view.selected, -1);
    EXPECT_FALSE(h.view.buttonsEnabled);

    ASSERT_EQ(h.view.boxes.size(), 2U);
    const AddonMessageBox& box = h.view.boxes[0];
    EXPECT_EQ(box.title, "Delete All");
    EXPECT_EQ(box.text, "Delete All?");
    EXPECT_EQ(box.icon, AddonMessageBox::Icon::Stop);
    EXPECT_EQ(box.buttons, AddonMessageBox::Buttons::YesNo);
    EXPECT_EQ(box.defaultAnswer, AddonMessageBox::Answer::No);
}

TEST(AddonControlsTest, BeaconsReportOnTheStatusLineAndTheLogWhileTicked)
{
    CoreHarness h;
    ASSERT_TRUE(h.start());
    h.host->raiseBeacon("TEST1", "TEST1>APRS,RLY1*,WIDE2-1,qAR,GATE9:");
    EXPECT_EQ(h.view.status, "Added TEST1       TEST1>APRS,RLY1,WIDE2-1,qAR,GATE9:");
    EXPECT_EQ(h.headerLog.content, "");

    h.view.logChecked = true;
    h.host->raiseBeacon("TEST3", "TEST3>APRS,TCPIP*,qAC,GATE5:");
    h.host->raiseBeacon("TEST1", "TEST1>APRS,RLY2*:");
    h.clock.time.second = 6;
    h.host->raiseBeacon("TEST4", "TEST4>APRS:");
    EXPECT_EQ(h.headerLog.content,
        "22.12.2026 12:00:05|Excluded|TEST3|TEST3>APRS,TCPIP*,qAC,GATE5:|\r\n"
        "22.12.2026 12:00:06|Added|TEST4|TEST4>APRS:|\r\n");
    EXPECT_EQ(h.view.status, "Added TEST4       TEST4>APRS:");
}
