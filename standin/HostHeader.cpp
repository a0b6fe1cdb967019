#include "standin/HostHeader.h"

#include <charconv>

namespace relaywatch {

std::string hostHeader(
    std::string_view tnc2, const Tnc2Split& split, HeardPacket::Path path, int port)
{
    std::string header;
    hostHeader(header, tnc2, split, path, port);
    return header;
}

void hostHeader(std::string& header, std::string_view tnc2, const Tnc2Split& split,
    HeardPacket::Path path, int port)
{
    // Only the address part and its colon are copied; the rest is as for a whole text.
    header.assign(tnc2.substr(0, split.colon + 1));
    makeHostHeader(header, split, path, port);
}

void makeHostHeader(std::string& text, const Tnc2Split& split, HeardPacket::Path path, int port)
{
    if (path == HeardPacket::Path::Internet) {
        text.resize(split.colon + 1);
        return;
    }
    char portText[16];
    const auto written = std::to_chars(portText, portText + sizeof portText, port).ptr;
    text.resize(split.colon);
    text.append(" Port=");
    text.append(portText, static_cast<std::size_t>(written - portText));
}

} // namespace relaywatch
