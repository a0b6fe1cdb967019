// Any bytes from an APRS-IS server, fed in random pieces: the packets equal those of one whole
// feed, each is a packet line of at most 512 bytes without a line end, and a login answer's
// server name is printable ASCII only (it is shown on a terminal).
#include "feeds/AprsIsReceiver.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace relaywatch;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    std::uint32_t random = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    AprsIsReceiver whole;
    std::vector<std::string> expected;
    whole.feed(bytes, [&](std::string&& line) { expected.push_back(std::move(line)); });

    AprsIsReceiver pieces;
    std::vector<std::string> got;
    for (std::size_t at = 0; at < bytes.size();) {
        random = random * 1664525u + 1013904223u;
        const std::size_t length = 1 + (random >> 24) % 64;
        pieces.feed(
            bytes.substr(at, length), [&](std::string&& line) { got.push_back(std::move(line)); });
        at += length;
    }

    if (got != expected || pieces.packets() != got.size()
        || pieces.drops().total() != whole.drops().total())
        __builtin_trap();
    for (const auto& line : got) {
        const auto colon = line.find(':');
        if (line.size() > AprsIsReceiver::kMaxLineLength
            || line.find_first_of("\r\n") != std::string::npos || colon == std::string::npos
            || line.find('>') >= colon || line.front() == '#')
            __builtin_trap();
    }
    if (const auto& answer = pieces.loginAnswer()) {
        for (const char c : answer->server)
            if (c <= ' ' || c > '~' || c == ',')
                __builtin_trap();
    }
    return 0;
}
