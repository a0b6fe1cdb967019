// Start-up, shut-down and a failing host, without widgets.
#include "tests/addon/CoreHarness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace relaywatch;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// ElementsAre matches the whole call log, so a start-up step that is added, dropped or moved fails
// here. BeaconNotify true comes last, after both connects and the registration.
TEST(AddonLifecycleTest, StartUpRunsItsStepsInOrder)
{
    CoreHarness h;
    // The list has to be in place before start(), which reads it; its one line gives both the row
    // and the count in "Loaded 1 Entries".
    h.listFile() = line("TEST1", "RLY1,");
    ASSERT_TRUE(h.start()) << h.error;
    EXPECT_THAT(h.takeCalls(),
        ElementsAre("create", "connect application", "Map", "connect map",
            "registerAddon /opt/relaywatch", "BeaconNotify true"));
    EXPECT_TRUE(h.view.timerRunning);
    EXPECT_EQ(h.view.applicationDir, "/opt/relaywatch");
    EXPECT_EQ(h.view.status, "Loaded 1 Entries");
    EXPECT_THAT(h.view.rows, ElementsAre(row("TEST1", "RLY1,")));
    // A loaded row is not a selected row, and the buttons need a selection.
    EXPECT_FALSE(h.view.buttonsEnabled);
    EXPECT_THAT(h.errors.lines, IsEmpty());
}

TEST(AddonLifecycleTest, StartWithoutListFileIsEmptyAndQuiet)
{
    CoreHarness h;
    ASSERT_TRUE(h.start());
    EXPECT_THAT(h.view.rows, IsEmpty());
    EXPECT_EQ(h.view.status, "");
    EXPECT_FALSE(h.view.buttonsEnabled);
    // A refill hides the list once, so zero means start-up did not fill the list at all.
    EXPECT_EQ(h.view.hiddenTimes, 0);
    EXPECT_THAT(h.errors.lines, IsEmpty());
    EXPECT_THAT(h.store.saves, IsEmpty());
}

TEST(AddonLifecycleTest, FailingHostCallsStopStartUp)
{
    // The two cases stop at different depths: Map fails right after the application is connected,
    // BeaconNotify at the very last step. Both must end the same way.
    const struct {
        const char* failOn;
        const char* error;
    } cases[] = {
        { "Map", "cannot start: Map failed" },
        { "BeaconNotify", "cannot start: BeaconNotify failed" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failOn);
        CoreHarness h;
        // Set on the harness, since the host is only created inside start(); the later tests set
        // it on h.host once that exists.
        h.failOn = c.failOn;
        EXPECT_FALSE(h.start());
        EXPECT_EQ(h.error, c.error);
        // A failed start-up quits with -1, while a host call that fails after start-up quits with
        // 1.
        EXPECT_EQ(h.view.quitCode, -1);
        EXPECT_THAT(h.store.saves, IsEmpty());
    }
}

TEST(AddonLifecycleTest, AHostThatCannotBeCreatedStopsStartUp)
{
    CoreHarness h;
    AddonSetup setup = h.setup();
    // Creation can fail in two ways. An empty pointer gives a fixed message; an exception, as
    // below, has its own text put after "cannot start: ".
    setup.createHost = [] { return std::unique_ptr<HostApplication>(); };
    EXPECT_FALSE(h.start(std::move(setup)));
    EXPECT_EQ(h.error, "cannot start: the host application could not be created");

    CoreHarness throwing;
    // The first start moved setup away, so it is assigned afresh, this time from the second
    // harness.
    setup = throwing.setup();
    setup.createHost = []() -> std::unique_ptr<HostApplication> {
        throw HostCallFailed("class not registered");
    };
    EXPECT_FALSE(throwing.start(std::move(setup)));
    EXPECT_EQ(throwing.error, "cannot start: class not registered");
}

TEST(AddonLifecycleTest, AMissingSeamStopsStartUpBeforeTheHost)
{
    CoreHarness h;
    AddonSetup setup = h.setup();
    setup.listStore = nullptr;
    EXPECT_FALSE(h.start(std::move(setup)));
    EXPECT_EQ(h.error, "cannot start: the add-on is not fully set up");
    // Not even "create" is logged, so the setup is checked before createHost is called.
    EXPECT_THAT(h.takeCalls(), IsEmpty());
}

