// Any bytes as a KISS stream, fed whole and in pieces of random sizes (drawn from the input's
// last byte): both give the same frames and counts; every frame fits the limit and names a port
// 0-15; every decoded AX.25 frame renders as TNC2 text of the documented shape, ending in the
// frame's own information field.
#include "aprs/Ax25Frame.h"
#include "aprs/KissDeframer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using namespace relaywatch;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// CALL or CALL-SSID: 1 to 6 upper-case letters or digits, SSID 1-15 without a leading zero.
bool isCall(std::string_view text)
{
    const std::size_t dash = text.find('-');
    const std::string_view call = text.substr(0, dash);
    if (call.empty() || call.size() > 6)
        return false;
    for (const char c : call)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    if (dash == std::string_view::npos)
        return true;
    const std::string_view ssid = text.substr(dash + 1);
    if (ssid.empty() || ssid.size() > 2 || ssid[0] == '0')
        return false;
    int value = 0;
    for (const char c : ssid) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= 15;
}

void checkTnc2(std::string_view frame, const std::string& tnc2)
{
    const std::size_t colon = tnc2.find(':');
    check(colon != std::string::npos);
    const std::string_view address = std::string_view(tnc2).substr(0, colon);
    const std::size_t arrow = address.find('>');
    check(arrow != std::string_view::npos);
    check(isCall(address.substr(0, arrow)));
    std::string_view rest = address.substr(arrow + 1);
    std::size_t calls = 0, stars = 0;
    for (;;) {
        const std::size_t comma = rest.find(',');
        std::string_view call = rest.substr(0, comma);
        if (!call.empty() && call.back() == '*') {
            check(calls > 0); // never on the destination
            call.remove_suffix(1);
            ++stars;
        }
        check(isCall(call));
        ++calls;
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    check(calls >= 1 && calls <= 1 + kMaxAx25Digipeaters && stars <= 1);
    // The information field is the frame's tail after the addresses, control and PID.
    const std::size_t addressBytes = (1 + calls) * 7;
    check(frame.size() >= addressBytes + 2);
    check(std::string_view(tnc2).substr(colon + 1) == frame.substr(addressBytes + 2));
}

struct Result {
    std::vector<std::pair<unsigned, std::string>> frames;
    std::uint64_t dropped[kKissDropReasonCount] = {};
    bool operator==(const Result& other) const
    {
        return frames == other.frames
            && std::equal(dropped, dropped + kKissDropReasonCount, other.dropped);
    }
};

Result deframe(std::string_view bytes, const std::vector<std::size_t>& pieces)
{
    KissDeframer deframer;
    Result result;
    std::string tnc2;
    std::size_t at = 0;
    for (std::size_t piece : pieces) {
        deframer.push(bytes.substr(at, piece), [&](const KissFrame& frame) {
            check(frame.port <= 15);
            check(frame.bytes.size() <= KissDeframer::kMaxFrameBytes);
            result.frames.emplace_back(frame.port, std::string(frame.bytes));
            if (decodeAx25UiFrame(frame.bytes, tnc2) == Ax25Error::None)
                checkTnc2(frame.bytes, tnc2);
        });
        at += piece;
    }
    check(at == bytes.size());
    for (std::size_t i = 0; i < kKissDropReasonCount; ++i)
        result.dropped[i] = deframer.dropped(static_cast<KissDropReason>(i));
    check(deframer.framesDelivered() == result.frames.size());
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const Result whole = deframe(bytes, { size });

    std::minstd_rand random(size ? data[size - 1] : 0);
    std::vector<std::size_t> pieces;
    for (std::size_t left = size; left > 0;) {
        const std::size_t piece = std::min<std::size_t>(left, 1 + random() % 16);
        pieces.push_back(piece);
        left -= piece;
    }
    check(deframe(bytes, pieces) == whole);

    // The frame on its own, as a caller without KISS would hand it.
    std::string tnc2;
    if (decodeAx25UiFrame(bytes, tnc2) == Ax25Error::None)
        checkTnc2(bytes, tnc2);
    return 0;
}
