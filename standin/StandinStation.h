#pragma once

#include "CaptureDecoder.h"
#include "HostStation.h"

#include <cstdint>
#include <string>

namespace relaywatch {

// One beacon of the capture as the add-on sees it.
class StandinStation final : public HostStation {
public:
    // packet must outlive this object.
    StandinStation(const CapturedPacket& packet, std::int32_t admit)
        : m_packet(packet)
        , m_admit(admit)
    {
    }

    const std::string& Callsign() const override { return m_packet.callsign; }
    const std::string& Header() const override { return m_packet.header; }
    std::int32_t Admit() const override { return m_admit; }

private:
    const CapturedPacket& m_packet;
    const std::int32_t m_admit;
};

} // namespace relaywatch
