#pragma once

#include "feeds/HeardPacket.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace relaywatch {

// Where a station, object or item was last heard to be.
struct HeardPosition {
    std::string name; // never empty
    std::int64_t heardAt = 0; // seconds since 1970-01-01 UTC
    char symbolTable = 0; // 0 where the form has none (NMEA)
    char symbolCode = 0;
    std::string latitudeText; // "DDMM.mmN", ambiguity spaces kept
    std::string longitudeText; // "DDDMM.mmW"
    std::string feed; // the name of the feed that heard it
    int ambiguity = 0; // digits blanked, 0-4
    HeardPacket::Path path = HeardPacket::Path::Radio;
    std::string sender; // the source call of the packet that carried it
};

// A position to record, its texts lent by the caller for the call (HeardPosition's fields).
struct HeardPositionView {
    std::string_view name;
    std::int64_t heardAt = 0;
    char symbolTable = 0;
    char symbolCode = 0;
    std::string_view latitudeText;
    std::string_view longitudeText;
    const std::string* feed = nullptr; // REQUIRED
    int ambiguity = 0;
    HeardPacket::Path path = HeardPacket::Path::Radio;
    std::string_view sender;
};

// The newest position of every name heard, bounded: beyond the limit the name heard longest
// ago is dropped. Keeps heard order (oldest first), so a written file reads back the same.
//
// A full book holds 100,000 positions for weeks, so a position is kept in one record of 64
// bytes (its texts inside it when they fit, as a station's own position always does), the
// feed names once for all, and the index holds record numbers.
class HeardPositions {
public:
    static constexpr std::size_t kDefaultLimit = 100000;

    // REQUIRES: limit > 0.
    explicit HeardPositions(std::size_t limit = kDefaultLimit);
    ~HeardPositions();
    HeardPositions(const HeardPositions&) = delete;
    HeardPositions& operator=(const HeardPositions&) = delete;

    // Makes position the newest for its name, replacing what was known. Returns true when a
    // name was dropped to stay within the limit. An empty name is ignored.
    bool record(const HeardPosition& position);
    // The same, copying the texts straight from where the caller keeps them.
    bool record(const HeardPositionView& position);
    // Forgets name (a killed object); false when it was not known.
    bool forget(std::string_view name);

    // The position of name, if known.
    std::optional<HeardPosition> find(std::string_view name) const;
    std::size_t size() const { return m_count; }
    std::size_t limit() const { return m_limit; }
    // Names dropped for the limit so far.
    std::uint64_t dropped() const { return m_dropped; }
    // Counts every change; equal values mean nothing changed in between.
    std::uint64_t version() const { return m_version; }

    // Calls visit(const HeardPosition&) for every position, the one heard longest ago first.
    // The position visited is valid only during its call.
    template <typename Visit> void forEach(Visit&& visit) const
    {
        HeardPosition position;
        for (std::uint32_t id = m_oldest; id != kNone; id = newerThan(id)) {
            unpack(id, position);
            visit(static_cast<const HeardPosition&>(position));
        }
    }

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    static constexpr std::size_t kInlineBytes = 28;
    static constexpr std::size_t kSpillHeader = 4 * sizeof(std::uint32_t);
    enum Flags : std::uint8_t { kRadio = 1, kSenderIsName = 2 };
    enum Text { kName, kSender, kLatitude, kLongitude, kTexts };

    struct Stored {
        std::int64_t heardAt = 0;
        // When the texts do not fit inline: their four lengths, then the texts.
        std::unique_ptr<char[]> spilled;
        std::uint32_t older = kNone;
        std::uint32_t newer = kNone;
        std::uint32_t feed = 0;
        std::uint8_t lengths[kTexts] = {}; // of the inline texts
        char symbolTable = 0;
        char symbolCode = 0;
        std::uint8_t ambiguity = 0;
        std::uint8_t flags = 0;
        char inlineText[kInlineBytes] = {};

        const char* text() const { return spilled ? spilled.get() + kSpillHeader : inlineText; }
        std::size_t length(int which) const
        {
            if (!spilled)
                return lengths[which];
            std::uint32_t length;
            std::memcpy(&length, spilled.get() + which * sizeof length, sizeof length);
            return length;
        }
        std::string_view name() const { return { text(), length(kName) }; }
    };
    static_assert(sizeof(void*) != 8 || sizeof(Stored) == 64, "a record stays one cache line");

    std::uint32_t newerThan(std::uint32_t id) const { return m_records[id].newer; }
    void unpack(std::uint32_t id, HeardPosition& out) const;
    void store(Stored& stored, const HeardPositionView& position);
    std::uint32_t feedNumber(const std::string& feed);

    // The index: open addressing over record numbers, linear probing.
    std::size_t slotOf(std::string_view name) const;
    void indexInsert(std::uint32_t id);
    void indexErase(std::size_t slot);
    void growIndex();

    void linkNewest(std::uint32_t id);
    void unlink(std::uint32_t id);

    const std::size_t m_limit;
    std::vector<Stored> m_records;
    std::vector<std::uint32_t> m_freeIds; // records of forgotten names, reused first
    std::vector<std::uint32_t> m_index; // record numbers; kNone marks a free slot
    std::size_t m_count = 0;
    std::uint32_t m_oldest = kNone;
    std::uint32_t m_newest = kNone;
    std::vector<std::string> m_feeds; // each feed name once
    std::unordered_map<std::string, std::uint32_t> m_feedNumbers;
    std::uint64_t m_dropped = 0;
    std::uint64_t m_version = 0;
};

} // namespace relaywatch
