#pragma once

#include "host/HostApplication.h"
#include "host/com/ComEventSink.h"
#include "host/com/ComHostMap.h"
#include "host/com/DispatchObject.h"
#include "host/com/MessageLoopDeferral.h"

#include <exception>
#include <memory>

namespace relaywatch {

// The HostApplication of the real host, reached through COM automation.
//
// Lives on one single-threaded apartment thread (COM initialised with
// COINIT_APARTMENTTHREADED) and is used only there; the host's events arrive through that
// thread's message loop. Members are found by name (GetIDsOfNames), event members through the
// event interfaces' type information, when they are first used.
//
// No event handler runs inside another or inside one of the add-on's calls to the host: an
// event that arrives while a call waits (an out-of-process host's events come in COM's modal
// loop of that call) or while a handler runs waits, and is handled from the thread's message
// loop once nothing is busy, in the order the events came (MessageLoopDeferral). The add-on's
// own handlers (clicks, ticks, message boxes) are made busy scopes of eventDeferral() so that
// the host's events wait for them too.
//
// An event handler that throws (a HostCallFailed from a host call it made) cannot throw into
// the host: the exception is kept, the events still waiting are dropped and no later one is
// handled, the thread's message loop is asked to end (WM_QUIT, exit code 1) and
// rethrowEventFailure() throws it again where the loop ran.
class ComHostApplication : public HostApplication {
public:
    // Creates the host's application object (CoCreateInstance, CLSCTX_ALL: in this process or
    // in the host's own) and reads its Map once. Throws HostCallFailed when either fails.
    // REQUIRES: COM initialised on this thread as a single-threaded apartment.
    ComHostApplication();
    // Unadvises both sinks, then releases the map and the application, in that order.
    ~ComHostApplication() override;

    ComHostApplication(const ComHostApplication&) = delete;
    ComHostApplication& operator=(const ComHostApplication&) = delete;

    // Calls ShowMap with no arguments.
    void ShowMap() override;
    HostMap& Map() override { return *m_map; }
    // Writes BeaconNotify with a VARIANT_BOOL by reference.
    void BeaconNotify(bool enabled) override;
    // Advises a sink for UIView32IsClosing and NotifyBeaconData, or unadvises it (nullptr).
    // NotifyBeaconData's station is handed to sink as a ComHostStation valid for the call.
    void connectEvents(HostApplicationEvents* sink) override;

    // Rethrows what an event handler threw, once; does nothing when none threw.
    void rethrowEventFailure();

    // The deferral every call to the host and every host event goes through. A handler of the
    // add-on's own holds an EventDeferral::Scope of it while it runs.
    EventDeferral& eventDeferral() { return m_events.deferral(); }

private:
    void keepEventFailure(std::exception_ptr failure);

    // First in, last out: everything below refers to it.
    MessageLoopDeferral m_events;
    DispatchObject m_application;
    std::unique_ptr<ComHostMap> m_map;
    ComEventConnection m_connection;
    std::exception_ptr m_eventFailure;
};

} // namespace relaywatch
