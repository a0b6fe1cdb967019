#pragma once

#include <cstddef>
#include <string_view>

namespace relaywatch {

// Reads the comma-separated items of a position file, one item (one record) at a time,
// from bytes the caller holds. It keeps no bytes itself, so the caller may read a
// whole file into one buffer or feed it in pieces.
//
// The items:
// - An item ends at a comma or at a line end. CR LF, a lone CR and a lone LF each end a line.
// - An item whose very first byte is a double quote runs to the next double quote; the quotes
//   are dropped, and commas and line ends between them belong to the item. Bytes after the
//   closing quote, up to the next comma or line end, are dropped. A quote that is never closed
//   runs to the end of the file.
// - An unquoted item is taken as it stands: spaces and tabs around it are kept, and a quote
//   that is not its first byte is an ordinary byte.
// - An empty line, two commas in a row or a comma at the end of the file give an empty item.
//   The end of the file directly after a line end gives none. There are no other special forms.
//
// An item counts as read once the byte that ends it has been seen; for an item ending at a CR
// the byte after the CR must have been seen too (or the file must have ended). When a file
// cannot be read to its end, only the items read before the failure exist.
class PositionRecordReader {
public:
    enum class Step {
        Record, // an item was read
        NeedMore, // data ends inside the next item; nothing was used
        End, // the file holds no more items
    };

    struct Result {
        Step step;
        std::string_view record; // the item, a view into data; set for Step::Record
        std::size_t used; // bytes the item took, its terminator included
    };

    // Reads the next item from the front of data, which holds the bytes not used so far
    // (possibly more than one item). atEnd says that data reaches the end of the file.
    // NeedMore is returned only when atEnd is false.
    Result next(std::string_view data, bool atEnd) noexcept;

private:
    // The last item ended at a comma, so one more (perhaps empty) item follows.
    bool m_afterComma = false;
};

} // namespace relaywatch
