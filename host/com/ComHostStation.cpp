#include "ComHostStation.h"

namespace relaywatch {

ComHostStation::ComHostStation(IDispatch* station)
    : m_station(ComRef<IDispatch>::share(station), "HostStation")
{
}

std::string ComHostStation::readText(const char* member) const
{
    ComVariant value;
    m_station.get(member, VT_BSTR, value);
    return bytesFromBstr(value.value.bstrVal);
}

std::string ComHostStation::Callsign() const
{
    return readText("Callsign");
}

std::string ComHostStation::Header() const
{
    return readText("Header");
}

std::int32_t ComHostStation::Admit() const
{
    ComVariant value;
    m_station.get("Admit", VT_I4, value);
    return static_cast<std::int32_t>(value.value.lVal);
}

} // namespace relaywatch
