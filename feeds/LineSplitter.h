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

    // Calls sink(std::string_view line) for every line that bytes complete, in order; the rest
    // is kept for later. The view lives until sink returns: a line that lies whole in bytes
    // points into them, a line that began in an earlier feed into a buffer whose room is kept,
    // so splitting costs no allocation per line.
    template <class Sink> void feed(std::string_view bytes, Sink&& sink);

    // Appends to lines every line that bytes complete, in order. The rest is kept for later.
    void feed(std::string_view bytes, std::vector<std::string>& lines);

    // End of input: hands sink the unfinished last line when it holds any byte, then starts
    // afresh (a later feed begins a new stream).
    template <class Sink> void finish(Sink&& sink);

    // The same, appending to lines.
    void finish(std::vector<std::string>& lines);

    // How many lines were dropped for being longer than the limit.
    std::uint64_t droppedLines() const { return m_droppedLines; }

    // Bytes held of the unfinished line; never more than the limit.
    std::size_t pendingBytes() const { return m_partial.size(); }

private:
    // The first CR or LF at or after pos, or npos.
    static std::size_t findLineEnd(std::string_view bytes, std::size_t pos);
    void append(std::string_view piece);

    const std::size_t m_maxLineLength;
    std::string m_partial;
    bool m_dropping = false; // the current line passed the limit; skip to its end
    bool m_afterCr = false; // the last byte fed was a CR; an LF right after it ends nothing
    std::uint64_t m_droppedLines = 0;
};

template <class Sink> void LineSplitter::feed(std::string_view bytes, Sink&& sink)
{
    std::size_t pos = 0;
    if (m_afterCr && !bytes.empty()) {
        if (bytes.front() == '\n')
            pos = 1;
        m_afterCr = false;
    }
    while (pos < bytes.size()) {
        auto end = findLineEnd(bytes, pos);
        if (end == std::string_view::npos) {
            append(bytes.substr(pos));
            return;
        }
        const auto piece = bytes.substr(pos, end - pos);
        if (m_partial.empty() && !m_dropping) {
            // The whole line is in bytes: no copy.
            if (piece.size() <= m_maxLineLength)
                sink(piece);
            else
                ++m_droppedLines;
        } else {
            append(piece);
            if (!m_dropping)
                sink(std::string_view(m_partial));
            m_dropping = false;
            m_partial.clear();
        }
        if (bytes[end] == '\r') {
            if (end + 1 == bytes.size())
                m_afterCr = true;
            else if (bytes[end + 1] == '\n')
                ++end;
        }
        pos = end + 1;
    }
}

template <class Sink> void LineSplitter::finish(Sink&& sink)
{
    if (!m_dropping && !m_partial.empty())
        sink(std::string_view(m_partial));
    m_partial.clear();
    m_dropping = false;
    m_afterCr = false;
}

} // namespace relaywatch
