#include "stations/StationReports.h"

namespace relaywatch {

namespace {
constexpr const char* kStatusGap = "       ";
}

std::string addedStatusText(const std::string& callsign, const std::string& cleanedHeader)
{
    return "Added " + callsign + kStatusGap + cleanedHeader;
}

std::string excludedStatusText(const std::string& callsign, const std::string& header)
{
    return "Excluded " + callsign + kStatusGap + header;
}

} // namespace relaywatch
