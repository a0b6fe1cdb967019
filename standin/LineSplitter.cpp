/*
 * Turns chunks of bytes, cut anywhere, into whole lines. feed() looks for each line end and passes
 * the bytes before it to append(), which gathers them or starts dropping; endLine() then hands the
 * line over or ends the dropping. What is gathered and the two flags last from one feed to the
 * next, so the cuts between chunks do not show in the lines.
 */
#include "LineSplitter.h"

#include <cstring>

namespace relaywatch {

namespace {

// The first CR or LF at or after pos, or npos. find_first_of would call memchr on its two-byte
// set for every byte; one memchr for LF and one for CR within the line is far cheaper.
std::size_t findLineEnd(std::string_view bytes, std::size_t pos)
{
    const char* begin = bytes.data() + pos;
    const std::size_t size = bytes.size() - pos;
    const void* lf = std::memchr(begin, '\n', size);
    const std::size_t limit
        = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - begin) : size;
    // Searching only up to the LF means that a CR found here comes first, so it is the line's end.
    const void* cr = std::memchr(begin, '\r', limit);
    if (cr)
        return pos + static_cast<std::size_t>(static_cast<const char*>(cr) - begin);
    return lf ? pos + limit : std::string_view::npos;
}

} // namespace

LineSplitter::LineSplitter(std::size_t maxLineLength)
    : m_maxLineLength(maxLineLength)
{
}

void LineSplitter::feed(std::string_view bytes, std::vector<std::string>& lines)
{
    std::size_t pos = 0;
    // An empty feed leaves the flag set, so the LF of a split CR LF is still swallowed when it
    // arrives.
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
        append(bytes.substr(pos, end - pos));
        endLine(lines);
        if (bytes[end] == '\r') {
            if (end + 1 == bytes.size())
                m_afterCr = true;
            else if (bytes[end + 1] == '\n')
                ++end;
        }
        pos = end + 1;
    }
}

void LineSplitter::finish(std::vector<std::string>& lines)
{
    if (!m_dropping && !m_partial.empty())
        lines.push_back(std::move(m_partial));
    m_partial.clear();
    m_dropping = false;
    m_afterCr = false;
}

void LineSplitter::append(std::string_view piece)
{
    if (m_dropping)
        return;
    // The held part never exceeds the limit, so the subtraction cannot wrap. With a limit of 10
    // and 8 bytes held, 2 more fit and 3 drop the line.
    if (piece.size() > m_maxLineLength - m_partial.size()) {
        m_dropping = true;
        ++m_droppedLines;
        m_partial.clear();
        return;
    }
    m_partial.append(piece);
}

void LineSplitter::endLine(std::vector<std::string>& lines)
{
    if (m_dropping) {
        m_dropping = false;
        return;
    }
    lines.push_back(std::move(m_partial));
    // A moved-from string has no specified content, so it is emptied explicitly before the next
    // line.
    m_partial.clear();
}

} // namespace relaywatch
