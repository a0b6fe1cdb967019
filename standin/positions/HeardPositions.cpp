/*
 * Keeps the latest position of each name in numbered records, tied together by a hash index from
 * name to record number and a doubly linked list in heard order. Recording looks the name up, then
 * rewrites its record, takes over the oldest one at the limit, or uses a freed or new one, and
 * makes it the newest. The index holds numbers only and reads names out of the records, so a
 * record's name must stay in place until its slot has been erased.
 */
#include "standin/positions/HeardPositions.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace relaywatch {

namespace {

constexpr std::size_t kMinIndexSize = 64;
// Records are reserved up front to this many: untouched reserved memory is never resident,
// and a book that fills up never copies its records to grow.
constexpr std::size_t kMaxReserved = 1u << 20;

std::size_t hashOf(std::string_view name)
{
    return std::hash<std::string_view> {}(name);
}

} // namespace

HeardPositions::HeardPositions(std::size_t limit)
    : m_limit(limit)
{
    m_records.reserve(std::min(limit, kMaxReserved));
}

HeardPositions::~HeardPositions() = default;

bool HeardPositions::record(const HeardPosition& position)
{
    HeardPositionView view;
    view.name = position.name;
    view.heardAt = position.heardAt;
    view.symbolTable = position.symbolTable;
    view.symbolCode = position.symbolCode;
    view.latitudeText = position.latitudeText;
    view.longitudeText = position.longitudeText;
    view.feed = &position.feed;
    view.ambiguity = position.ambiguity;
    view.path = position.path;
    view.sender = position.sender;
    return record(view);
}

bool HeardPositions::record(const HeardPositionView& position)
{
    if (position.name.empty())
        return false;
    // Hearing a known position again counts as a change too, since it renews the time and the
    // place in heard order.
    ++m_version;
    if (m_index.empty())
        growIndex();
    const std::size_t slot = slotOf(position.name);
    if (m_index[slot] != kNone) {
        const std::uint32_t id = m_index[slot];
        store(m_records[id], position);
        unlink(id);
        linkNewest(id);
        return false;
    }
    bool droppedOne = false;
    std::uint32_t id;
    if (m_count >= m_limit) {
        // The record of the name heard longest ago takes the new one.
        id = m_oldest;
        // The slot is found through the old name, so this has to come before store() overwrites
        // it. Erasing may also shift other entries, so indexInsert() probes afresh instead of
        // using slot.
        indexErase(slotOf(m_records[id].name()));
        unlink(id);
        --m_count;
        ++m_dropped;
        droppedOne = true;
    } else if (!m_freeIds.empty()) {
        id = m_freeIds.back();
        m_freeIds.pop_back();
    } else {
        id = static_cast<std::uint32_t>(m_records.size());
        m_records.emplace_back();
    }
    store(m_records[id], position);
    linkNewest(id);
    ++m_count;
    indexInsert(id);
    return droppedOne;
}

bool HeardPositions::forget(std::string_view name)
{
    if (m_index.empty())
        return false;
    const std::size_t slot = slotOf(name);
    const std::uint32_t id = m_index[slot];
    if (id == kNone)
        return false;
    indexErase(slot);
    unlink(id);
    Stored& stored = m_records[id];
    // The record itself stays in m_records, because its number is its place there; a spilled block
    // is released now rather than when the number is reused.
    stored.spilled.reset();
    m_freeIds.push_back(id);
    --m_count;
    ++m_version;
    return true;
}

std::optional<HeardPosition> HeardPositions::find(std::string_view name) const
{
    if (m_index.empty())
        return std::nullopt;
    const std::uint32_t id = m_index[slotOf(name)];
    if (id == kNone)
        return std::nullopt;
    HeardPosition position;
    unpack(id, position);
    return position;
}

void HeardPositions::unpack(std::uint32_t id, HeardPosition& out) const
{
    const Stored& stored = m_records[id];
    const char* text = stored.text();
    // The texts lie end to end without terminators, so each call moves text past what it took. The
    // order of the calls must match that of texts in store().
    const auto take = [&text, &stored](Text which, std::string& into) {
        const std::size_t length = stored.length(which);
        into.assign(text, length);
        text += length;
    };
    take(kName, out.name);
    take(kSender, out.sender);
    take(kLatitude, out.latitudeText);
    take(kLongitude, out.longitudeText);
    if (stored.flags & kSenderIsName)
        out.sender = out.name;
    out.heardAt = stored.heardAt;
    out.symbolTable = stored.symbolTable;
    out.symbolCode = stored.symbolCode;
    out.feed = m_feeds[stored.feed];
    out.ambiguity = stored.ambiguity;
    out.path = (stored.flags & kRadio) ? HeardPacket::Path::Radio : HeardPacket::Path::Internet;
}

