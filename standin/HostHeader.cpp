#include "HostHeader.h"

namespace relaywatch {

std::string hostHeader(
    std::string_view tnc2, const Tnc2Split& split, HeardPacket::Path path, int port)
{
    if (path == HeardPacket::Path::Internet)
        return std::string(tnc2.substr(0, split.colon + 1));
    const std::string portText = std::to_string(port);
    std::string header;
    header.reserve(split.colon + 6 + portText.size());
    header.append(tnc2.substr(0, split.colon));
    header.append(" Port=");
    header.append(portText);
    return header;
}

} // namespace relaywatch
