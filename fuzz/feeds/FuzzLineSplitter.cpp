// Any bytes fed in random pieces to the line splitter with a small limit, as the APRS-IS feed
// uses it: the lines equal those of one whole feed, none is longer than the limit or holds a
// line end, and the bytes held never pass the limit.
#include "feeds/LineSplitter.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace relaywatch;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::size_t limit = 1 + data[0] % 64;
    std::uint32_t random = data[1];
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);

    LineSplitter whole(limit);
    std::vector<std::string> expected;
    whole.feed(bytes, expected);
    whole.finish(expected);

    LineSplitter pieces(limit);
    std::vector<std::string> got;
    for (std::size_t at = 0; at < bytes.size();) {
        random = random * 1664525u + 1013904223u;
        const std::size_t length = 1 + (random >> 24) % 16;
        pieces.feed(bytes.substr(at, length), got);
        if (pieces.pendingBytes() > limit)
            __builtin_trap();
        at += length;
    }
    pieces.finish(got);

    if (got != expected || pieces.droppedLines() != whole.droppedLines())
        __builtin_trap();
    for (const auto& line : got)
        if (line.size() > limit || line.find_first_of("\r\n") != std::string::npos)
            __builtin_trap();
    return 0;
}
