/*
 * Cuts one item at a time off the front of the caller's bytes, carrying over between calls only
 * whether the last item ended at a comma.
 */
#include "positions/internal/PositionRecordReader.h"

#include "positions/internal/ByteScan.h"

namespace relaywatch {

PositionRecordReader::Result PositionRecordReader::next(std::string_view data, bool atEnd) noexcept
{
    const Result needMore { Step::NeedMore, {}, 0 };
    if (data.empty()) {
        if (!atEnd)
            return needMore;
        if (!m_afterComma)
            return { Step::End, {}, 0 };
        // Cleared so that the empty item is given only once: "a," yields "a", then an empty
        // record, then End.
        m_afterComma = false;
        return { Step::Record, {}, 0 };
    }

    std::string_view record;
    std::size_t end = 0; // where the terminator stands, or data.size()
    if (data.front() == '"') {
        const std::size_t closing = data.find('"', 1);
        if (closing == std::string_view::npos) {
            // Never closed: the rest of the file.
            record = data.substr(1);
            end = data.size();
        } else {
            record = data.substr(1, closing - 1);
            // For "a,b"x, the quote closes at 4 and the ending comma stands at 6, so the x is
            // dropped and 7 bytes are used.
            end = closing + 1 + findItemEnd(data.substr(closing + 1));
        }
    } else {
        end = findItemEnd(data);
        record = data.substr(0, end);
    }

    std::size_t used = end + 1;
    if (end == data.size()) {
        if (!atEnd)
            return needMore;
        used = end;
    } else if (data[end] == '\r') {
        if (end + 1 == data.size() && !atEnd)
            return needMore; // a LF may follow and belong to this line end
        if (end + 1 < data.size() && data[end + 1] == '\n')
            used = end + 2;
    }
    // NeedMore returns earlier, so a retry still knows how the previous item ended.
    m_afterComma = end < data.size() && data[end] == ',';
    return { Step::Record, record, used };
}

} // namespace relaywatch
