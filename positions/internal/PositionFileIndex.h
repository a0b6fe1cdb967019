#pragma once

#include "positions/PositionFileSystem.h"
#include "positions/internal/PositionFileAnswer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace relaywatch {

// The records of one position file that can have its kind's shape (nine "|"), in file order:
// for each, where it starts in the file, a hash of its call sign and the next record of its
// hash bucket, about 13 bytes a record. The file's bytes are not kept. A lookup is a hash probe:
// it walks the few records of the wanted hash's bucket and reads back from the file only those
// whose hash matches. Answers exactly as scanPositionFile would on the file's bytes, as long as
// the file does not change.
class PositionFileIndex {
public:
    // Opens the file again for reading back records; nullptr when it cannot be opened.
    using Reopen = std::function<std::unique_ptr<PositionFileStream>()>;

    // Reads file from its start and indexes its records, replacing what was indexed. When
    // the file fails part-way, the records read in full before the failure are indexed and a
    // name without one of them is answered Failed. file == nullptr: the file could not be
    // opened, and every name is answered Failed.
    void build(PositionFileStream* file, PositionFileKind kind);

    // Forgets everything; find answers NotFound until the next build.
    void clear() noexcept;

    // The first record naming name (an already trimmed call sign, compared exactly), reading
    // back candidates through reopen (called at most once). Failed when a candidate cannot be
    // read back. REQUIRES: the file is the one indexed, unchanged.
    PositionFileAnswer find(std::string_view name, const Reopen& reopen) const;

    // Records indexed.
    std::size_t size() const noexcept { return m_hashes.size(); }

private:
    class Builder;

    // Links every hashed record into its bucket's chain, in file order.
    void chain();
    std::size_t bucketOf(std::uint32_t hash) const noexcept;
    std::uint64_t offsetOf(std::size_t record) const;

    static constexpr std::uint32_t kEnd = 0xFFFFFFFF;

    PositionFileKind m_kind = PositionFileKind::StnposOut;
    bool m_complete = true;
    std::vector<std::uint32_t> m_hashes; // hash of each record's call sign
    std::vector<std::uint32_t> m_offsets; // low 32 bits of each record's offset
    // (first record, high 32 bits) wherever the high bits of the offsets change; empty for
    // files under 4 GiB.
    std::vector<std::pair<std::size_t, std::uint32_t>> m_highOffsets;
    // Records whose call sign was too long to hash, in file order; every lookup reads them back.
    std::vector<std::size_t> m_unhashed;
    // The first record of each bucket (the top m_bucketBits bits of a hash name it) and the next
    // record of each record's bucket; kEnd ends a chain.
    std::vector<std::uint32_t> m_bucketFirst;
    std::vector<std::uint32_t> m_next;
    int m_bucketBits = 0;
};

} // namespace relaywatch
