#pragma once

#include "host/HostMap.h"
#include "host/HostStation.h"

namespace relaywatch {

// Receives the host application's events. Implemented by the add-on.
class HostApplicationEvents {
public:
    virtual ~HostApplicationEvents() = default;
    // The host is closing; the add-on should close too.
    virtual void UIView32IsClosing() = 0;
    // One received beacon. cStn is valid only for the duration of the call.
    virtual void NotifyBeaconData(HostStation& cStn) = 0;
};

// The host application: the add-on's single entry into the host.
// A failing call throws HostCallFailed (HostErrors.h).
class HostApplication {
public:
    virtual ~HostApplication() = default;

    // Shows the host's map window and brings it to the front.
    virtual void ShowMap() = 0;
    // The host's map. Lives as long as this object.
    virtual HostMap& Map() = 0;
    // Writes the BeaconNotify property: NotifyBeaconData is raised only while it is true.
    virtual void BeaconNotify(bool enabled) = 0;

    // Connects the application's events to sink, or disconnects them with nullptr.
    // sink must outlive the connection.
    virtual void connectEvents(HostApplicationEvents* sink) = 0;
};

} // namespace relaywatch
