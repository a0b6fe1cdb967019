#pragma once

#include <string>

namespace relaywatch {

// Where the add-on says what the status line does not carry: files that could not be read or
// written, stations not recorded, a host call that failed. The Linux window writes one line on
// standard error ("rwatch: " and the text); tests record the texts.
class ErrorReporter {
public:
    virtual ~ErrorReporter() = default;
    // text: one line, 8-bit, without the program's name or a line end.
    virtual void report(const std::string& text) = 0;
};

} // namespace relaywatch
