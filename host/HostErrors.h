#pragma once

#include <stdexcept>

namespace relaywatch {

// Thrown by a host implementation when a host call, or creating the host, fails.
// Nothing retries: the add-on ends with the message.
class HostCallFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace relaywatch
