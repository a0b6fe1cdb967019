#pragma once

// Builds AX.25 UI frames and KISS byte streams for the tests, written from the frame layout
// (address bytes shifted left, SSID byte with H/C bit and extension bit), not from the decoder.

#include <string>
#include <vector>

namespace relaywatch::testing {

struct Ax25Address {
    std::string call; // up to 6 characters
    unsigned ssid = 0;
    bool hBit = false; // H on digipeaters, C on destination and source
};

inline void appendAddress(std::string& frame, const Ax25Address& address, bool last)
{
    std::string padded = address.call;
    padded.resize(6, ' ');
    for (char c : padded)
        frame.push_back(static_cast<char>(static_cast<unsigned char>(c) << 1));
    unsigned ssidByte = 0x60 | ((address.ssid & 0x0F) << 1);
    if (address.hBit)
        ssidByte |= 0x80;
    if (last)
        ssidByte |= 0x01;
    frame.push_back(static_cast<char>(ssidByte));
}

// destination, source, digipeaters..., control, PID, information.
inline std::string uiFrame(const Ax25Address& destination, const Ax25Address& source,
    const std::vector<Ax25Address>& digipeaters, const std::string& information,
    unsigned char control = 0x03, unsigned char pid = 0xF0)
{
    std::string frame;
    appendAddress(frame, destination, false);
    appendAddress(frame, source, digipeaters.empty());
    for (std::size_t i = 0; i < digipeaters.size(); ++i)
        appendAddress(frame, digipeaters[i], i + 1 == digipeaters.size());
    frame.push_back(static_cast<char>(control));
    frame.push_back(static_cast<char>(pid));
    return frame + information;
}

// A KISS frame: FEND, type byte (port << 4 | command) and bytes, escaped, FEND. Port 12's data
// type byte is 0xC0 itself and is escaped like any other.
inline std::string kissFrame(const std::string& bytes, unsigned port = 0, unsigned command = 0)
{
    std::string out;
    out.push_back(static_cast<char>(0xC0));
    for (char c : static_cast<char>((port << 4) | command) + bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b == 0xC0) {
            out.push_back(static_cast<char>(0xDB));
            out.push_back(static_cast<char>(0xDC));
        } else if (b == 0xDB) {
            out.push_back(static_cast<char>(0xDB));
            out.push_back(static_cast<char>(0xDD));
        } else {
            out.push_back(c);
        }
    }
    out.push_back(static_cast<char>(0xC0));
    return out;
}

} // namespace relaywatch::testing
