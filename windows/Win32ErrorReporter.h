#pragma once

#include "addon/ErrorReporter.h"

namespace relaywatch {

// "rwatch: " and the text as a line on standard error where the program has one (started from
// a console or with its output redirected), and to the debugger's output.
class Win32ErrorReporter : public ErrorReporter {
public:
    void report(const std::string& text) override;
};

} // namespace relaywatch
