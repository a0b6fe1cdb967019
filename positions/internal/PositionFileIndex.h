#pragma once

#include "positions/PositionFileSystem.h"
#include "positions/internal/PositionFileAnswer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace relaywatch {

// The records of one position file that can have its kind's shape (nine "|"): for each, where
// it starts in the file and a hash of its call sign, 8 bytes a record (12 for a file past
// 4 GiB), grouped in buckets by hash so that a lookup is a hash probe: it compares the wanted
// hash with the few records of its bucket and reads back from the file only the records whose
// hash matches. The file's bytes are not kept. Answers exactly as scanPositionFile would on the
// file's bytes, as long as the file does not change.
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
    std::size_t size() const noexcept { return m_hashes.size() + m_unhashed.size(); }

private:
    class Builder;

    // Groups the records the builder collected (in file order) by bucket.
    void arrange(
        const std::vector<std::uint32_t>& hashes, const std::vector<std::uint64_t>& offsets);
    std::size_t bucketOf(std::uint32_t hash) const noexcept;
    std::uint64_t offsetOf(std::size_t at) const;

    PositionFileKind m_kind = PositionFileKind::StnposOut;
    bool m_complete = true;
    // The hashed records bucket by bucket, in file order within a bucket: the hash of each
    // one's call sign and the low 32 bits of its offset; the high 32 bits only when some
    // offset needs them.
    std::vector<std::uint32_t> m_hashes;
    std::vector<std::uint32_t> m_offsets;
    std::vector<std::uint32_t> m_highOffsets;
    // Where each bucket starts in m_hashes, and where the last one ends; the top m_bucketBits
    // bits of a hash name its bucket.
    std::vector<std::uint32_t> m_bucketStarts;
    int m_bucketBits = 0;
    // Offsets of the records whose call sign was too long to hash, in file order; every lookup
    // reads them back.
    std::vector<std::uint64_t> m_unhashed;
};

} // namespace relaywatch
