/*
 * Builds each trace line in one string member and writes it out whole. begin() overwrites that
 * string with the time and the call's name, the argument methods each append a blank and a value,
 * and end() adds the line feed, writes and flushes. Lines cannot be nested or interleaved, because
 * a begin() before the previous end() discards what was gathered.
 */
#include "standin/HostTrace.h"

#include "standin/UtcTime.h"
#include "text/ControlEscape.h"

#include <chrono>

namespace relaywatch {

namespace {

std::int64_t systemMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

// Calling an empty std::function throws, so an empty clock is replaced here and begin() can call
// m_clock unchecked.
HostTrace::HostTrace(std::FILE* file, Clock clock)
    : m_file(file)
    , m_clock(clock ? std::move(clock) : Clock(systemMilliseconds))
{
}

HostTrace& HostTrace::begin(std::string_view call)
{
    m_line = utcMillisecondText(m_clock());
    m_line += ' ';
    m_line.append(call);
    return *this;
}

HostTrace& HostTrace::text(std::string_view value)
{
    m_line.append(" \"");
    for (const char c : value) {
        // char may be signed: as unsigned char, the byte 0xC3 is tested as 195 and not as -61.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            m_line += '\\';
            m_line += c;
        } else if (isControlCode(byte)) {
            appendEscapedCode(m_line, byte);
        } else {
            m_line += c;
        }
    }
    m_line += '"';
    return *this;
}

HostTrace& HostTrace::number(double value)
{
    char digits[40];
    // Nine significant digits give a single-precision value back exactly.
    std::snprintf(digits, sizeof digits, " %.9g", value);
    m_line.append(digits);
    return *this;
}

HostTrace& HostTrace::integer(std::int64_t value)
{
    m_line += ' ';
    m_line.append(std::to_string(value));
    return *this;
}

HostTrace& HostTrace::truth(bool value)
{
    m_line.append(value ? " true" : " false");
    return *this;
}

HostTrace& HostTrace::namedText(std::string_view name, std::string_view value)
{
    m_line += ' ';
    m_line.append(name);
    m_line += '=';
    // Marks where text() will start, so that Callsign and TEST1 come out as Callsign="TEST1" with
    // nothing after the equals sign.
    const std::size_t at = m_line.size();
    text(value);
    m_line.erase(at, 1); // text() puts a blank before its quote
    return *this;
}

HostTrace& HostTrace::namedInteger(std::string_view name, std::int64_t value)
{
    m_line += ' ';
    m_line.append(name);
    m_line += '=';
    m_line.append(std::to_string(value));
    return *this;
}

void HostTrace::end()
{
    m_line += '\n';
    std::fwrite(m_line.data(), 1, m_line.size(), m_file);
    std::fflush(m_file);
}

} // namespace relaywatch