TEST(AddonLifecycleTest, FailedRegistrationIsReportedAndStartUpGoesOn)
{
    CoreHarness h;
    h.registration = RegistrationOutcome::Failed;
    ASSERT_TRUE(h.start());
    EXPECT_THAT(h.errors.lines, ElementsAre("cannot write the registration file: no such folder"));
    // The last start-up step was still reached, which shows that the failed registration did not
    // cut the sequence short.
    EXPECT_EQ(h.takeCalls().back(), "BeaconNotify true");
}

// Whatever closes the window, the list is saved once, with the stations heard since the last
// tick; only a person closing it is told of a failed save.
TEST(AddonLifecycleTest, EveryWayOfClosingSavesOnce)
{
    for (const auto reason : { AddonCore::UnloadReason::PersonClosed,
             AddonCore::UnloadReason::HostClosing, AddonCore::UnloadReason::SessionEnd }) {
        SCOPED_TRACE(static_cast<int>(reason));
        CoreHarness h;
        ASSERT_TRUE(h.start());
        // The stored list becomes "RLY1,": the "*" is removed, the first element is skipped, and
        // the excluded WIDE2-1 hop is not kept.
        h.host->raiseBeacon("TEST1", "TEST1>APRS,RLY1*,WIDE2-1:");
        // Drops the start-up calls, so that the check below sees only those of the shut-down.
        h.takeCalls();
        if (reason == AddonCore::UnloadReason::HostClosing)
            h.host->raiseClosing();
        else
            h.core->unloadAndClose(reason);
        // Both repeated calls must do nothing, whichever way the first unload came about; the
        // single save and the single BeaconNotify pair below depend on it.
        h.core->unload(reason);
        h.core->unloadAndClose(AddonCore::UnloadReason::PersonClosed);

        EXPECT_EQ(h.listFile(), line("TEST1", "RLY1,"));
        EXPECT_EQ(h.store.saves.size(), 1U);
        EXPECT_THAT(h.takeCalls(), ElementsAre("BeaconNotify false", "BeaconNotify true"));
        EXPECT_TRUE(h.view.closed);
        EXPECT_FALSE(h.view.timerRunning);
        EXPECT_THAT(h.view.boxes, IsEmpty());
        EXPECT_EQ(h.core->exitStatus(), 0);
    }
}

TEST(AddonLifecycleTest, AFailedSaveIsShownInABoxOnlyToAPerson)
{
    for (const bool person : { true, false }) {
        CoreHarness h;
        h.listFile() = line("OLD", "");
        ASSERT_TRUE(h.start());
        h.store.saveFailure = "No space left on device";
        // No beacon was heard, yet the save is tried: an unload saves an unchanged list too,
        // unlike the ending after a failed host call.
        h.core->unload(
            person ? AddonCore::UnloadReason::PersonClosed : AddonCore::UnloadReason::SessionEnd);
        EXPECT_THAT(h.errors.lines,
            ElementsAre("cannot save the station list /data/rwatch.lst: No space left on device"));
        // The sentence "The previous file is kept." in the box relies on this.
        EXPECT_EQ(h.listFile(), line("OLD", ""));
        // The exit status tells of the failed save even when no box is shown.
        EXPECT_EQ(h.core->exitStatus(), 1);
        if (person) {
            ASSERT_EQ(h.view.boxes.size(), 1U);
            EXPECT_EQ(h.view.boxes[0].title, "Relaywatch?");
            EXPECT_EQ(h.view.boxes[0].text,
                "cannot save the station list /data/rwatch.lst: No space left on device\n"
                "The previous file is kept.");
            EXPECT_EQ(h.view.boxes[0].icon, AddonMessageBox::Icon::Warning);
        } else {
            EXPECT_THAT(h.view.boxes, IsEmpty());
        }
    }
}

TEST(AddonLifecycleTest, AboutBoxNamesTheVersion)
{
    CoreHarness h;
    ASSERT_TRUE(h.start());
    h.core->showAbout();
    ASSERT_EQ(h.view.boxes.size(), 1U);
    const AddonMessageBox& box = h.view.boxes[0];
    EXPECT_EQ(box.title, "Relaywatch?");
    EXPECT_EQ(box.text, "Relaywatch? V1.0.0 By Orrinfold");
    EXPECT_EQ(box.icon, AddonMessageBox::Icon::None);
    EXPECT_EQ(box.buttons, AddonMessageBox::Buttons::Ok);
}

