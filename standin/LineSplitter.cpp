#include "LineSplitter.h"

namespace relaywatch {

LineSplitter::LineSplitter(std::size_t maxLineLength)
    : m_maxLineLength(maxLineLength)
{
}

void LineSplitter::feed(std::string_view bytes, std::vector<std::string>& lines)
{
    std::size_t pos = 0;
    if (m_afterCr && !bytes.empty()) {
        if (bytes.front() == '\n')
            pos = 1;
        m_afterCr = false;
    }
    while (pos < bytes.size()) {
        auto end = bytes.find_first_of("\r\n", pos);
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
    m_partial.clear();
}

} // namespace relaywatch
