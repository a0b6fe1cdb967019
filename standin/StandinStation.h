#pragma once

#include "host/HostStation.h"

#include <cstdint>
#include <string>

namespace relaywatch {

// One heard packet as the add-on sees it.
class StandinStation final : public HostStation {
public:
    // callsign and header must outlive this object.
    StandinStation(const std::string& callsign, const std::string& header, std::int32_t admit)
        : m_callsign(callsign)
        , m_header(header)
        , m_admit(admit)
    {
    }

    const std::string& Callsign() const override { return m_callsign; }
    const std::string& Header() const override { return m_header; }
    std::int32_t Admit() const override { return m_admit; }

private:
    const std::string& m_callsign;
    const std::string& m_header;
    const std::int32_t m_admit;
};

} // namespace relaywatch
