#pragma once

#include <cstddef>
#include <cstdint>

namespace relaywatch {

// Bit masks of the bytes that structure a position file, 64 bytes to a word: bit i of word w
// stands for byte 64 * w + i. The record scan walks these instead of the bytes.
struct ByteMarks {
    static constexpr std::size_t kWords = 64; // words marked at a time

    std::uint64_t ends[kWords]; // ",", CR, LF
    std::uint64_t bars[kWords]; // "|"
    std::uint64_t quotes[kWords]; // '"'
};

// Marks data[0, length) into marks, with the widest instructions the processor has; the bits
// past length in the last word are 0. REQUIRES: length <= 64 * ByteMarks::kWords.
void markBytes(const char* data, std::size_t length, ByteMarks& marks) noexcept;

// The same without the instructions chosen at run time; the two must agree.
void markBytesPortable(const char* data, std::size_t length, ByteMarks& marks) noexcept;

} // namespace relaywatch
