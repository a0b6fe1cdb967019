// The station list file over a run: loading, the periodic save, saving aside, the notices.
#include "tests/addon/CoreHarness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace relaywatch;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(AddonListKeepingTest, LoadsAndSavesTheSameFile)
{
    CoreHarness h;
    const std::string file = line("ab1", "RLY1,") + line("AB2", "") + line("TEST1", "RLY1,GATE9:,");
    h.listFile() = file;
    ASSERT_TRUE(h.start());
    EXPECT_EQ(h.view.status, "Loaded 3 Entries");
    EXPECT_THAT(h.view.rows,
        ElementsAre(row("ab1", "RLY1,"), row("AB2", ""), row("TEST1", "RLY1,GATE9:,")));
    h.core->unload(AddonCore::UnloadReason::PersonClosed);
    EXPECT_EQ(h.listFile(), file);
    // The walk leaves the last row selected and the buttons enabled.
    EXPECT_EQ(h.view.selected, 2);
    EXPECT_TRUE(h.view.buttonsEnabled);
    EXPECT_TRUE(h.view.listVisible);
}

TEST(AddonListKeepingTest, AnEmptyFileLoadsNoStationsAndSavesEmpty)
{
    CoreHarness h;
    h.listFile() = "";
    ASSERT_TRUE(h.start());
    EXPECT_EQ(h.view.status, "Loaded 0 Entries");
    h.core->unload(AddonCore::UnloadReason::SessionEnd);
    EXPECT_EQ(h.listFile(), "");
    EXPECT_EQ(h.store.saves.size(), 1U);
}

// The periodic save writes only a changed table, never moves the selection, and tells of a
// failure once while it lasts; the save at exit tells it again.
TEST(AddonListKeepingTest, EachTickSavesAChangedTableOnly)
{
    CoreHarness h;
    h.listFile() = line("TEST1", "");
    ASSERT_TRUE(h.start());
    h.core->Timer1Tick();
    EXPECT_THAT(h.store.saves, IsEmpty());

    h.view.click(*h.core, 0);
    h.host->raiseBeacon("AAA", "AAA>APRS,RLY1*,WIDE1-1:");
    h.takeCalls();
    h.core->Timer1Tick();
    EXPECT_EQ(h.listFile(), line("AAA", "RLY1,") + line("TEST1", ""));
    EXPECT_THAT(h.takeCalls(), ElementsAre("BeaconNotify false", "BeaconNotify true"));
    // The selection stays at its position, which now holds another station.
    EXPECT_EQ(h.view.selected, 0);
    EXPECT_TRUE(h.view.buttonsEnabled);

    h.host->raiseBeacon("BBB", "BBB>APRS:");
    h.store.saveFailure = "Disk quota exceeded";
    h.core->Timer1Tick();
    h.core->Timer1Tick();
    const std::string failure
        = "cannot save the station list /data/rwatch.lst: Disk quota exceeded";
    EXPECT_THAT(h.errors.lines, ElementsAre(failure));
    EXPECT_EQ(h.store.saves.size(), 3U);
    EXPECT_EQ(h.core->exitStatus(), 1);

    h.core->unload(AddonCore::UnloadReason::SessionEnd);
    EXPECT_THAT(h.errors.lines, ElementsAre(failure, failure));

    // Once the disk has room the next save goes through and the exit status is good again.
    CoreHarness again;
    again.store.saveFailure = "Disk quota exceeded";
    ASSERT_TRUE(again.start());
    again.host->raiseBeacon("CCC", "CCC>APRS:");
    again.core->Timer1Tick();
    again.store.saveFailure.clear();
    again.core->Timer1Tick();
    EXPECT_EQ(again.listFile(), line("CCC", ""));
    EXPECT_EQ(again.core->exitStatus(), 0);
}

TEST(AddonListKeepingTest, StationsHeardSinceTheLastTickAreSavedAtExit)
{
    CoreHarness h;
    ASSERT_TRUE(h.start());
    h.host->raiseBeacon("TEST1", "TEST1>APRS,RLY1*,WIDE2-1:");
    EXPECT_THAT(h.view.rows, IsEmpty());
    h.core->unload(AddonCore::UnloadReason::HostClosing);
    EXPECT_EQ(h.listFile(), line("TEST1", "RLY1,"));
}

// A list that is there but cannot be read is never written over: the run saves beside it,
// named after the start, and says so.
TEST(AddonListKeepingTest, AnUnreadableListIsKeptAndTheRunIsSavedBesideIt)
{
    CoreHarness h;
    h.store.unreadable["/data/rwatch.lst"] = "Permission denied";
    h.clock.time = { 2026, 12, 24, 7, 5, 9 };
    ASSERT_TRUE(h.start());
    const std::string aside = "/data/rwatch.lst.unsaved-20261224-070509";
    EXPECT_EQ(h.core->savePath(), aside);
    EXPECT_THAT(h.errors.lines,
        ElementsAre("cannot read the station list /data/rwatch.lst: Permission denied; starting "
                    "with an empty list. /data/rwatch.lst is left as it is; this run saves its "
                    "stations to "
            + aside));
    EXPECT_EQ(h.view.status, "");

    h.host->raiseBeacon("TEST1", "TEST1>APRS:");
    h.core->unload(AddonCore::UnloadReason::PersonClosed);
    EXPECT_EQ(h.store.files.count("/data/rwatch.lst"), 0U);
    EXPECT_EQ(h.store.files[aside], line("TEST1", ""));
    const std::string notice = "/data/rwatch.lst could not be read at start-up and is left as it "
                               "is; the stations of this run are saved in "
        + aside;
    EXPECT_EQ(h.errors.lines.back(), notice);
    ASSERT_EQ(h.view.boxes.size(), 1U);
    EXPECT_EQ(h.view.boxes[0].text, notice + ".");
    EXPECT_EQ(h.view.boxes[0].icon, AddonMessageBox::Icon::Warning);
    EXPECT_EQ(h.core->exitStatus(), 1);
}

