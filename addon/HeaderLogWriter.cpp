/*
 * Stamps, joins and appends one header log line per call, turning the appender's failures into a
 * false result and a single report.
 */
#include "addon/HeaderLogWriter.h"

namespace relaywatch {

std::string HeaderLogWriter::line(const std::string& stamp, const std::string& kind,
    const std::string& callsign, const std::string& header)
{
    std::string text;
    // 6 covers the four bars and CR LF, so text does not have to grow while it is filled.
    text.reserve(stamp.size() + kind.size() + callsign.size() + header.size() + 6);
    text += stamp;
    for (const std::string* field : { &kind, &callsign, &header }) {
        text += '|';
        text += *field;
    }
    text += "|\r\n";
    return text;
}

bool HeaderLogWriter::append(
    const std::string& kind, const std::string& callsign, const std::string& header)
{
    std::string error;
    const bool written
        = m_file.append(line(m_clock.generalDate(m_clock.now()), kind, callsign, header), error);
    // The flag is never cleared, so later failures only return false.
    if (!written && !m_failureReported) {
        m_failureReported = true;
        m_errors.report("cannot write the header log " + m_file.path() + ": " + error);
    }
    return written;
}

} // namespace relaywatch
