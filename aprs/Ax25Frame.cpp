/*
 * Turns a raw AX.25 UI frame into a TNC2 monitor line. The address field is measured first, then
 * the control and protocol bytes are checked, and only then is text written, through one output
 * pointer that each address moves forward. The text is sized for the worst case beforehand and
 * trimmed at the end; a failed decode leaves it empty.
 */
#include "aprs/Ax25Frame.h"

#include <cstdint>
#include <cstring>

namespace relaywatch {

namespace {

constexpr std::size_t kAddressBytes = 7;
constexpr std::size_t kMaxAddresses = 2 + kMaxAx25Digipeaters;

bool isCallCharacter(unsigned char c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

Ax25Error badAddress(std::string& tnc2) noexcept
{
    tnc2.clear();
    return Ax25Error::BadAddress;
}

// The most one address adds to the text: six characters, "-15", "*" and a separator.
constexpr std::size_t kMaxRenderedAddress = 6 + 3 + 1 + 1;

// Writes the call of one address field at out and moves out past it; false if its characters
// are not a padded call sign.
bool writeCall(const unsigned char* address, char*& out) noexcept
{
    // Call characters arrive shifted left one bit, so 'A' (0x41) is 0x82. A byte with its low bit
    // set stops the scan and gets the address rejected.
    std::size_t length = 0;
    while (length < 6 && (address[length] & 1) == 0 && isCallCharacter(address[length] >> 1))
        ++length;
    if (length == 0)
        return false;
    for (std::size_t i = length; i < 6; ++i)
        if (address[i] != (' ' << 1))
            return false;
    for (std::size_t i = 0; i < length; ++i)
        *out++ = static_cast<char>(address[i] >> 1);
    // The SSID is bits 1 to 4: 0x76 gives 11, written "-11". Zero is left out.
    const unsigned ssid = (address[6] >> 1) & 0x0F;
    if (ssid != 0) {
        *out++ = '-';
        if (ssid >= 10)
            *out++ = '1';
        *out++ = static_cast<char>('0' + ssid % 10);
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
        // Tested before the address's last byte is read, so a truncated frame is not read past its
        // end.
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
    // The mask drops the poll/final bit, so 0x03 and 0x13 both pass.
    if ((control & ~0x10u) != 0x03)
        return Ax25Error::NotUiFrame;
    if (bytes[infoStart - 1] != 0xF0)
        return Ax25Error::NotAprsProtocol;

    // Later digipeaters overwrite earlier ones: with the bit set on the first two of three, this
    // ends as 2 and only the second gets the "*".
    std::size_t lastRepeated = 0; // 1-based digipeater index, 0 for none
    for (std::size_t i = 2; i < addresses; ++i)
        if (bytes[i * kAddressBytes + 6] & 0x80)
            lastRepeated = i - 1;

    const std::string_view information = frame.substr(infoStart);
    // Room for the longest form of every address lets the writes through out go without bounds
    // checks.
    tnc2.resize(addresses * kMaxRenderedAddress + information.size());
    char* const start = tnc2.data();
    char* out = start;
    // The frame holds the destination first, but the text starts with the source, so the second
    // address is written first.
    if (!writeCall(bytes + kAddressBytes, out))
        return badAddress(tnc2);
    *out++ = '>';
    if (!writeCall(bytes, out))
        return badAddress(tnc2);
    for (std::size_t i = 2; i < addresses; ++i) {
        *out++ = ',';
        if (!writeCall(bytes + i * kAddressBytes, out))
            return badAddress(tnc2);
        if (i - 1 == lastRepeated)
            *out++ = '*';
    }
    *out++ = ':';
    if (!information.empty())
        std::memcpy(out, information.data(), information.size());
    // The copy did not move out, so the information's size is added to what the addresses took.
    tnc2.resize(static_cast<std::size_t>(out - start) + information.size());
    return Ax25Error::None;
}

} // namespace relaywatch
