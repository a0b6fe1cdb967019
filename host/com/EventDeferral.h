#pragma once

#include <cstddef>
#include <deque>
#include <functional>

namespace relaywatch {

// Keeps the host's events from running inside each other or inside one of the add-on's own
// host calls. A call to an out-of-process host waits in COM's modal loop, and COM delivers the
// host's events right there; an in-process host may raise them from inside the call itself.
// Either way such an event is queued and runs after the call has returned, in the order the
// events came, each on its own.
//
// The busy scopes are the outgoing calls and the handlers (the host's events, and whatever
// else the add-on's thread runs as a handler: clicks, ticks, message boxes). An event that
// arrives when nothing is busy runs at once. When the outermost scope ends with events waiting,
// wake is called; it arranges for runWaiting() to be called from the thread's message loop, so
// that the waiting events run after the code that made the call has finished too.
//
// Plain logic for one thread; nothing here is locked.
class EventDeferral {
public:
    using Event = std::function<void()>;

    // wake: called when events wait and nothing is busy any more. Without one, the waiting
    // events run at once when the outermost scope ends.
    explicit EventDeferral(std::function<void()> wake = {});
    EventDeferral(const EventDeferral&) = delete;
    EventDeferral& operator=(const EventDeferral&) = delete;

    // One busy scope: an outgoing host call or a handler, for as long as it lives.
    class Scope {
    public:
        explicit Scope(EventDeferral* deferral)
            : m_deferral(deferral)
        {
            if (m_deferral)
                m_deferral->enter();
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        ~Scope()
        {
            if (m_deferral)
                m_deferral->leave();
        }

    private:
        EventDeferral* const m_deferral;
    };

    void enter() { ++m_depth; }
    void leave();

    // Runs event now when nothing is busy and nothing waits, otherwise queues it behind the
    // events already waiting. The event runs inside a busy scope of its own. An event must not
    // throw; one that does has the rest of the queue left for the next runWaiting().
    void deliver(Event event);

    // Runs the waiting events in order, each in a busy scope, with the events that arrive
    // meanwhile queued behind them. Does nothing while a scope is busy (its end wakes again)
    // or once stopped.
    void runWaiting();

    // Drops what waits and every event delivered from now on: the add-on is ending.
    void stop();

    bool busy() const { return m_depth > 0; }
    bool stopped() const { return m_stopped; }
    std::size_t waiting() const { return m_waiting.size(); }

private:
    const std::function<void()> m_wake;
    std::deque<Event> m_waiting;
    int m_depth = 0;
    bool m_stopped = false;
};

} // namespace relaywatch