// A host call that fails ends the program: told once in a box and in the reports, the list
// saved without the host's help, the timer stopped, and nothing more done afterwards.
TEST(AddonLifecycleTest, AFailingHostCallEndsTheProgramKeepingWhatWasRecorded)
{
    // Each act reaches the host by another route: a plot, a map redraw, a beacon and the timer.
    // All of them must end in the same handling.
    const struct {
        const char* failOn;
        std::function<void(CoreHarness&)> act;
    } cases[] = {
        { "ShowMap",
            [](CoreHarness& h) {
                h.view.click(*h.core, 0);
                h.core->displayOnHost();
            } },
        { "ClearDrawing",
            [](CoreHarness& h) {
                h.view.click(*h.core, 0);
                h.host->raiseMapRedrawn();
            } },
        { "Admit", [](CoreHarness& h) { h.host->raiseBeacon("TEST9", "TEST9>APRS:"); } },
        { "BeaconNotify", [](CoreHarness& h) { h.core->Timer1Tick(); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failOn);
        CoreHarness h;
        h.listFile() = line("TEST1", "");
        ASSERT_TRUE(h.start());
        // Changes the list before the failure, so that the ending has something to save.
        h.host->raiseBeacon("TEST2", "TEST2>APRS,RLY2*,WIDE2-1:");
        // Set only now, so that start-up and the beacon above still get their host calls through.
        h.host->failOn = c.failOn;
        c.act(h);

        EXPECT_TRUE(h.core->hostFailed());
        EXPECT_EQ(h.view.quitCode, 1);
        EXPECT_FALSE(h.view.timerRunning);
        // TEST2 was recorded before the failure and is kept. In the Admit case TEST9 is absent,
        // because the call failed before the table took the beacon.
        EXPECT_EQ(h.listFile(), line("TEST1", "") + line("TEST2", "RLY2,"));
        ASSERT_EQ(h.view.boxes.size(), 1U);
        const std::string told
            = std::string("A call to the host failed: ") + c.failOn + " failed\nRelaywatch ends.";
        EXPECT_EQ(h.view.boxes[0].text, told);
        EXPECT_EQ(h.view.boxes[0].icon, AddonMessageBox::Icon::Stop);
        EXPECT_EQ(h.errors.lines.back(), told);

        // Nothing more reaches the host, and the unload saves nothing again.
        h.takeCalls();
        const std::size_t saves = h.store.saves.size();
        // With the host working again, the silence below can only come from the core's own failed
        // state.
        h.host->failOn.clear();
        h.host->raiseBeacon("TEST3", "TEST3>APRS:");
        h.core->displayOnHost();
        h.core->unloadAndClose(AddonCore::UnloadReason::PersonClosed);
        EXPECT_THAT(h.takeCalls(), IsEmpty());
        EXPECT_EQ(h.store.saves.size(), saves);
        // After a host failure unloadAndClose leaves the window alone; the quit code already ends
        // the program.
        EXPECT_FALSE(h.view.closed);
        EXPECT_EQ(h.view.boxes.size(), 1U);
    }
}

TEST(AddonLifecycleTest, AFailureOnAnUnchangedListSavesNothing)
{
    CoreHarness h;
    h.listFile() = line("TEST1", "");
    ASSERT_TRUE(h.start());
    h.host->failOn = "ShowMap";
    h.view.click(*h.core, 0);
    h.core->displayOnHost();
    EXPECT_EQ(h.view.quitCode, 1);
    // The list is as it was loaded, so the ending skips the save; compare the test above, where
    // TEST2 had changed it.
    EXPECT_THAT(h.store.saves, IsEmpty());
}

TEST(AddonLifecycleTest, DestroyingTheCoreDisconnectsTheHost)
{
    CoreHarness h;
    ASSERT_TRUE(h.start());
    h.takeCalls();
    h.core.reset();
    // The reverse of the order in which start-up connected them. No unload came first, and the
    // destructor by itself makes no BeaconNotify call.
    EXPECT_THAT(h.takeCalls(), ElementsAre("disconnect map", "disconnect application"));
}
