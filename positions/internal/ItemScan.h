#pragma once

#include <cstddef>
#include <string_view>

namespace relaywatch {

// The bulk search behind reading a whole position file: it finds the unquoted items of a text
// many at a time, with the "|" of each, at close to the speed of memory. A busy host's files
// hold tens of thousands of records, and they are read again whenever the host rewrites them.

// The "|" of one item: how many, and where the first two stand (from the item's start; set
// only when there are that many).
struct ItemBars {
    std::size_t count = 0;
    std::size_t first = 0;
    std::size_t second = 0;

    bool operator==(const ItemBars&) const = default;
};

ItemBars summarizeBars(std::string_view item) noexcept;

// One unquoted item found by scanItems; offsets into the text scanned.
struct ItemSpan {
    std::size_t begin; // the item's first byte
    std::size_t end; // its terminator: ",", CR or LF
    std::size_t next; // after the terminator; CR LF counts as one
    ItemBars bars;

    bool operator==(const ItemSpan&) const = default;
};

// Finds the items at the start of text, as the record reader (PositionRecordReader.h) reads
// them, storing up to maxSpans of them in spans. It stops at the first item it does not take:
// one that starts with a double quote, one whose terminator is not in text, or one that ends
// at a CR that is the last byte of text (a LF may follow). Returns the number of spans stored
// and sets stop to the start of the first item not taken (text.size() when all were).
// REQUIRES: spans has room for maxSpans entries.
std::size_t scanItems(
    std::string_view text, ItemSpan* spans, std::size_t maxSpans, std::size_t& stop) noexcept;

// The same on any processor, without the instructions chosen at run time, and the same a byte
// at a time. All three must agree.
std::size_t scanItemsPortable(
    std::string_view text, ItemSpan* spans, std::size_t maxSpans, std::size_t& stop) noexcept;
std::size_t scanItemsBytewise(
    std::string_view text, ItemSpan* spans, std::size_t maxSpans, std::size_t& stop) noexcept;

} // namespace relaywatch
