#pragma once

#include "DispatchObject.h"
#include "HostStation.h"

namespace relaywatch {

// A HostStation over the host's station object, as NotifyBeaconData hands it over.
// Each read asks the host; a failing read throws HostCallFailed.
class ComHostStation : public HostStation {
public:
    // Holds its own reference to station for as long as it lives.
    explicit ComHostStation(IDispatch* station);

    std::string Callsign() const override;
    std::string Header() const override;
    // Any integer the host returns, converted to 32 bits.
    std::int32_t Admit() const override;

private:
    std::string readText(const char* member) const;

    mutable DispatchObject m_station;
};

} // namespace relaywatch
