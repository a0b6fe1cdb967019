#pragma once

#include <string>

namespace relaywatch {

// The header log file "rwatch.log" in the data folder. Each platform implements it; tests
// keep the lines in memory. Called on the user-interface thread only.
class HeaderLogAppender {
public:
    virtual ~HeaderLogAppender() = default;
    // The log's path as shown in messages (8-bit, the platform's separators).
    virtual std::string path() const = 0;
    // Appends line (its bytes exactly, line end included) to the log, opening the file,
    // creating it when missing, and closing it again. False when it could not be written;
    // error then says why, in the system's words.
    virtual bool append(const std::string& line, std::string& error) = 0;
};

} // namespace relaywatch
