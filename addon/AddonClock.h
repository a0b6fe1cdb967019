#pragma once

#include <string>

namespace relaywatch {

// A moment of local time, to the second.
struct LocalTime {
    int year = 0; // four digits
    int month = 0; // 1-12
    int day = 0; // 1-31
    int hour = 0; // 0-23
    int minute = 0;
    int second = 0;
};

// The add-on's source of local time: the header log's time stamps and the name of a list saved
// aside. Tests hand in a clock they set.
class AddonClock {
public:
    virtual ~AddonClock() = default;
    // The local date and time now.
    virtual LocalTime now() = 0;
    // when as text in the system's general date format (its short date with the whole year,
    // a space, its time of day with seconds), as 8-bit text in the system's code page.
    virtual std::string generalDate(const LocalTime& when) = 0;
};

} // namespace relaywatch
