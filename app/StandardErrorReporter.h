#pragma once

#include "addon/ErrorReporter.h"
#include "app/StandardError.h"

namespace relaywatch {

// The add-on core's reports as rwatch's lines on standard error.
class StandardErrorReporter : public ErrorReporter {
public:
    void report(const std::string& text) override
    {
        reportError(QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())));
    }
};

} // namespace relaywatch
