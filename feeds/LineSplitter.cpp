#include "feeds/LineSplitter.h"

#include <cstring>

namespace relaywatch {

LineSplitter::LineSplitter(std::size_t maxLineLength)
    : m_maxLineLength(maxLineLength)
{
}

// find_first_of would call memchr on its two-byte set for every byte; one memchr for LF and
// one for CR within the line is far cheaper.
std::size_t LineSplitter::findLineEnd(std::string_view bytes, std::size_t pos)
{
    const char* begin = bytes.data() + pos;
    const std::size_t size = bytes.size() - pos;
    const void* lf = std::memchr(begin, '\n', size);
    const std::size_t limit
        = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - begin) : size;
    const void* cr = std::memchr(begin, '\r', limit);
    if (cr)
        return pos + static_cast<std::size_t>(static_cast<const char*>(cr) - begin);
    return lf ? pos + limit : std::string_view::npos;
}

void LineSplitter::feed(std::string_view bytes, std::vector<std::string>& lines)
{
    feed(bytes, [&lines](std::string_view line) { lines.emplace_back(line); });
}

void LineSplitter::finish(std::vector<std::string>& lines)
{
    finish([&lines](std::string_view line) { lines.emplace_back(line); });
}

void LineSplitter::append(std::string_view piece)
{
    if (m_dropping)
        return;
    if (piece.size() > m_maxLineLength - m_partial.size()) {
        m_dropping = true;
        ++m_droppedLines;
        m_partial.clear();
        return;
    }
    m_partial.append(piece);
}

} // namespace relaywatch
