#pragma once

#include <cstdint>
#include <string>

namespace relaywatch {

// One received beacon as the host reports it with NotifyBeaconData.
// Texts are 8-bit bytes exactly as the host received them; they are the station object's own and
// live as long as it does, so a beacon costs no copy of them.
class HostStation {
public:
    virtual ~HostStation() = default;

    // The sending station's call sign.
    virtual const std::string& Callsign() const = 0;
    // The packet header, for example "N0CALL>APRS,RLY1*,WIDE2-1,qAR,GATE9:".
    virtual const std::string& Header() const = 0;
    // Non-zero when the host wants the beacon recorded whatever its path says.
    virtual std::int32_t Admit() const = 0;
};

} // namespace relaywatch
