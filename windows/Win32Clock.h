#pragma once

#include "addon/AddonClock.h"

namespace relaywatch {

// The system's local time, and its general date format: the user's short date with the whole
// year, a space, the user's time of day with seconds.
class Win32Clock : public AddonClock {
public:
    LocalTime now() override;
    std::string generalDate(const LocalTime& when) override;
};

// A short date pattern ("M/d/yy") with its year written out in full ("M/d/yyyy").
std::string withWholeYear(std::string pattern);

} // namespace relaywatch
