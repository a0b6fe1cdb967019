#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace relaywatch {

// Cuts a byte stream into lines as the bytes arrive. A line ends at LF, at CR LF or at a lone
// CR; a CR LF split across two feeds still ends one line. Lines come out without their line
// end and with every other byte kept. A line longer than the limit is dropped whole and
// counted, so no more than the limit is ever held.
class LineSplitter {
public:
    static constexpr std::size_t kDefaultMaxLineLength = 64 * 1024;

    // REQUIRES: maxLineLength > 0.
    explicit LineSplitter(std::size_t maxLineLength = kDefaultMaxLineLength);

    // Appends to lines every line that bytes complete, in order. The rest is kept for later.
    void feed(std::string_view bytes, std::vector<std::string>& lines);

    // End of input: appends the unfinished last line when it holds any byte, then starts afresh
    // (a later feed begins a new stream).
    void finish(std::vector<std::string>& lines);

    // How many lines were dropped for being longer than the limit.
    std::uint64_t droppedLines() const { return m_droppedLines; }

    // Bytes held of the unfinished line; never more than the limit.
    std::size_t pendingBytes() const { return m_partial.size(); }

private:
    void append(std::string_view piece);
    void endLine(std::vector<std::string>& lines);

    const std::size_t m_maxLineLength;
    std::string m_partial;
    bool m_dropping = false; // the current line passed the limit; skip to its end
    bool m_afterCr = false; // the last byte fed was a CR; an LF right after it ends nothing
    std::uint64_t m_droppedLines = 0;
};

} // namespace relaywatch
