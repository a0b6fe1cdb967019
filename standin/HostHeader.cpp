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

namespace {

void appendPortNote(std::string& header, int port)
{
    char portText[16];
    const auto written = std::to_chars(portText, portText + sizeof portText, port).ptr;
    header.append(" Port=");
    header.append(portText, static_cast<std::size_t>(written - portText));
}

} // namespace

void hostHeader(std::string& header, std::string_view tnc2, const Tnc2Split& split,
    HeardPacket::Path path, int port)
{
    if (path == HeardPacket::Path::Internet) {
        header.assign(tnc2.substr(0, split.colon + 1));
        return;
    }
    header.assign(tnc2.substr(0, split.colon));
    appendPortNote(header, port);
}

void makeHostHeader(std::string& text, const Tnc2Split& split, HeardPacket::Path path, int port)
{
    if (path == HeardPacket::Path::Internet) {
        text.resize(split.colon + 1);
        return;
    }
    text.resize(split.colon);
    appendPortNote(text, port);
}

} // namespace relaywatch
