#include "positions/internal/ShapedRecordScan.h"

#include "positions/internal/ByteMarks.h"
#include "positions/internal/CallsignHash.h"
#include "text/TextTrim.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <string_view>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define RELAYWATCH_SHAPEDSCAN_AVX2 1
#endif

#if defined(__GNUC__) || defined(__clang__)
#define RELAYWATCH_ALWAYS_INLINE [[gnu::always_inline]] inline
#else
#define RELAYWATCH_ALWAYS_INLINE inline
#endif

namespace relaywatch {

namespace {

constexpr std::size_t kChunk = 1 << 20; // bytes asked of a large file at a time
constexpr std::size_t kFirstChunk = 16 << 10; // small files need no more
constexpr std::size_t kKeep = 1 << 20; // longest item held whole across pieces
constexpr std::size_t kStretchWords = ByteMarks::kWords;
constexpr std::size_t kRecordBars = 9;
// A stretch of marks holds at most one record per ten bytes.
constexpr std::size_t kBatch = kStretchWords * 64 / 10 + 2;

// Bits [from, to) of a word. REQUIRES: from <= to <= 63.
RELAYWATCH_ALWAYS_INLINE std::uint64_t bitsBetween(std::size_t from, std::size_t to)
{
    return ((std::uint64_t { 1 } << to) - 1) & (~std::uint64_t { 0 } << from);
}

// The scan in progress. Offsets named "file" are offsets into the file, the others into buffer.
struct ScanState {
    enum class Mode {
        Start, // at the first byte of an item
        Unquoted, // in an item that did not start with a quote
        Quoted, // between an item's opening quote and its closing one
        Dropping, // after the closing quote, up to the item's end
    };

    PositionFileKind kind;
    ShapedRecordSink& sink;
    ShapedRecord batch[kBatch];
    std::size_t batched = 0;
    std::unique_ptr<char[]> buffer;
    std::size_t capacity = 0;
    std::size_t chunk = kFirstChunk; // bytes asked of the file at a time
    std::uint64_t base = 0; // file offset of buffer[0]
    std::size_t filled = 0; // bytes held in buffer
    std::size_t pos = 0; // next byte to scan

    Mode mode = Mode::Start;
    std::uint64_t itemStart = 0; // file
    std::uint64_t content = 0; // file: the record's first byte (after an opening quote)
    std::uint64_t contentEnd = 0; // file
    std::size_t bars = 0;
    std::uint64_t bar0 = 0; // file
    std::uint64_t bar1 = 0; // file
    bool held = true; // the item's bytes are in buffer
    bool hashKnown = false; // for an item no longer held
    std::uint32_t hash = 0;

    ScanState(PositionFileKind kindIn, ShapedRecordSink& sinkIn)
        : kind(kindIn)
        , sink(sinkIn)
    {
    }

    // Room for the bytes held and one more chunk. Not zero-filled: only bytes read are ever
    // looked at.
    void reserve()
    {
        if (filled + chunk <= capacity)
            return;
        const std::size_t grown = std::max(filled + chunk, 2 * capacity);
        auto larger = std::make_unique_for_overwrite<char[]>(grown);
        if (filled > 0)
            std::memcpy(larger.get(), buffer.get(), filled);
        buffer = std::move(larger);
        capacity = grown;
    }

    // Where the call sign stands in the item: between the first two "|" in STNPOS.OUT
    // (trimmed later), from the record's second byte to the first "|" of the rest in
    // STNPOS.ALI. False while the "|" that end it have not been seen.
    bool callsignSpan(std::uint64_t& begin, std::uint64_t& end) const
    {
        if (kind == PositionFileKind::StnposOut) {
            if (bars < 2)
                return false;
            begin = bar0 + 1;
            end = bar1;
            return true;
        }
        if (bars == 0 || (bar0 == content && bars < 2))
            return false;
        begin = content + 1;
        end = bar0 == content ? bar1 : bar0;
        return true;
    }

    std::string_view heldText(std::uint64_t begin, std::uint64_t end) const
    {
        return { buffer.get() + (begin - base), static_cast<std::size_t>(end - begin) };
    }

    std::string_view callsignOf(std::uint64_t begin, std::uint64_t end) const
    {
        const std::string_view text = heldText(begin, end);
        // Most call signs have no spaces around them.
        if (kind != PositionFileKind::StnposOut || text.empty()
            || (text.front() != ' ' && text.back() != ' '))
            return text;
        return trimSpaces(text);
    }

    void emit()
    {
        if (bars != kRecordBars)
            return;
        if (!held) {
            batch[batched++] = { itemStart, hashKnown ? hash : 0, hashKnown };
            return;
        }
        std::uint64_t begin = 0, end = 0;
        callsignSpan(begin, end);
        // At least eight "|" of the record follow the call sign, so the fast hash may read on.
        batch[batched++] = { itemStart, hashCallsignInRecord(callsignOf(begin, end)), true };
    }

    void flush()
    {
        if (batched > 0)
            sink.add(batch, batched);
        batched = 0;
    }