TEST(AddonListKeepingTest, LeftoversOfAnInterruptedSaveAreRemovedAtStartUp)
{
    CoreHarness h;
    h.listFile() = line("TEST1", "");
    h.store.leftovers = { "/data/rwatch.lst.aBcDeF" };
    h.store.readNotice = "the list was put right";
    ASSERT_TRUE(h.start());
    EXPECT_THAT(h.errors.lines,
        ElementsAre("removed /data/rwatch.lst.aBcDeF, left by an interrupted save",
            "the list was put right"));
    EXPECT_EQ(h.view.status, "Loaded 1 Entries");
}

// More lines than the table has slots: the rest is not loaded, and the user is told that the
// next save drops them.
TEST(AddonListKeepingTest, AnOverLongListIsLoadedUpToTheTable)
{
    CoreHarness h;
    std::string file;
    for (int i = 0; i < StationTable::kSlotCount + 2; ++i)
        file += line("S" + std::to_string(i), "");
    h.listFile() = file;
    ASSERT_TRUE(h.start());
    EXPECT_EQ(h.view.status, "Loaded 3001 Entries");
    EXPECT_EQ(h.core->stations().usedCount(), StationTable::kSlotCount);
    EXPECT_THAT(h.errors.lines,
        ElementsAre("the station list /data/rwatch.lst has 2 more station lines than the "
                    "table's 3001 slots: they were not loaded, and the next save drops them"));
    // The loaded table is what the file holds as far as the tick is concerned.
    h.core->Timer1Tick();
    EXPECT_THAT(h.store.saves, IsEmpty());
}

TEST(AddonListKeepingTest, AFullTableIsToldOfOncePerRun)
{
    CoreHarness h;
    std::string file;
    for (int i = 0; i < StationTable::kSlotCount; ++i)
        file += line("S" + std::to_string(i), "");
    h.listFile() = file;
    ASSERT_TRUE(h.start());
    const std::string status = h.view.status;
    // Known stations and excluded beacons are no news; a new admitted station is.
    h.host->raiseBeacon("S7", "S7>APRS,RLY1*:");
    h.host->raiseBeacon("NEW1", "NEW1>APRS,TCPIP*,qAC,GATE:");
    EXPECT_THAT(h.errors.lines, IsEmpty());
    h.host->raiseBeacon("NEW2", "NEW2>APRS:");
    h.host->raiseBeacon("NEW3", "NEW3>APRS:");
    EXPECT_THAT(h.errors.lines,
        ElementsAre("station table full: 3001 stations; new stations are not recorded"));
    EXPECT_EQ(h.core->stations().findStation("NEW2"), -1);
    EXPECT_EQ(h.view.status, "Excluded NEW1       NEW1>APRS,TCPIP*,qAC,GATE:");
}

TEST(AddonListKeepingTest, AFolderThatTakesNoNewFilesIsToldOfOnce)
{
    CoreHarness h;
    h.listFile() = line("TEST1", "");
    h.store.inPlaceOnly = true;
    ASSERT_TRUE(h.start());
    h.host->raiseBeacon("TEST2", "TEST2>APRS:");
    h.core->Timer1Tick();
    h.host->raiseBeacon("TEST3", "TEST3>APRS:");
    h.core->Timer1Tick();
    EXPECT_THAT(h.errors.lines,
        ElementsAre("the folder of /data/rwatch.lst takes no new files: the station list is "
                    "written over in place"));
    EXPECT_EQ(h.core->exitStatus(), 0);
}

// The shut-down save walks the rows, the list hidden meanwhile, and writes them with the host's
// beacons switched off.
TEST(AddonListKeepingTest, SavingWalksTheRowsWithBeaconNotifyOff)
{
    CoreHarness h;
    h.listFile() = line("B", "") + line("A", "");
    ASSERT_TRUE(h.start());
    bool sawWhileOff = false;
    h.store.onSave = [&] { sawWhileOff = h.log->back() == "BeaconNotify false"; };
    const int hidden = h.view.hiddenTimes;
    EXPECT_TRUE(h.core->saveList());
    EXPECT_TRUE(sawWhileOff);
    EXPECT_EQ(h.view.hiddenTimes, hidden + 1);
    EXPECT_TRUE(h.view.listVisible);
    EXPECT_EQ(h.view.selected, 1);
    EXPECT_EQ(h.listFile(), line("A", "") + line("B", ""));
    EXPECT_EQ(h.log->back(), "BeaconNotify true");
}
