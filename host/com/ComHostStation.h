#pragma once

#include "host/HostStation.h"
#include "host/com/DispatchObject.h"

namespace relaywatch {

// A HostStation over the host's station object, as NotifyBeaconData hands it over.
// Each read asks the host; a failing read throws HostCallFailed. A text read stays valid until
// the next read of the same member.
class ComHostStation : public HostStation {
public:
    // Holds its own reference to station for as long as it lives. Reads are busy scopes of
    // deferral (when given).
    explicit ComHostStation(IDispatch* station, EventDeferral* deferral = nullptr);

    const std::string& Callsign() const override;
    const std::string& Header() const override;
    // Any integer the host returns, converted to 32 bits.
    std::int32_t Admit() const override;

private:
    const std::string& readText(const char* member, std::string& into) const;

    mutable DispatchObject m_station;
    mutable std::string m_callsign;
    mutable std::string m_header;
};

} // namespace relaywatch
