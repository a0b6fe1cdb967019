#pragma once

// The yardstick of the position benchmarks: one read of a file whole into memory, as a
// program that keeps the file's bytes would do it.

#include "positions/PositionFileSystem.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>

namespace relaywatch {

// Reads the file at path into a buffer of its size (fresh, not zero-filled) and returns how
// many bytes it held; nullopt when it cannot be opened or read.
inline std::optional<std::size_t> readWholeFile(
    PositionFileSystem& files, const std::filesystem::path& path)
{
    const auto stream = files.open(path);
    if (!stream)
        return std::nullopt;
    const std::size_t size = static_cast<std::size_t>(std::filesystem::file_size(path)) + 1;
    const auto buffer = std::make_unique_for_overwrite<char[]>(size);
    std::size_t held = 0;
    for (;;) {
        const std::optional<std::size_t> count = stream->read(buffer.get() + held, size - held);
        if (!count)
            return std::nullopt;
        if (*count == 0)
            return held;
        held += *count;
        if (held == size) // grown since: what fits is enough for a yardstick
            return held;
    }
}

} // namespace relaywatch
