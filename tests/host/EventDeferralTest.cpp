// The rule that keeps the host's events out of the add-on's own host calls and out of each
// other: what arrives while a call or a handler is busy runs after it, in order.
#include "host/com/EventDeferral.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace relaywatch;

namespace {

// A thread as the add-on has it: the deferral, what ran in which order, and the wake-ups
// waiting for the message loop.
struct Thread {
    std::vector<std::string> ran;
    int wakes = 0;
    EventDeferral deferral { [this] { ++wakes; } };

    EventDeferral::Event event(const std::string& name)
    {
        return [this, name] { ran.push_back(name); };
    }
    // What the message loop does with one wake-up.
    void loop()
    {
        while (wakes > 0) {
            --wakes;
            deferral.runWaiting();
        }
    }
};

} // namespace

TEST(EventDeferral, AnEventWhileNothingIsBusyRunsAtOnceInABusyScope)
{
    Thread thread;
    bool busyInside = false;
    thread.deferral.deliver([&] {
        busyInside = thread.deferral.busy();
        thread.ran.push_back("beacon");
    });
    EXPECT_EQ(thread.ran, std::vector<std::string> { "beacon" });
    EXPECT_TRUE(busyInside);
    EXPECT_FALSE(thread.deferral.busy());
    EXPECT_EQ(thread.wakes, 0);
}

TEST(EventDeferral, EventsDuringACallRunAfterTheOutermostCallReturnsInOrder)
{
    Thread thread;
    {
        EventDeferral::Scope drawText(&thread.deferral);
        thread.deferral.deliver(thread.event("beacon 1"));
        {
            // A call inside the call (a property read while the first waits) ends first.
            EventDeferral::Scope inner(&thread.deferral);
            thread.deferral.deliver(thread.event("beacon 2"));
        }
        EXPECT_EQ(thread.wakes, 0);
        thread.deferral.deliver(thread.event("closing"));
        EXPECT_TRUE(thread.ran.empty());
        EXPECT_EQ(thread.deferral.waiting(), 3u);
    }
    // Not yet: the code that made the call finishes first; the message loop runs them.
    EXPECT_TRUE(thread.ran.empty());
    EXPECT_EQ(thread.wakes, 1);
    thread.loop();
    EXPECT_EQ(thread.ran, (std::vector<std::string> { "beacon 1", "beacon 2", "closing" }));
    EXPECT_EQ(thread.deferral.waiting(), 0u);
}

TEST(EventDeferral, AnEventArrivingInsideAHandlerRunsAfterThatHandler)
{
    Thread thread;
    // The first beacon's handler reads the station from the host; meanwhile a map event and a
    // second beacon come in.
    thread.deferral.deliver([&] {
        thread.ran.push_back("beacon 1 starts");
        {
            EventDeferral::Scope callsign(&thread.deferral);
            thread.deferral.deliver(thread.event("redrawn"));
        }
        thread.deferral.deliver(thread.event("beacon 2"));
        thread.ran.push_back("beacon 1 ends");
    });
    EXPECT_EQ(thread.ran,
        (std::vector<std::string> { "beacon 1 starts", "beacon 1 ends", "redrawn", "beacon 2" }));
    EXPECT_EQ(thread.wakes, 0);
}

TEST(EventDeferral, ALaterEventKeepsItsPlaceBehindTheWaitingOnes)
{
    Thread thread;
    {
        EventDeferral::Scope call(&thread.deferral);
        thread.deferral.deliver(thread.event("first"));
    }
    // The wake-up has not been handled yet when the next event comes.
    thread.deferral.deliver(thread.event("second"));
    EXPECT_EQ(thread.ran, (std::vector<std::string> { "first", "second" }));
    thread.loop(); // the late wake-up finds nothing left
    EXPECT_EQ(thread.ran.size(), 2u);
}

TEST(EventDeferral, AWakeUpWhileSomethingIsBusyWaitsForThatScope)
{
    Thread thread;
    {
        EventDeferral::Scope call(&thread.deferral);
        thread.deferral.deliver(thread.event("beacon"));
    }
    {
        // The message loop reaches the wake-up while a message box of a click is open.
        EventDeferral::Scope click(&thread.deferral);
        thread.loop();
        EXPECT_TRUE(thread.ran.empty());
    }
    EXPECT_EQ(thread.wakes, 1);
    thread.loop();
    EXPECT_EQ(thread.ran, std::vector<std::string> { "beacon" });
}

TEST(EventDeferral, WithoutAWakeTheWaitingEventsRunWhenTheOutermostScopeEnds)
{
    std::vector<std::string> ran;
    EventDeferral deferral;
    {
        EventDeferral::Scope call(&deferral);
        deferral.deliver([&] { ran.push_back("beacon"); });
        EXPECT_TRUE(ran.empty());
    }
    EXPECT_EQ(ran, std::vector<std::string> { "beacon" });
    // A scope without a deferral does nothing.
    EventDeferral::Scope none(nullptr);
}

TEST(EventDeferral, StoppedDropsWhatWaitsAndWhatComes)
{
    Thread thread;
    {
        EventDeferral::Scope call(&thread.deferral);
        thread.deferral.deliver(thread.event("beacon 1"));
        // The add-on ends: a host call failed.
        thread.deferral.stop();
        thread.deferral.deliver(thread.event("beacon 2"));
    }
    thread.loop();
    thread.deferral.deliver(thread.event("beacon 3"));
    EXPECT_TRUE(thread.ran.empty());
    EXPECT_EQ(thread.wakes, 0);
    EXPECT_TRUE(thread.deferral.stopped());
}

TEST(EventDeferral, AHandlerThatStopsEndsTheRunOfTheQueue)
{
    Thread thread;
    {
        EventDeferral::Scope call(&thread.deferral);
        thread.deferral.deliver([&] {
            thread.ran.push_back("failing beacon");
            thread.deferral.stop();
        });
        thread.deferral.deliver(thread.event("beacon after it"));
    }
    thread.loop();
    EXPECT_EQ(thread.ran, std::vector<std::string> { "failing beacon" });
}

TEST(EventDeferral, AnEventThatThrowsLeavesTheRestWaiting)
{
    Thread thread;
    {
        EventDeferral::Scope call(&thread.deferral);
        thread.deferral.deliver([] { throw 7; });
        thread.deferral.deliver(thread.event("next"));
    }
    EXPECT_THROW(thread.deferral.runWaiting(), int);
    EXPECT_FALSE(thread.deferral.busy());
    EXPECT_EQ(thread.deferral.waiting(), 1u);
    thread.deferral.runWaiting();
    EXPECT_EQ(thread.ran, std::vector<std::string> { "next" });
}
