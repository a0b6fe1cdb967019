#pragma once

#include "PositionFileSystem.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace relaywatch {

// The bytes of a file read whole. Not zero-filled before reading, which saves a pass over
// memory on files of many megabytes.
class FileBytes {
public:
    std::string_view view() const noexcept { return { m_data.get(), m_size }; }

    // Empties the view but keeps the memory for the next read.
    void clear() noexcept { m_size = 0; }

    // Reads stream from where it stands to its end, replacing what was held; sizeHint is the
    // size the file is expected to have. Returns false when the stream failed before its end;
    // the bytes read before the failure are then held.
    bool readToEnd(PositionFileStream& stream, std::uint64_t sizeHint);

private:
    void reserve(std::size_t capacity);

    std::unique_ptr<char[]> m_data;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

} // namespace relaywatch
