/*
 * Packs a station's relay uses into a compact run of bytes and reads them back. Each use is seven
 * numbers in a fixed order, with no count or separator, so packAll and unpackAll must agree on
 * that order exactly. Numbers take seven bits per byte, and signed ones are first folded so that
 * small negative values stay short too. Packing replaces the target string, while unpacking
 * appends to the list it is given.
 */
#include "history/PackedRelays.h"

#include <cstdint>
#include <limits>

namespace relaywatch {

namespace {

// Writes the low seven bits first, with the high bit set on every byte but the last: 300 becomes
// 0xAC 0x02. Ten bytes are enough, since 64 bits need nine groups of seven and one bit more.
void putNumber(std::string& bytes, std::uint64_t value)
{
    char run[10];
    int n = 0;
    while (value >= 0x80) {
        run[n++] = static_cast<char>(value | 0x80);
        value >>= 7;
    }
    run[n++] = static_cast<char>(value);
    bytes.append(run, static_cast<std::size_t>(n));
}

// Signed values (times, their differences) as small numbers near zero either way.
std::uint64_t zigzag(std::int64_t value)
{
    // The right shift spreads the sign over all bits, so 0, -1, 1, -2 become 0, 1, 2, 3.
    return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
}

std::int64_t unzigzag(std::uint64_t value)
{
    // The lowest bit holds the sign: 3 gives 1 ^ -1, which is -2.
    return static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
}

// Walks over bytes it does not own, so they must outlive it. After number() returns false the
// position may be inside a number, and reading on would give nonsense.
class Reader {
public:
    explicit Reader(std::string_view bytes)
        : m_at(bytes.data())
        , m_end(bytes.data() + bytes.size())
    {
    }
    bool done() const { return m_at == m_end; }
    bool number(std::uint64_t& value)
    {
        value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (m_at == m_end)
                return false;
            const auto byte = static_cast<unsigned char>(*m_at++);
            // The tenth byte has room for bit 63 alone, so anything above 1, a continuation bit
            // included, is refused.
            if (shift == 63 && byte > 1)
                return false; // beyond 64 bits
            value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
            if ((byte & 0x80) == 0)
                return true;
        }
        return false;
    }

private:
    const char* m_at;
    const char* m_end;
};

template <typename Uses> void packAll(const Uses& relays, std::string& bytes)
{
    bytes.clear();
    for (const RelayUse& use : relays) {
        putNumber(bytes, use.relay);
        putNumber(bytes, use.packets);
        putNumber(bytes, use.radioPackets);
        putNumber(bytes, use.internetPackets);
        putNumber(bytes, zigzag(use.firstHeard));
        // The last time is kept as its distance from the first: 1000 and 1060 store 60, which
        // zigzag makes 120, a single byte. Subtracting as unsigned wraps where signed arithmetic
        // could overflow, and unpackAll adds the same way to get the exact value back.
        putNumber(bytes,
            zigzag(static_cast<std::int64_t>(static_cast<std::uint64_t>(use.lastHeard)
                - static_cast<std::uint64_t>(use.firstHeard))));
        putNumber(bytes, zigzag(use.port));
    }
}

template <typename Uses> bool unpackAll(std::string_view bytes, Uses& relays)
{
    Reader in(bytes);
    while (!in.done()) {
        std::uint64_t relay, packets, radio, internet, first, span, port;
        if (!in.number(relay) || !in.number(packets) || !in.number(radio) || !in.number(internet)
            || !in.number(first) || !in.number(span) || !in.number(port))
            return false;
        const std::int64_t portValue = unzigzag(port);
        // Checked before the casts below, which would otherwise quietly cut an oversized id or
        // port down to a different one.
        if (relay > std::numeric_limits<std::uint32_t>::max()
            || portValue < std::numeric_limits<int>::min()
            || portValue > std::numeric_limits<int>::max())
            return false;
        RelayUse use;
        use.relay = static_cast<std::uint32_t>(relay);
        use.packets = packets;
        use.radioPackets = radio;
        use.internetPackets = internet;
        use.firstHeard = unzigzag(first);
        use.lastHeard = static_cast<std::int64_t>(static_cast<std::uint64_t>(use.firstHeard)
            + static_cast<std::uint64_t>(unzigzag(span)));
        use.port = static_cast<int>(portValue);
        // A use is added only when all seven numbers were read and in range, so a failure leaves
        // whole uses behind.
        relays.push_back(use);
    }
    return true;
}

} // namespace

void packRelays(const std::vector<RelayUse>& relays, std::string& bytes)
{
    packAll(relays, bytes);
}

void packRelayList(const RelayUses& relays, std::string& bytes)
{
    packAll(relays, bytes);
}

bool unpackRelays(std::string_view bytes, std::vector<RelayUse>& relays)
{
    return unpackAll(bytes, relays);
}

bool unpackRelays(std::string_view bytes, RelayUses& relays)
{
    return unpackAll(bytes, relays);
}

} // namespace relaywatch
