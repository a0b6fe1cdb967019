#pragma once

#include <string>

namespace relaywatch {

// The local date and time in the system's general date format: the short date, a space, the
// time of day (as the user's regional settings write them).
std::string generalDateNow();

// Appends "stamp|kind|callsign|header|" and CR LF to the header log at path, opening and
// closing the file around the line and creating it when missing. Texts are written as the
// bytes they hold. False (error says why) when the line could not be written.
bool appendHeaderLog(const std::string& path, const std::string& stamp, const std::string& kind,
    const std::string& callsign, const std::string& header, std::string& error);

} // namespace relaywatch
