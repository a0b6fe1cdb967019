// Any bytes as a capture, fed whole and in random pieces: both give the same packets and
// counts, and every packet's header is its call sign, ">" and the rest of an address part
// (no line end, no control byte), in the internet form (ending in its one ":") or the radio
// form (ending in " Port=" and a port number).
#include "feeds/CaptureDecoder.h"
#include "standin/HostHeader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace relaywatch;

namespace {

constexpr std::size_t kMaxLine = 512; // small, so the fuzzer reaches the limit

std::vector<HeardPacket> drain(CaptureDecoder& decoder)
{
    std::vector<HeardPacket> packets;
    while (decoder.hasPacket())
        packets.push_back(decoder.takePacket());
    return packets;
}

bool isAddressPart(std::string_view text)
{
    for (const unsigned char c : text)
        if (c < 0x20 || c == 0x7f || c == ':')
            return false;
    return true;
}

bool isRadioPort(std::string_view text)
{
    if (text.empty() || text.size() > 3)
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

void checkHeader(const HeardPacket& packet)
{
    const Tnc2Split split = splitTnc2Line(packet.tnc2);
    if (split.kind != Tnc2LineKind::Packet)
        __builtin_trap();
    // The one-pass internet test agrees with the plain one, and the split travelled right.
    if (split.internet != cameThroughInternet(std::string_view(packet.tnc2).substr(0, split.colon))
        || split.mark != packet.mark || split.colon != packet.colon)
        __builtin_trap();
    const std::string header = hostHeader(packet.tnc2, split, packet.path, packet.port);
    const std::string call = packet.tnc2.substr(0, split.mark);
    if (call.find(' ') != std::string::npos)
        __builtin_trap();
    if (call.empty() || call.find('>') != std::string::npos
        || header.compare(0, call.size() + 1, call + ">") != 0)
        __builtin_trap();
    std::string_view address = header;
    if (!address.empty() && address.back() == ':') {
        address.remove_suffix(1);
    } else {
        const auto port = address.rfind(" Port=");
        if (port == std::string_view::npos || !isRadioPort(address.substr(port + 6)))
            __builtin_trap();
        address = address.substr(0, port);
    }
    if (!isAddressPart(address))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    std::uint32_t random = data[0] | data[1] << 8 | data[2] << 16 | std::uint32_t(data[3]) << 24;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 4, size - 4);
    const CaptureForm form = static_cast<CaptureForm>(random % 3);

    CaptureDecoder whole(form, kMaxLine);
    whole.feed(bytes);
    whole.finish();
    const std::vector<HeardPacket> expected = drain(whole);

    CaptureDecoder pieces(form, kMaxLine);
    std::vector<HeardPacket> got;
    for (std::size_t at = 0; at < bytes.size();) {
        random = random * 1664525u + 1013904223u;
        const std::size_t length = 1 + (random >> 24) % 64;
        pieces.feed(bytes.substr(at, length));
        at += length;
        for (auto& packet : drain(pieces))
            got.push_back(std::move(packet));
    }
    pieces.finish();
    for (auto& packet : drain(pieces))
        got.push_back(std::move(packet));

    if (got.size() != expected.size() || pieces.counts().skipped() != whole.counts().skipped())
        __builtin_trap();
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (got[i].tnc2 != expected[i].tnc2 || got[i].path != expected[i].path)
            __builtin_trap();
        checkHeader(got[i]);
    }
    return 0;
}
