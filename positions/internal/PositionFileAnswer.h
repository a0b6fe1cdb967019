#pragma once

#include <string>

namespace relaywatch {

// The two position files, which differ in their record shape (see StationRecord.h).
enum class PositionFileKind { StnposOut, StnposAli };

// What one position file says about one call sign.
struct PositionFileAnswer {
    enum class Outcome {
        Found, // the first record naming the station; its texts may be empty
        NotFound, // no record names it (a missing file holds no records)
        Failed, // the file could not be read up to a record naming it
    };

    Outcome outcome = Outcome::NotFound;
    std::string latitude; // set when Found
    std::string longitude; // set when Found

    bool operator==(const PositionFileAnswer&) const = default;
};

} // namespace relaywatch
