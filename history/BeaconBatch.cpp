/*
 * Packs the three texts of a beacon end to end in m_text and keeps their start and sizes, from
 * which operator[] cuts them out as views.
 */
#include "history/BeaconBatch.h"

namespace relaywatch {

void BeaconBatch::add(int slot, std::string_view callsign, std::string_view header,
    std::string_view cleaned, UtcSeconds now)
{
    Stored stored;
    // An offset, as growing moves the text. At 100, with sizes 6, 40 and 38, the texts start at
    // 100, 106 and 146, and the next beacon at 184.
    stored.at = m_text.size();
    stored.callsignSize = static_cast<std::uint32_t>(callsign.size());
    stored.headerSize = static_cast<std::uint32_t>(header.size());
    stored.cleanedSize = static_cast<std::uint32_t>(cleaned.size());
    stored.slot = slot;
    stored.now = now;
    m_text.append(callsign).append(header).append(cleaned);
    m_beacons.push_back(stored);
}

BeaconBatch::Beacon BeaconBatch::operator[](std::size_t i) const
{
    const Stored& stored = m_beacons[i];
    // Cut from a view: substr() on the string would give temporary copies and leave the beacon's
    // views dangling.
    const std::string_view text(m_text);
    Beacon beacon;
    beacon.slot = stored.slot;
    beacon.callsign = text.substr(stored.at, stored.callsignSize);
    beacon.header = text.substr(stored.at + stored.callsignSize, stored.headerSize);
    beacon.cleaned
        = text.substr(stored.at + stored.callsignSize + stored.headerSize, stored.cleanedSize);
    beacon.now = stored.now;
    return beacon;
}

void BeaconBatch::reserve(std::size_t beacons, std::size_t textBytes)
{
    m_beacons.reserve(beacons);
    m_text.reserve(textBytes);
}

void BeaconBatch::clear()
{
    m_beacons.clear();
    m_text.clear();
}

} // namespace relaywatch
