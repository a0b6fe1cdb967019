/*
 * Builds a fixed-seed stream of TNC2 lines for benchmarks to parse. makePacketMix draws everything
 * from one generator: mixInformation picks a kind of packet and sets the destination that goes
 * with it, mixCall supplies the sender, and the pieces are joined in one buffer. Adding, removing
 * or reordering a draw shifts the packets after it, so results no longer compare with earlier
 * runs.
 */
#pragma once

// A reproducible mix of TNC2 lines as a busy feed hears them: uncompressed, compressed and
// Mic-E positions, objects, items, NMEA, third-party traffic, and packets without a position.

#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace relaywatch::bench {

inline std::string mixCall(std::mt19937& random)
{
    std::string call = "K0";
    call[1] = static_cast<char>('0' + random() % 10);
    for (int i = 0; i < 3; ++i)
        call += static_cast<char>('A' + random() % 26);
    if (random() % 2)
        call += "-" + std::to_string(1 + random() % 15);
    return call;
}

inline std::string mixLatitude(std::mt19937& random)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02u%02u.%02u%c", unsigned(random() % 90),
        unsigned(random() % 60), unsigned(random() % 100), random() % 2 ? 'N' : 'S');
    return text;
}

inline std::string mixLongitude(std::mt19937& random)
{
    char text[16];
    std::snprintf(text, sizeof text, "%03u%02u.%02u%c", unsigned(random() % 180),
        unsigned(random() % 60), unsigned(random() % 100), random() % 2 ? 'E' : 'W');
    return text;
}

inline std::string mixBase91(std::mt19937& random)
{
    std::string text;
    for (int i = 0; i < 4; ++i)
        text += static_cast<char>('!' + random() % 91);
    // Each character is a base-91 digit counted from '!'. With a first digit of at most 29 the
    // value stays below 30 * 91^3 = 22,607,130, which as a compressed latitude (90 - value /
    // 380926) is north of 30 degrees.
    text[0] = static_cast<char>('!' + random() % 30); // keeps the value in range
    return text;
}

inline std::string mixInformation(std::mt19937& random, std::string& destination)
{
    destination = "APRS";
    // Twenty equally likely draws, so the number of case labels sets a kind's share: five for
    // plain uncompressed positions give 25%, three for Mic-E 15%.
    switch (random() % 20) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
        return "!" + mixLatitude(random) + "/" + mixLongitude(random) + "-PHG2360 home station";
    case 5:
    case 6:
        return "@092345z" + mixLatitude(random) + "/" + mixLongitude(random) + ">088/036/A=001234";
    case 7:
    case 8:
    case 9:
        return "=/" + mixBase91(random) + mixBase91(random) + ">7P[ compressed";
    case 10:
    case 11:
    case 12: {
        destination = "T2SP0W";
        // Mic-E carries its latitude in the destination, so this digit moves the station by whole
        // degrees.
        destination[1] = static_cast<char>('0' + random() % 10);
        return "`c51!f?>/]\"3x}=";
    }
    case 13:
        return ";LEADER   *092345z" + mixLatitude(random) + "/" + mixLongitude(random) + ">";
    case 14:
        return ")AID #2!" + mixLatitude(random) + "/" + mixLongitude(random) + "A";
    case 15:
        return "$GPRMC,063909,A,3349.4302,N,11700.3721,W,43.022,89.3,291099,13.6,E*52";
    case 16:
        return "}" + mixCall(random) + ">APRS,TCPIP,IGATE*:!" + mixLatitude(random) + "/"
            + mixLongitude(random) + "-";
    case 17:
        return ">Status: on the air";
    case 18:
        return ":N0CALL   :message text{001";
    default:
        return "T#005,199,000,255,073,123,01101001";
    }
}

// count lines, each ending in "\n"; views point into the returned buffer.
struct PacketMix {
    std::string bytes;
    std::vector<std::string_view> lines;
};

inline PacketMix makePacketMix(std::size_t count)
{
    std::mt19937 random(20261223);
    PacketMix mix;
    std::vector<std::size_t> ends;
    for (std::size_t i = 0; i < count; ++i) {
        std::string destination;
        const std::string information = mixInformation(random, destination);
        const std::string source = mixCall(random);
        mix.bytes += source + ">" + destination + ",WIDE1-1,WIDE2-1:" + information;
        ends.push_back(mix.bytes.size());
        mix.bytes += '\n';
    }
    // Views are made only now because appending can move the buffer. With ends at 50 and 101, the
    // second view starts at 51 and is 50 long, without its newline.
    std::size_t start = 0;
    for (const std::size_t end : ends) {
        mix.lines.emplace_back(mix.bytes.data() + start, end - start);
        start = end + 1;
    }
    return mix;
}

} // namespace relaywatch::bench
