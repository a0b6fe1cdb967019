/*
 * Reads a stream into one growing buffer until a read returns 0 bytes, keeping the buffer between
 * reads so that a later file can reuse it.
 */
#include "FileBytes.h"

#include <algorithm>
#include <optional>

namespace relaywatch {

void FileBytes::reserve(std::size_t capacity)
{
    if (capacity <= m_capacity)
        return;
    std::unique_ptr<char[]> data = std::make_unique_for_overwrite<char[]>(capacity);
    std::copy(m_data.get(), m_data.get() + m_size, data.get());
    m_data = std::move(data);
    m_capacity = capacity;
}

bool FileBytes::readToEnd(PositionFileStream& stream, std::uint64_t sizeHint)
{
    // Set before reserve, so that growing copies none of the old bytes.
    m_size = 0;
    // One byte more than expected, so that a file which has grown shows at once.
    reserve(static_cast<std::size_t>(std::min<std::uint64_t>(sizeHint, 1u << 30)) + 1);
    for (;;) {
        // A full buffer has to grow first, since a read into no room could not be told from the
        // end.
        if (m_size == m_capacity)
            reserve(std::max<std::size_t>(2 * m_capacity, 64 * 1024));
        const std::optional<std::size_t> count
            = stream.read(m_data.get() + m_size, m_capacity - m_size);
        if (!count)
            return false;
        if (*count == 0)
            return true;
        m_size += *count;
    }
}

} // namespace relaywatch
