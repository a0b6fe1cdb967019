#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

namespace relaywatch {

// Seconds since 1970-01-01 00:00:00 UTC.
using UtcSeconds = std::int64_t;

// One station's use of one relay.
struct RelayUse {
    // The relay's name id (RelayHistory::relayName).
    std::uint32_t relay = 0;
    // The TNC port of the last packet heard on the air through this relay; 0 for none.
    int port = 0;
    std::uint64_t packets = 0;
    // Of packets: heard on the air, and through the internet (the rest said neither).
    std::uint64_t radioPackets = 0;
    std::uint64_t internetPackets = 0;
    UtcSeconds firstHeard = 0;
    UtcSeconds lastHeard = 0;
};

// A station's relay uses, in order of first use, read as RelayUse values.
//
// Thousands of stations with dozens of uses each are held in memory for the whole run, so a use
// is kept in 24 bytes while everything in the list fits: relay ids below 2^24, ports 0 to 255,
// counts below 2^32 and times from 1970 to 2106. The first value that does not fit (a use
// loaded with more packets, a clock before 1970 or past 2106, a count that reaches 2^32) turns
// the whole list into full RelayUse records for good, so that no value is ever cut or wraps.
// Full counts stop at 2^64 - 1, which no feed reaches.
class RelayUses {
public:
    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = RelayUse;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = RelayUse;

        const_iterator() = default;
        RelayUse operator*() const { return (*m_uses)[m_at]; }
        const_iterator& operator++()
        {
            ++m_at;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator was = *this;
            ++m_at;
            return was;
        }
        bool operator==(const const_iterator& other) const { return m_at == other.m_at; }

    private:
        friend class RelayUses;
        const_iterator(const RelayUses* uses, std::size_t at)
            : m_uses(uses)
            , m_at(at)
        {
        }
        const RelayUses* m_uses = nullptr;
        std::size_t m_at = 0;
    };
    using value_type = RelayUse;
    using size_type = std::size_t;

    RelayUses() = default;
    RelayUses(const RelayUses& other);
    RelayUses& operator=(const RelayUses& other);
    RelayUses(RelayUses&&) noexcept = default;
    RelayUses& operator=(RelayUses&&) noexcept = default;
    ~RelayUses() = default;

    std::size_t size() const { return m_full ? m_full->size() : m_compact.size(); }
    bool empty() const { return size() == 0; }
    RelayUse operator[](std::size_t at) const;
    // As operator[]; throws std::out_of_range past the end.
    RelayUse at(std::size_t at) const;
    RelayUse back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

    // The relay id of the use at at, without reading the rest.
    std::uint32_t relay(std::size_t at) const
    {
        return m_full ? (*m_full)[at].relay : m_compact[at].relayAndPort & kRelayMask;
    }
    // Where the use at at lies and how long it is, to fetch it into the cache ahead.
    const void* address(std::size_t at) const
    {
        return m_full ? static_cast<const void*>(&(*m_full)[at])
                      : static_cast<const void*>(&m_compact[at]);
    }
    std::size_t recordBytes() const { return m_full ? sizeof(RelayUse) : sizeof(Compact); }
    // True once the list holds full records.
    bool full() const { return m_full != nullptr; }

    // Adds use at the end, with room grown by an eighth rather than doubled.
    void push_back(const RelayUse& use);
    // Counts one packet at now through the use at at: heard on the air (on port), through the
    // internet, or neither.
    void count(std::size_t at, UtcSeconds now, bool radio, bool internet, int port)
    {
        if (!m_full) {
            Compact& use = m_compact[at];
            if (use.packets != kTop && now >= 0 && now <= kTop
                && !(radio && (use.radioPackets == kTop || port < 0 || port > kTopPort))
                && !(internet && use.internetPackets == kTop)) {
                ++use.packets;
                use.lastHeard = static_cast<std::uint32_t>(now);
                if (radio) {
                    ++use.radioPackets;
                    use.relayAndPort = (use.relayAndPort & kRelayMask)
                        | static_cast<std::uint32_t>(port) << kPortShift;
                } else if (internet) {
                    ++use.internetPackets;
                }
                return;
            }
            widen();
        }
        countFull((*m_full)[at], now, radio, internet, port);
    }
    void setRelay(std::size_t at, std::uint32_t relay)
    {
        if (!m_full && relay > kRelayMask)
            widen();
        if (m_full) {
            (*m_full)[at].relay = relay;
        } else {
            std::uint32_t& both = m_compact[at].relayAndPort;
            both = (both & ~kRelayMask) | relay;
        }
    }
    // Removes every use keep(const RelayUse&) is false for, keeping the order of the rest.
    template <typename Keep> void keepIf(Keep&& keep)
    {
        if (m_full)
            keepIn(*m_full, [&](const RelayUse& use) { return keep(use); });
        else
            keepIn(m_compact, [&](const Compact& use) { return keep(wideOf(use)); });
    }
    void clear();

private:
    static constexpr std::uint32_t kTop = 0xFFFF'FFFFu;
    static constexpr std::uint32_t kRelayMask = 0xFF'FFFFu;
    static constexpr int kPortShift = 24;
    static constexpr int kTopPort = 255;
    struct Compact {
        // The relay id in the low 24 bits, the port in the high 8.
        std::uint32_t relayAndPort;
        std::uint32_t packets;
        std::uint32_t radioPackets;
        std::uint32_t internetPackets;
        std::uint32_t firstHeard;
        std::uint32_t lastHeard;
    };
    static_assert(sizeof(Compact) == 24);
    static bool fits(const RelayUse& use);
    static RelayUse wideOf(const Compact& use);
    template <typename Records, typename Keep> static void keepIn(Records& records, Keep&& keep)
    {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (keep(records[i]))
                records[kept++] = records[i];
        }
        records.resize(kept);
    }
    static void countFull(RelayUse& use, UtcSeconds now, bool radio, bool internet, int port);
    // Turns the list into full records.
    void widen();

    std::vector<Compact> m_compact;
    // The full records once one value did not fit; m_compact is then empty.
    std::unique_ptr<std::vector<RelayUse>> m_full;
};

} // namespace relaywatch
