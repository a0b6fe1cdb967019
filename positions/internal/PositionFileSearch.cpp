#include "positions/internal/PositionFileSearch.h"

#include "positions/internal/ByteScan.h"
#include "positions/internal/StationRecord.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace relaywatch {

namespace {

constexpr std::size_t kChunk = 1 << 20; // bytes asked of a large file at a time
constexpr std::size_t kFirstChunk = 16 << 10;
constexpr std::size_t kKeep = 1 << 20; // longest item held across pieces
constexpr std::size_t kMostQuotedItems = 1024; // more: the index reads them faster

class Search {
public:
    Search(PositionFileKind kind, std::string_view name, std::uint64_t sizeHint)
        : m_kind(kind)
        , m_name(name)
        // One byte more than the file is expected to hold, so its end shows in the first read.
        , m_chunk(static_cast<std::size_t>(
              std::clamp<std::uint64_t>(sizeHint + 1, kFirstChunk, kChunk)))
    {
    }

    std::optional<PositionFileAnswer> run(PositionFileStream& file)
    {
        for (;;) {
            reserve();
            const std::optional<std::size_t> count = file.read(m_buffer.get() + m_filled, m_chunk);
            if (!count)
                return PositionFileAnswer { PositionFileAnswer::Outcome::Failed, {}, {} };
            const bool atEnd = *count == 0;
            if (*count == m_chunk)
                m_chunk = std::min(4 * m_chunk, kChunk);
            m_filled += *count;
            // A CR at the end of what was read waits for the next byte: a LF there belongs
            // to the same line end.
            const std::size_t limit = !atEnd && m_filled > 0 && m_buffer[m_filled - 1] == '\r'
                ? m_filled - 1
                : m_filled;
            const Step step = round(limit, atEnd);
            if (step.outcome == Step::Outcome::Answered)
                return std::move(step.answer);
            if (step.outcome == Step::Outcome::GiveUp)
                return std::nullopt;
            if (atEnd)
                return PositionFileAnswer { PositionFileAnswer::Outcome::NotFound, {}, {} };
            // Keep the item that is not read whole yet.
            if (m_filled - step.keepFrom > kKeep)
                return std::nullopt;
            std::memmove(m_buffer.get(), m_buffer.get() + step.keepFrom, m_filled - step.keepFrom);
            m_filled -= step.keepFrom;
            m_base += step.keepFrom;
        }
    }

private:
    struct Step {
        enum class Outcome { Answered, GiveUp, More };
        Outcome outcome = Outcome::More;
        PositionFileAnswer answer; // set when Answered
        std::size_t keepFrom = 0; // set for More: the start of the item to read further
    };

    void reserve()
    {
        if (m_filled + m_chunk <= m_capacity)
            return;
        const std::size_t grown = std::max(m_filled + m_chunk, 2 * m_capacity);
        auto larger = std::make_unique_for_overwrite<char[]>(grown);
        if (m_filled > 0)
            std::memcpy(larger.get(), m_buffer.get(), m_filled);
        m_buffer = std::move(larger);
        m_capacity = grown;
    }

    // Whether record names the station; fills answer then.
    bool names(std::string_view record, PositionFileAnswer& answer) const
    {
        const std::optional<StationRecord> fields = m_kind == PositionFileKind::StnposOut
            ? readStnposOutRecord(record)
            : readStnposAliRecord(record);
        if (!fields || fields->callsign != m_name)
            return false;
        answer = { PositionFileAnswer::Outcome::Found, std::string(fields->latitude),
            std::string(fields->longitude) };
        return true;
    }

    // The first quote from "from" on that opens an item (it follows a ",", CR or LF), or limit.
    // REQUIRES: from > 0.
    std::size_t nextOpener(std::size_t from, std::size_t limit) const
    {
        const char* data = m_buffer.get();
        for (std::size_t at = from; at < limit;) {
            const void* quote = std::memchr(data + at, '"', limit - at);
            if (!quote)
                return limit;
            const std::size_t q = static_cast<std::size_t>(static_cast<const char*>(quote) - data);
            if (isItemEnd(data[q - 1]))
                return q;
            at = q + 1;
        }
        return limit;
    }

    // The items of buffer[0, limit), the first starting at 0. atEnd: limit is the file's end.
    Step round(std::size_t limit, bool atEnd)
    {
        const std::string_view bytes(m_buffer.get(), limit);
        Step step;
        std::size_t at = 0; // an item's start
        while (at < limit) {
            if (bytes[at] == '"') {
                if ((m_base == 0 && at == 0) || ++m_quotedItems > kMostQuotedItems) {
                    step.outcome = Step::Outcome::GiveUp;
                    return step;
                }
                const std::size_t closing = bytes.find('"', at + 1);
                if (closing == std::string_view::npos && !atEnd)
                    return more(at);
                const std::string_view content = closing == std::string_view::npos
                    ? bytes.substr(at + 1)
                    : bytes.substr(at + 1, closing - at - 1);
                std::size_t end = limit;
                if (closing != std::string_view::npos) {
                    end = closing + 1 + findItemEnd(bytes.substr(closing + 1));
                    if (end == limit && !atEnd)
                        return more(at);
                }
                if (findText(content, m_name) != std::string_view::npos
                    && names(content, step.answer)) {
                    step.outcome = Step::Outcome::Answered;
                    return step;
                }
                at = end + 1;
                continue;
            }

            // Unquoted items up to the next quoted one: a record naming the station holds the
            // name, and its limits are the ",", CR or LF next to it.
            const std::size_t runEnd = nextOpener(at + 1, limit);
            const std::string_view run = bytes.substr(0, runEnd);
            for (std::size_t hit = findText(run, m_name, at); hit != std::string_view::npos;) {
                if (isItemEnd(run[hit])) { // no unquoted record holds the name then
                    hit = findText(run, m_name, hit + 1);
                    continue;
                }
                const std::size_t previousEnd = run.find_last_of(",\r\n", hit);
                const std::size_t start = previousEnd == std::string_view::npos || previousEnd < at
                    ? at
                    : previousEnd + 1;
                const std::size_t end = hit + findItemEnd(run.substr(hit));
                if (end == runEnd && runEnd == limit && !atEnd)
                    return more(start);
                if (names(run.substr(start, end - start), step.answer)) {
                    step.outcome = Step::Outcome::Answered;
                    return step;
                }
                if (end >= runEnd)
                    break;
                hit = findText(run, m_name, end + 1);
            }
            if (runEnd == limit) {
                if (atEnd)
                    return step;
                // Read on from the start of the run's last item, which may not be whole.
                const std::size_t lastEnd = run.find_last_of(",\r\n");
                return more(lastEnd == std::string_view::npos || lastEnd < at ? at : lastEnd + 1);
            }
            at = runEnd;
        }
        return atEnd ? step : more(at);
    }

    static Step more(std::size_t keepFrom)
    {
        Step step;
        step.keepFrom = keepFrom;
        return step;
    }

    const PositionFileKind m_kind;
    const std::string_view m_name;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_capacity = 0;
    std::size_t m_chunk;
    std::size_t m_filled = 0;
    std::uint64_t m_base = 0; // file offset of m_buffer[0]
    std::size_t m_quotedItems = 0;
};

} // namespace

std::optional<PositionFileAnswer> searchPositionFile(
    PositionFileStream& file, PositionFileKind kind, std::string_view name, std::uint64_t sizeHint)
{
    return Search(kind, name, sizeHint).run(file);
}

} // namespace relaywatch