    // The item has grown too long to hold: keep its call sign's hash if it has been seen.
    void release()
    {
        std::uint64_t begin = 0, end = 0;
        hashKnown = callsignSpan(begin, end);
        hash = hashKnown ? hashCallsign(callsignOf(begin, end)) : 0;
        held = false;
    }

    RELAYWATCH_ALWAYS_INLINE void addBars(std::uint64_t bits, std::uint64_t wordFile)
    {
        if (bits == 0)
            return;
        if (bars < 2) {
            std::uint64_t rest = bits;
            if (bars == 0) {
                bar0 = wordFile + static_cast<unsigned>(std::countr_zero(rest));
                rest &= rest - 1;
            }
            if (rest != 0)
                bar1 = wordFile + static_cast<unsigned>(std::countr_zero(rest));
        }
        bars += static_cast<std::size_t>(std::popcount(bits));
    }

    // The item from bit from to the terminator at bit to ends there; emitted when it has nine
    // "|". REQUIRES: from <= to.
    RELAYWATCH_ALWAYS_INLINE void endWithin(
        std::uint64_t wordFile, std::size_t from, std::size_t to, std::uint64_t barBits)
    {
        const std::uint64_t inside = barBits & bitsBetween(from, to);
        if (static_cast<std::size_t>(std::popcount(inside)) != kRecordBars)
            return;
        itemStart = content = wordFile + from;
        bars = 0;
        held = true;
        addBars(inside, wordFile);
        contentEnd = wordFile + to;
        emit();
    }

    // A word of length bytes without quotes, met at an item's start or inside an unquoted
    // item: every item in it is unquoted, so only the terminators and the "|" between them
    // matter.
    RELAYWATCH_ALWAYS_INLINE void walkUnquoted(
        std::uint64_t wordFile, std::uint64_t ends, std::uint64_t barBits, std::size_t length)
    {
        if (mode == Mode::Start) {
            mode = Mode::Unquoted;
            itemStart = content = wordFile;
            bars = 0;
            held = true;
        }
        if (ends == 0) {
            addBars(barBits, wordFile);
            return;
        }
        const std::size_t first = static_cast<std::size_t>(std::countr_zero(ends));
        const std::size_t last = 63 - static_cast<std::size_t>(std::countl_zero(ends));
        addBars(barBits & bitsBetween(0, first), wordFile);
        contentEnd = wordFile + first;
        emit();
        // The items between the first terminator and the last: seen one by one only when they
        // hold nine "|" between them.
        if (last > first
            && static_cast<std::size_t>(std::popcount(barBits & bitsBetween(first + 1, last)))
                >= kRecordBars) {
            std::size_t previous = first;
            for (std::uint64_t rest = ends & (ends - 1); rest != 0; rest &= rest - 1) {
                const std::size_t at = static_cast<std::size_t>(std::countr_zero(rest));
                endWithin(wordFile, previous + 1, at, barBits);
                previous = at;
            }
        }
        if (last + 1 == length) {
            mode = Mode::Start; // the next item's first byte is not here yet
            return;
        }
        itemStart = content = wordFile + last + 1;
        bars = 0;
        held = true;
        addBars(barBits & (~std::uint64_t { 0 } << (last + 1)), wordFile);
    }

    // One word of marks for the bytes from the buffer offset word on, length of them (<= 64).
    RELAYWATCH_ALWAYS_INLINE void walk(std::size_t word, std::uint64_t ends, std::uint64_t barBits,
        std::uint64_t quotes, std::size_t length)
    {
        const std::uint64_t wordFile = base + word;
        if (quotes == 0 && (mode == Mode::Start || mode == Mode::Unquoted)) {
            walkUnquoted(wordFile, ends, barBits, length);
            return;
        }
        std::size_t i = 0;
        while (i < length) {
            const std::uint64_t from = ~std::uint64_t { 0 } << i;
            switch (mode) {
            case Mode::Start: {
                if ((ends >> i) & 1) {
                    ++i; // an empty item
                    continue;
                }
                // Items up to the word's last terminator that start with no quote and hold
                // fewer than nine "|" between them cannot be records: step over them all.
                const std::uint64_t later = ends & from;
                if (later != 0) {
                    const std::size_t last = 63 - static_cast<std::size_t>(std::countl_zero(later));
                    const std::uint64_t span = bitsBetween(i, last);
                    const std::uint64_t starts = (std::uint64_t { 1 } << i) | ((ends & span) << 1);
                    if ((quotes & starts) == 0
                        && static_cast<std::size_t>(std::popcount(barBits & span)) < kRecordBars) {
                        i = last + 1;
                        continue;
                    }
                }
                itemStart = wordFile + i;
                bars = 0;
                held = true;
                if ((quotes >> i) & 1) {
                    mode = Mode::Quoted;
                    content = itemStart + 1;
                    ++i;
                } else {
                    mode = Mode::Unquoted;
                    content = itemStart;
                }
                break;
            }
            case Mode::Unquoted: {
                const std::uint64_t found = ends & from;
                if (found == 0) {
                    addBars(barBits & from, wordFile);
                    return;
                }
                const std::size_t end = static_cast<std::size_t>(std::countr_zero(found));
                addBars(barBits & bitsBetween(i, end), wordFile);
                contentEnd = wordFile + end;
                emit();
                mode = Mode::Start;
                i = end + 1;
                break;
            }
            case Mode::Quoted: {
                const std::uint64_t found = quotes & from;
                if (found == 0) {
                    addBars(barBits & from, wordFile);
                    return;
                }
                const std::size_t closing = static_cast<std::size_t>(std::countr_zero(found));
                addBars(barBits & bitsBetween(i, closing), wordFile);
                contentEnd = wordFile + closing;
                mode = Mode::Dropping;
                i = closing + 1;
                break;
            }
            case Mode::Dropping: {
                const std::uint64_t found = ends & from;
                if (found == 0)
                    return;
                emit();
                mode = Mode::Start;
                i = static_cast<std::size_t>(std::countr_zero(found)) + 1;
                break;
            }
            }
        }
    }

