/*
 * Reads a station's properties from the host afresh each time, converted to the type asked for.
 * The two texts are kept in separate members, so reading one leaves a reference to the other
 * valid.
 */
#include "host/com/ComHostStation.h"

namespace relaywatch {

ComHostStation::ComHostStation(IDispatch* station, EventDeferral* deferral)
    : m_station(ComRef<IDispatch>::share(station), "HostStation", deferral)
{
}

const std::string& ComHostStation::readText(const char* member, std::string& into) const
{
    ComVariant value;
    m_station.get(member, VT_BSTR, value);
    // Reached only after a successful read: a failing one leaves the previous text in place.
    into = bytesFromBstr(value.value.bstrVal);
    return into;
}

const std::string& ComHostStation::Callsign() const
{
    return readText("Callsign", m_callsign);
}

const std::string& ComHostStation::Header() const
{
    return readText("Header", m_header);
}

std::int32_t ComHostStation::Admit() const
{
    ComVariant value;
    m_station.get("Admit", VT_I4, value);
    return static_cast<std::int32_t>(value.value.lVal);
}

} // namespace relaywatch
