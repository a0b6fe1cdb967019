// Any bytes as a position text: neither conversion fails, and each gives a number the plot can
// use (finite, and 0 or -1 where the text cannot be read).
#include "positions/PositionText.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

using namespace relaywatch;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const bool latitude : { true, false }) {
        const double degrees = convertRXLatORLonToDecimal(text, latitude);
        if (!std::isfinite(degrees))
            __builtin_trap();
    }
    const float regrouped = convertLatORLontoDecimal(text);
    if (!std::isfinite(regrouped))
        __builtin_trap();
    return 0;
}
