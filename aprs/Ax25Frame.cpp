#include "Ax25Frame.h"

#include <cstdint>

namespace relaywatch {

namespace {

    constexpr std::size_t kAddressBytes = 7;
    constexpr std::size_t kMaxAddresses = 2 + kMaxAx25Digipeaters;

    bool isCallCharacter(unsigned char c) noexcept
    {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    }

    // Appends the call of one address field; false if its characters are not a padded call sign.
    bool appendCall(const unsigned char* address, std::string& out) noexcept
    {
        std::size_t length = 0;
        while (length < 6 && (address[length] & 1) == 0 && isCallCharacter(address[length] >> 1))
            ++length;
        if (length == 0)
            return false;
        for (std::size_t i = length; i < 6; ++i)
            if (address[i] != (' ' << 1))
                return false;
        for (std::size_t i = 0; i < length; ++i)
            out.push_back(static_cast<char>(address[i] >> 1));
        const unsigned ssid = (address[6] >> 1) & 0x0F;
        if (ssid != 0) {
            out.push_back('-');
            if (ssid >= 10)
                out.push_back('1');
            out.push_back(static_cast<char>('0' + ssid % 10));
        }
        return true;
    }

} // namespace

std::string_view ax25ErrorText(Ax25Error error) noexcept
{
    switch (error) {
    case Ax25Error::None:
        return "";
    case Ax25Error::TooShort:
        return "too short";
    case Ax25Error::BadAddress:
        return "bad address";
    case Ax25Error::TooManyDigipeaters:
        return "too many digipeaters";
    case Ax25Error::NotUiFrame:
        return "not a UI frame";
    case Ax25Error::NotAprsProtocol:
        return "not APRS protocol";
    case Ax25Error::TooLong:
        return "too long";
    }
    return "unknown";
}

Ax25Error decodeAx25UiFrame(std::string_view frame, std::string& tnc2)
{
    tnc2.clear();
    if (frame.size() > kMaxAx25FrameBytes)
        return Ax25Error::TooLong;
    const auto* bytes = reinterpret_cast<const unsigned char*>(frame.data());

    // Find the end of the address field: the address whose extension bit is set.
    std::size_t addresses = 0;
    for (;;) {
        if ((addresses + 1) * kAddressBytes > frame.size())
            return Ax25Error::TooShort;
        const bool last = (bytes[addresses * kAddressBytes + 6] & 1) != 0;
        ++addresses;
        if (last)
            break;
        if (addresses == kMaxAddresses)
            return Ax25Error::TooManyDigipeaters;
    }
    if (addresses < 2)
        return Ax25Error::BadAddress; // the destination cannot end the field
    const std::size_t infoStart = addresses * kAddressBytes + 2;
    if (infoStart > frame.size())
        return Ax25Error::TooShort;
    const unsigned char control = bytes[infoStart - 2];
    if ((control & ~0x10u) != 0x03)
        return Ax25Error::NotUiFrame;
    if (bytes[infoStart - 1] != 0xF0)
        return Ax25Error::NotAprsProtocol;

    std::size_t lastRepeated = 0; // 1-based digipeater index, 0 for none
    for (std::size_t i = 2; i < addresses; ++i)
        if (bytes[i * kAddressBytes + 6] & 0x80)
            lastRepeated = i - 1;

    tnc2.reserve(addresses * 10 + frame.size() - infoStart + 1);
    if (!appendCall(bytes + kAddressBytes, tnc2))
        return Ax25Error::BadAddress;
    tnc2.push_back('>');
    if (!appendCall(bytes, tnc2))
        return Ax25Error::BadAddress;
    for (std::size_t i = 2; i < addresses; ++i) {
        tnc2.push_back(',');
        if (!appendCall(bytes + i * kAddressBytes, tnc2))
            return Ax25Error::BadAddress;
        if (i - 1 == lastRepeated)
            tnc2.push_back('*');
    }
    tnc2.push_back(':');
    tnc2.append(frame.substr(infoStart));
    return Ax25Error::None;
}

} // namespace relaywatch
