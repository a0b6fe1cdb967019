#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace relaywatch {

// Writes one line per host call and event, for users wiring rwatch into their station and for
// tests: a UTC time stamp with milliseconds, the host's name for the call, then its arguments
// in order, e.g.
//   2026-12-23T21:50:16.123Z DrawText "TEST1" -11 3091 65280 "" 0 false false false false
// Texts are quoted; a double quote, a backslash and control bytes are written as \", \\ and
// \xNN, so every line is one call. Only the arguments of host calls are written: nothing a
// feed holds (a login, a passcode) ever reaches the trace. Each line is flushed as it is
// written; write failures are ignored (the trace must never stop the program).
class HostTrace {
public:
    // Milliseconds since 1970-01-01 UTC.
    using Clock = std::function<std::int64_t()>;

    // Writes to file, which must stay open for this object's life. clock defaults to the
    // system clock.
    explicit HostTrace(std::FILE* file, Clock clock = {});
    HostTrace(const HostTrace&) = delete;
    HostTrace& operator=(const HostTrace&) = delete;

    // Builds one line: begin(name), then the arguments, then end().
    HostTrace& begin(std::string_view call);
    HostTrace& text(std::string_view value);
    HostTrace& number(double value);
    HostTrace& integer(std::int64_t value);
    HostTrace& truth(bool value);
    // name=value pairs, for the properties read from a HostStation.
    HostTrace& namedText(std::string_view name, std::string_view value);
    HostTrace& namedInteger(std::string_view name, std::int64_t value);
    void end();

    // A call without arguments.
    void call(std::string_view name) { begin(name).end(); }

private:
    std::FILE* const m_file;
    const Clock m_clock;
    std::string m_line; // reused for every line
};

} // namespace relaywatch
