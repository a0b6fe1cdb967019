/*
 * Keeps a station's relay uses in one of two vectors, 24-byte compact records or full ones, and
 * hands each use out as a RelayUse value. A non-null m_full decides which vector size(), reads and
 * writes go to. push_back() and the header's count() and setRelay() test a value before storing it
 * and call widen() when the compact form cannot hold it. After that the list stays full until
 * clear() or an assignment replaces it.
 */
#include "history/RelayUses.h"

#include <limits>
#include <stdexcept>

namespace relaywatch {

namespace {

template <typename Uses> void growForOneMore(Uses& uses)
{
    // Grown by an eighth rather than doubled: thousands of stations with dozens of relays each
    // would otherwise keep a third of their room unused. A station gains its relays early, so
    // the more frequent moves are few and small.
    if (uses.size() == uses.capacity())
        uses.reserve(uses.size() + uses.size() / 8 + 4);
}

void countUp(std::uint64_t& count)
{
    if (count != std::numeric_limits<std::uint64_t>::max())
        ++count;
}

} // namespace

RelayUses::RelayUses(const RelayUses& other)
    : m_compact(other.m_compact)
    , m_full(other.m_full ? std::make_unique<std::vector<RelayUse>>(*other.m_full) : nullptr)
{
}

RelayUses& RelayUses::operator=(const RelayUses& other)
{
    if (this != &other) {
        // The copy is made before this list is touched, so a failed allocation leaves it as it
        // was; the move that follows cannot throw.
        RelayUses copy(other);
        *this = std::move(copy);
    }
    return *this;
}

RelayUse RelayUses::operator[](std::size_t at) const
{
    return m_full ? (*m_full)[at] : wideOf(m_compact[at]);
}

RelayUse RelayUses::at(std::size_t at) const
{
    if (at >= size())
        throw std::out_of_range("RelayUses::at");
    return (*this)[at];
}

bool RelayUses::fits(const RelayUse& use)
{
    // Times are signed, so the lower bound matters: -1 cast to 32 bits would come back as a time
    // in 2106.
    const auto inRange = [](std::int64_t value) { return value >= 0 && value <= kTop; };
    return use.relay <= kRelayMask && use.port >= 0 && use.port <= kTopPort && use.packets <= kTop
        && use.radioPackets <= kTop && use.internetPackets <= kTop && inRange(use.firstHeard)
        && inRange(use.lastHeard);
}

RelayUse RelayUses::wideOf(const Compact& use)
{
    RelayUse wide;
    wide.relay = use.relayAndPort & kRelayMask;
    wide.port = static_cast<int>(use.relayAndPort >> kPortShift);
    wide.packets = use.packets;
    wide.radioPackets = use.radioPackets;
    wide.internetPackets = use.internetPackets;
    wide.firstHeard = use.firstHeard;
    wide.lastHeard = use.lastHeard;
    return wide;
}

void RelayUses::push_back(const RelayUse& use)
{
    // Must come before the casts below, which would silently cut a larger value. With the ranges
    // known, relay 5 on port 2 packs as 0x02000005.
    if (!m_full && !fits(use))
        widen();
    if (m_full) {
        growForOneMore(*m_full);
        m_full->push_back(use);
        return;
    }
    growForOneMore(m_compact);
    m_compact.push_back({ use.relay | static_cast<std::uint32_t>(use.port) << kPortShift,
        static_cast<std::uint32_t>(use.packets), static_cast<std::uint32_t>(use.radioPackets),
        static_cast<std::uint32_t>(use.internetPackets), static_cast<std::uint32_t>(use.firstHeard),
        static_cast<std::uint32_t>(use.lastHeard) });
}

void RelayUses::countFull(RelayUse& use, UtcSeconds now, bool radio, bool internet, int port)
{
    countUp(use.packets);
    use.lastHeard = now;
    // Radio wins when both flags are set, and only a packet heard on the air changes the port.
    if (radio) {
        countUp(use.radioPackets);
        use.port = port;
    } else if (internet) {
        countUp(use.internetPackets);
    }
}

void RelayUses::widen()
{
    // Built apart from the members, so that running out of memory here leaves the compact list
    // whole and still in use.
    auto full = std::make_unique<std::vector<RelayUse>>();
    full->reserve(m_compact.size() + m_compact.size() / 4 + 4);
    for (const Compact& use : m_compact)
        full->push_back(wideOf(use));
    m_full = std::move(full);
    m_compact.clear();
    m_compact.shrink_to_fit();
}

void RelayUses::clear()
{
    m_compact.clear();
    m_compact.shrink_to_fit();
    // Without full records the list is compact again, even if it had been widened.
    m_full.reset();
}

} // namespace relaywatch
