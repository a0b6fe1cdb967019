#pragma once

#include "addon/AddonClock.h"
#include "addon/ErrorReporter.h"
#include "addon/HeaderLogAppender.h"

#include <string>

namespace relaywatch {

// The header log's lines: "time|kind|callsign|header|" and CR LF, appended one at a time. A
// log that cannot be written never stops the caller; the first failure of a run is reported.
class HeaderLogWriter {
public:
    // REQUIRES: file, clock and errors outlive the writer.
    HeaderLogWriter(HeaderLogAppender& file, AddonClock& clock, ErrorReporter& errors)
        : m_file(file)
        , m_clock(clock)
        , m_errors(errors)
    {
    }

    // Appends one line, its time stamp the clock's general date of now and its texts the bytes
    // they hold. False when the line could not be written.
    bool append(const std::string& kind, const std::string& callsign, const std::string& header);

    // The line append writes for these texts, stamp being the time stamp.
    static std::string line(const std::string& stamp, const std::string& kind,
        const std::string& callsign, const std::string& header);

private:
    HeaderLogAppender& m_file;
    AddonClock& m_clock;
    ErrorReporter& m_errors;
    bool m_failureReported = false;
};

} // namespace relaywatch