void HeardPositions::store(Stored& stored, const HeardPositionView& position)
{
    // A station that sends its own position has its call sign held once. With 8 and 9 bytes of
    // latitude and longitude, 28 - 17 = 11 bytes are left for an inline name.
    const bool senderIsName = position.sender == position.name;
    const std::string_view texts[kTexts]
        = { position.name, senderIsName ? std::string_view {} : position.sender,
              position.latitudeText, position.longitudeText };
    std::size_t total = 0;
    bool fits = true;
    for (const auto& text : texts) {
        total += text.size();
        fits = fits && text.size() <= 0xFF;
    }
    fits = fits && total <= kInlineBytes;
    char* out = stored.inlineText;
    if (fits) {
        // Needed when the record spilled before: text() and length() choose their source by
        // whether spilled is set.
        stored.spilled.reset();
        for (int which = 0; which < kTexts; ++which)
            stored.lengths[which] = static_cast<std::uint8_t>(texts[which].size());
    } else {
        auto room = std::make_unique<char[]>(kSpillHeader + total);
        for (int which = 0; which < kTexts; ++which) {
            const auto length = static_cast<std::uint32_t>(texts[which].size());
            std::memcpy(room.get() + which * sizeof length, &length, sizeof length);
        }
        out = room.get() + kSpillHeader;
        stored.spilled = std::move(room);
    }
    for (const auto& text : texts) {
        if (!text.empty())
            std::memcpy(out, text.data(), text.size());
        out += text.size();
    }
    stored.heardAt = position.heardAt;
    stored.symbolTable = position.symbolTable;
    stored.symbolCode = position.symbolCode;
    stored.feed = feedNumber(*position.feed);
    stored.ambiguity = static_cast<std::uint8_t>(std::clamp(position.ambiguity, 0, 255));
    stored.flags
        = static_cast<std::uint8_t>((position.path == HeardPacket::Path::Radio ? kRadio : 0)
            | (senderIsName ? kSenderIsName : 0));
}

std::uint32_t HeardPositions::feedNumber(const std::string& feed)
{
    // Nearly every position comes from the feed of the one before.
    if (!m_feeds.empty() && m_feeds.back() == feed)
        return static_cast<std::uint32_t>(m_feeds.size() - 1);
    // m_feeds only grows, so a number held in a record keeps naming the same feed. The number
    // offered is the size before the push, which is where a new name lands.
    const auto [found, added]
        = m_feedNumbers.try_emplace(feed, static_cast<std::uint32_t>(m_feeds.size()));
    if (added)
        m_feeds.push_back(feed);
    return found->second;
}

std::size_t HeardPositions::slotOf(std::string_view name) const
{
    const std::size_t mask = m_index.size() - 1;
    // Stops at the name's slot, or at the first free one when the name is unknown. This needs a
    // free slot to exist, which indexInsert() ensures by growing the index in time.
    for (std::size_t slot = hashOf(name) & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t id = m_index[slot];
        if (id == kNone || m_records[id].name() == name)
            return slot;
    }
}

// Expects the record to be stored, its name absent from the index, and m_count to include it
// already. With 64 slots the 32nd name gives (32 + 1) * 2 = 66, so the index grows to 128 first;
// the mask is taken after that.
void HeardPositions::indexInsert(std::uint32_t id)
{
    // At most half full, so a probe run stays short.
    if ((m_count + 1) * 2 > m_index.size())
        growIndex();
    const std::size_t mask = m_index.size() - 1;
    std::size_t slot = hashOf(m_records[id].name()) & mask;
    while (m_index[slot] != kNone)
        slot = (slot + 1) & mask;
    m_index[slot] = id;
}

void HeardPositions::indexErase(std::size_t slot)
{
    // Backward shift: every entry after the hole whose home is not between the hole and
    // itself moves into it, so no probe run is ever cut short.
    const std::size_t mask = m_index.size() - 1;
    std::size_t hole = slot;
    for (std::size_t next = (hole + 1) & mask; m_index[next] != kNone; next = (next + 1) & mask) {
        const std::size_t home = hashOf(m_records[m_index[next]].name()) & mask;
        // Both distances are counted back from next, wrapping at the end. With the hole at 5 and
        // next at 6, home 5 gives 1 >= 1 and the entry moves; home 6 gives 0 >= 1 and it stays,
        // since a probe starting at 6 would miss it at 5.
        if (((next - home) & mask) >= ((next - hole) & mask)) {
            m_index[hole] = m_index[next];
            hole = next;
        }
    }
    m_index[hole] = kNone;
}

void HeardPositions::growIndex()
{
    std::vector<std::uint32_t> old(std::max(kMinIndexSize, m_index.size() * 2), kNone);
    old.swap(m_index);
    const std::size_t mask = m_index.size() - 1;
    for (const std::uint32_t id : old) {
        if (id == kNone)
            continue;
        std::size_t slot = hashOf(m_records[id].name()) & mask;
        while (m_index[slot] != kNone)
            slot = (slot + 1) & mask;
        m_index[slot] = id;
    }
}

void HeardPositions::linkNewest(std::uint32_t id)
{
    Stored& stored = m_records[id];
    stored.older = m_newest;
    stored.newer = kNone;
    if (m_newest != kNone)
        m_records[m_newest].newer = id;
    else
        m_oldest = id;
    m_newest = id;
}

void HeardPositions::unlink(std::uint32_t id)
{
    // A missing neighbour means id was at that end, so the end moves instead; unlinking the sole
    // record leaves both ends at kNone.
    Stored& stored = m_records[id];
    if (stored.older != kNone)
        m_records[stored.older].newer = stored.newer;
    else
        m_oldest = stored.newer;
    if (stored.newer != kNone)
        m_records[stored.newer].older = stored.older;
    else
        m_newest = stored.older;
    stored.older = stored.newer = kNone;
}

} // namespace relaywatch
