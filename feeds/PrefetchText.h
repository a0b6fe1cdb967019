#pragma once

#include <string>

namespace relaywatch {

// Asks for the first two cache lines of a text another thread wrote, before it is copied.
inline void prefetchText(const std::string& text)
{
    __builtin_prefetch(text.data());
    if (text.size() > 64)
        __builtin_prefetch(text.data() + 64);
}

} // namespace relaywatch
