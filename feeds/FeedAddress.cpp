/*
 * Splits the addresses a user types into their parts and checks each part. Both parsers cut at the
 * last colon, except for a bracketed host, which is cut at the first ']'. They return at the first
 * problem with its text in error, and fill in the address only after every check has passed.
 * Numbers go through readNumber, which holds them to the caller's range.
 */
#include "feeds/FeedAddress.h"

#include <charconv>

namespace relaywatch {

namespace {

// A decimal number within [low, high], digits only.
bool readNumber(std::string_view text, std::int64_t low, std::int64_t high, std::int64_t& value)
{
    // Ten digits at most always fit an int64, so the conversion cannot overflow.
    if (text.empty() || text.size() > 10)
        return false;
    // from_chars would accept a leading minus, so digits are checked first. Leading zeros pass:
    // "0080" reads as 80.
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value >= low
        && value <= high;
}

bool hasSpaceOrControl(std::string_view text)
{
    for (const char c : text) {
        // Compared as unsigned, so bytes from 0x80 up, as in UTF-8 names, are not taken for
        // control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= ' ' || byte == 0x7F)
            return true;
    }
    return false;
}

} // namespace

std::string HostPort::text() const
{
    // Only an IPv6 host holds a colon, so "::1" with port 14580 becomes "[::1]:14580", which
    // parseHostPort reads back.
    const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return shown + ":" + std::to_string(port);
}

AddressParse<HostPort> parseHostPort(std::string_view text)
{
    AddressParse<HostPort> result;
    std::string_view host;
    std::string_view port;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string_view::npos) {
            result.error = "no ']' after the IPv6 address";
            return result;
        }
        // For "[::1]:14580" close is 4, so host is "::1" and rest is ":14580".
        host = text.substr(1, close - 1);
        const std::string_view rest = text.substr(close + 1);
        if (rest.empty() || rest.front() != ':') {
            result.error = "no ':PORT' after ']'";
            return result;
        }
        port = rest.substr(1);
        // Refuses "[example]:80", and also "[]:80", whose empty host has no colon either.
        if (host.find(':') == std::string_view::npos) {
            result.error = "brackets are only for IPv6 addresses";
            return result;
        }
    } else {
        const auto colon = text.rfind(':');
        if (colon == std::string_view::npos) {
            result.error = "no ':PORT'";
            return result;
        }
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
        // A colon left over before the last one means a bare IPv6 address: "::1:14580" would split
        // into "::1" and "14580".
        if (host.find(':') != std::string_view::npos) {
            result.error = "write an IPv6 address in brackets, as in [::1]:14580";
            return result;
        }
    }
    if (host.empty()) {
        result.error = "no host before ':PORT'";
        return result;
    }
    if (hasSpaceOrControl(host)) {
        result.error = "the host name holds a space or a control character";
        return result;
    }
    std::int64_t number = 0;
    if (!readNumber(port, 1, 65535, number)) {
        result.error = "the port is not a number from 1 to 65535";
        return result;
    }
    result.address.host = std::string(host);
    result.address.port = static_cast<std::uint16_t>(number);
    return result;
}

AddressParse<SerialDevice> parseSerialDevice(std::string_view text, std::int32_t defaultBaud)
{
    AddressParse<SerialDevice> result;
    std::string_view device = text;
    std::int32_t baud = defaultBaud;
    // What follows the last colon must be a speed, so "/dev/a:b" is refused while "/dev/a:b:9600"
    // gives the device "/dev/a:b". A trailing colon with nothing after it is refused too.
    const auto colon = text.rfind(':');
    if (colon != std::string_view::npos) {
        std::int64_t number = 0;
        if (!readNumber(text.substr(colon + 1), 50, 4000000, number)) {
            result.error = "the speed after ':' is not a number from 50 to 4000000";
            return result;
        }
        device = text.substr(0, colon);
        baud = static_cast<std::int32_t>(number);
    }
    if (device.empty()) {
        result.error = "no device";
        return result;
    }
    result.address.device = std::string(device);
    result.address.baud = baud;
    return result;
}

} // namespace relaywatch
