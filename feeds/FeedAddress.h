#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace relaywatch {

// A TCP peer as the user wrote it: a host name, an IPv4 address or an IPv6 address (written in
// brackets on the command line, kept here without them), and a port.
struct HostPort {
    std::string host;
    std::uint16_t port = 0;

    // "host:port", with the IPv6 address in brackets again.
    std::string text() const;
};

// A serial TNC: the device and its speed.
struct SerialDevice {
    std::string device;
    std::int32_t baud = 0;
};

// Outcome of reading an address: error is empty on success and says what is wrong otherwise.
template <typename Address> struct AddressParse {
    Address address;
    std::string error;
    bool ok() const { return error.empty(); }
};

// Reads "HOST:PORT" or "[IPV6]:PORT". The port is a number from 1 to 65535; the host is not
// empty and holds no space or control byte. A bare IPv6 address without brackets is refused
// with a hint, since its last group could not be told from a port.
AddressParse<HostPort> parseHostPort(std::string_view text);

// Reads "DEVICE" or "DEVICE:BAUD". BAUD is a number from 50 to 4000000; without it the speed is
// defaultBaud. The device is not empty.
AddressParse<SerialDevice> parseSerialDevice(std::string_view text, std::int32_t defaultBaud);

} // namespace relaywatch
