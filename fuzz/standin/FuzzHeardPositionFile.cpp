// Any bytes after our marker line as a STNPOS.OUT read back at start: reading never fails, and
// what it keeps writes out as records of ten fields without "|", "," or '"' inside them, which
// read back to the same file, whether the bytes come at once or in pieces.
#include "standin/positions/HeardPositionFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace relaywatch;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text = std::string(kHeardPositionMarker) + "\r\n"
        + std::string(reinterpret_cast<const char*>(data), size);
    HeardPositions first(64);
    readHeardPositionFile(text, first);
    const std::string written = heardPositionFileText(first);
    if (!isHeardPositionFile(written))
        __builtin_trap();
    std::string_view records = std::string_view(written).substr(written.find("\r\n") + 2);
    while (!records.empty()) {
        const auto end = records.find("\r\n");
        if (end == std::string_view::npos)
            __builtin_trap();
        const std::string_view record = records.substr(0, end);
        if (std::count(record.begin(), record.end(), '|') != 9
            || record.find_first_of(",\"\r\n") != std::string_view::npos)
            __builtin_trap();
        records = records.substr(end + 2);
    }
    // Read in pieces, the same book.
    HeardPositions pieces(64);
    HeardPositionFileReader reader(pieces);
    const std::size_t cut = text.size() / 3 + size % 7;
    reader.feed(std::string_view(text).substr(0, cut));
    reader.feed(std::string_view(text).substr(std::min(cut, text.size())));
    reader.finish();
    if (heardPositionFileText(pieces) != written)
        __builtin_trap();
    HeardPositions second(64);
    if (readHeardPositionFile(written, second) != first.size()
        || heardPositionFileText(second) != written)
        __builtin_trap();
    return 0;
}
