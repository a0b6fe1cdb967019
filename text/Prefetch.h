#pragma once

#include <cstddef>
#include <string>

namespace relaywatch {

// Asks for the first two cache lines of a text another thread wrote, before it is copied.
inline void prefetchText(const std::string& text)
{
    __builtin_prefetch(text.data());
    if (text.size() > 64)
        __builtin_prefetch(text.data() + 64);
}

// Asks for the cache lines of an object a little further on in a queue, so that reading its
// fields (a text's place among them) later costs no wait.
template <class T> inline void prefetchObject(const T& object)
{
    const char* const at = reinterpret_cast<const char*>(&object);
    for (std::size_t line = 0; line < sizeof(T); line += 64)
        __builtin_prefetch(at + line);
    // The object need not start a line: its last byte may lie in one more.
    __builtin_prefetch(at + sizeof(T) - 1);
}

} // namespace relaywatch