    void finishAtEnd()
    {
        switch (mode) {
        case Mode::Start:
            return;
        case Mode::Unquoted:
        case Mode::Quoted: // never closed: the rest of the file
            contentEnd = base + filled;
            break;
        case Mode::Dropping:
            break;
        }
        emit();
        mode = Mode::Start;
    }
};

using MarkFunction = void (*)(const char*, std::size_t, ByteMarks&) noexcept;

template <MarkFunction Mark>
RELAYWATCH_ALWAYS_INLINE void scanWith(ScanState& state, std::size_t limit)
{
    ByteMarks marks;
    while (state.pos < limit) {
        const std::size_t length = std::min(limit - state.pos, kStretchWords * 64);
        Mark(state.buffer.get() + state.pos, length, marks);
        for (std::size_t w = 0; w * 64 < length; ++w) {
            const std::size_t count = std::min<std::size_t>(64, length - w * 64);
            const std::uint64_t valid
                = count == 64 ? ~std::uint64_t { 0 } : (std::uint64_t { 1 } << count) - 1;
            state.walk(state.pos + w * 64, marks.ends[w] & valid, marks.bars[w] & valid,
                marks.quotes[w] & valid, count);
        }
        state.flush();
        state.pos += length;
    }
}

void scanPortable(ScanState& state, std::size_t limit)
{
    scanWith<markBytesPortable>(state, limit);
}

#if RELAYWATCH_SHAPEDSCAN_AVX2
__attribute__((target("avx2,bmi,bmi2,popcnt"))) void scanAvx2(ScanState& state, std::size_t limit)
{
    scanWith<markBytes>(state, limit);
}

bool haveAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi")
        && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
}
#endif

using ScanFunction = void (*)(ScanState&, std::size_t);

void scanFastest(ScanState& state, std::size_t limit)
{
#if RELAYWATCH_SHAPEDSCAN_AVX2
    static const bool avx2 = haveAvx2();
    if (avx2) {
        scanAvx2(state, limit);
        return;
    }
#endif
    scanPortable(state, limit);
}

bool scanWithin(
    ScanFunction scan, PositionFileStream& file, PositionFileKind kind, ShapedRecordSink& sink)
{
    ScanState state(kind, sink);
    for (;;) {
        // Keep the item in progress, unless it has grown too long to hold.
        std::size_t keepFrom = state.pos;
        if (state.mode != ScanState::Mode::Start && state.held) {
            const std::size_t itemAt = static_cast<std::size_t>(state.itemStart - state.base);
            if (state.filled - itemAt > kKeep)
                state.release();
            else
                keepFrom = itemAt;
        }
        if (keepFrom > 0)
            std::memmove(
                state.buffer.get(), state.buffer.get() + keepFrom, state.filled - keepFrom);
        state.base += keepFrom;
        state.filled -= keepFrom;
        state.pos -= keepFrom;
        state.reserve();

        char* const buffer = state.buffer.get();
        const std::optional<std::size_t> count = file.read(buffer + state.filled, state.chunk);
        if (!count)
            return false;
        if (*count == 0) {
            scan(state, state.filled);
            state.finishAtEnd();
            state.flush();
            return true;
        }
        // A file that fills what was asked is large: ask for more at a time.
        if (*count == state.chunk)
            state.chunk = std::min(4 * state.chunk, kChunk);
        state.filled += *count;
        // A CR at the end of what was read waits for the next byte: a LF there belongs to it.
        const std::size_t limit
            = buffer[state.filled - 1] == '\r' ? state.filled - 1 : state.filled;
        scan(state, limit);
    }
}

} // namespace

bool scanShapedRecords(PositionFileStream& file, PositionFileKind kind, ShapedRecordSink& sink)
{
    return scanWithin(scanFastest, file, kind, sink);
}

bool scanShapedRecordsPortable(
    PositionFileStream& file, PositionFileKind kind, ShapedRecordSink& sink)
{
    return scanWithin(scanPortable, file, kind, sink);
}

} // namespace relaywatch
