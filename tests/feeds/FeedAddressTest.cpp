/*
 * Checks the parsing of feed addresses given as text: host and port for network feeds, device and
 * optional speed for serial ones. Each parser returns a result whose ok() must be tested before
 * its address is used, with an error text for the user when it fails.
 */
#include "feeds/FeedAddress.h"

#include <gtest/gtest.h>

using namespace relaywatch;

TEST(FeedAddressTest, HostPortForms)
{
    struct Case {
        const char* text;
        const char* host;
        int port;
        const char* shown;
    };
    // An IPv6 host needs brackets on input; host holds it without them and text() puts them back.
    // Ports 1 and 65535 are the ends of the accepted range.
    const Case cases[] = {
        { "euro.aprs2.net:14580", "euro.aprs2.net", 14580, "euro.aprs2.net:14580" },
        { "127.0.0.1:8001", "127.0.0.1", 8001, "127.0.0.1:8001" },
        { "[::1]:14580", "::1", 14580, "[::1]:14580" },
        { "[2001:db8::5]:1", "2001:db8::5", 1, "[2001:db8::5]:1" },
        { "localhost:65535", "localhost", 65535, "localhost:65535" },
    };
    for (const Case& c : cases) {
        const auto parsed = parseHostPort(c.text);
        ASSERT_TRUE(parsed.ok()) << c.text << ": " << parsed.error;
        EXPECT_EQ(parsed.address.host, c.host) << c.text;
        EXPECT_EQ(parsed.address.port, c.port) << c.text;
        EXPECT_EQ(parsed.address.text(), c.shown) << c.text;
    }
}

TEST(FeedAddressTest, BadHostPortsSayWhy)
{
    const char* const bad[] = {
        "",
        "host",
        "host:",
        ":14580",
        "host:0",
        "host:65536",
        "host:80x",
        "host:-1",
        "host: 80",
        "::1:14580",
        "[::1]",
        "[::1]14580",
        "[::1:14580",
        "[127.0.0.1]:80",
        "[]:80",
        "ho st:80",
        "host\r\n:80",
        "host:99999999999999999999",
    };
    for (const char* text : bad) {
        const auto parsed = parseHostPort(text);
        EXPECT_FALSE(parsed.ok()) << "'" << text << "' was taken";
    }
    // Without brackets the last colon could belong to the address or start the port, so the error
    // spells out the bracketed form.
    EXPECT_NE(parseHostPort("::1:14580").error.find("[::1]:14580"), std::string::npos);
}

TEST(FeedAddressTest, SerialDeviceWithAndWithoutSpeed)
{
    struct Case {
        const char* text;
        const char* device;
        int baud;
    };
    const Case cases[] = {
        { "/dev/ttyUSB0", "/dev/ttyUSB0", 9600 },
        { "/dev/ttyUSB0:1200", "/dev/ttyUSB0", 1200 },
        { "/dev/pts/7:115200", "/dev/pts/7", 115200 },
    };
    for (const Case& c : cases) {
        // The second argument is the speed used when the text names none, as in the first case.
        const auto parsed = parseSerialDevice(c.text, 9600);
        ASSERT_TRUE(parsed.ok()) << c.text << ": " << parsed.error;
        EXPECT_EQ(parsed.address.device, c.device);
        EXPECT_EQ(parsed.address.baud, c.baud);
    }
    // An empty speed after the colon is an error, not a request for the fallback, and 10 is
    // refused although it is a number.
    for (const char* text : { "", ":9600", "/dev/ttyS0:", "/dev/ttyS0:fast", "/dev/ttyS0:10" })
        EXPECT_FALSE(parseSerialDevice(text, 9600).ok()) << "'" << text << "' was taken";
}
