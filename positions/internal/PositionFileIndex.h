#pragma once

#include "PositionFileAnswer.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace relaywatch {

// The records of one position file that have its kind's shape, in file order, each with a
// hash of its call sign, so that the first of them for a call sign is found without reading
// the file again. Answers exactly as scanPositionFile would on the same bytes.
//
// Building costs one pass over the bytes; a lookup compares the wanted hash with every
// record's (4 bytes each, about 10 microseconds per 100,000 records) and reads only the
// records whose hash matches.
class PositionFileIndex {
public:
    // Indexes the records of bytes, replacing what was indexed. complete says that bytes hold
    // the whole file; when false the file failed after bytes, and a name without a record in
    // them is answered Failed.
    // REQUIRES: bytes stay unchanged and alive while the index is used (it keeps views).
    void build(std::string_view bytes, bool complete, PositionFileKind kind);

    // Forgets everything; find answers NotFound until the next build.
    void clear() noexcept;

    // The first record naming name (an already trimmed call sign, compared exactly).
    PositionFileAnswer find(std::string_view name) const;

private:
    PositionFileKind m_kind = PositionFileKind::StnposOut;
    bool m_complete = true;
    std::vector<std::uint32_t> m_hashes; // hash of each record's call sign
    std::vector<std::string_view> m_records; // usable records in file order
};

} // namespace relaywatch
