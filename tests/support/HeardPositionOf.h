#pragma once

#include "standin/positions/HeardPositions.h"

#include <cstdint>
#include <string>

namespace relaywatch {

// A plain position heard from name at when, as the heard positions' tests record them.
inline HeardPosition heardPositionOf(
    const std::string& name, std::int64_t when, const std::string& latitude = "5130.00N")
{
    HeardPosition position;
    position.name = name;
    position.heardAt = when;
    position.symbolTable = '/';
    position.symbolCode = '-';
    position.latitudeText = latitude;
    position.longitudeText = "00010.00W";
    position.feed = "test";
    position.sender = name;
    return position;
}

} // namespace relaywatch
