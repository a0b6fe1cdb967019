#pragma once

#include "PositionFileAnswer.h"
#include "PositionFileIndex.h"
#include "PositionFileSystem.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace relaywatch {

// One position file, read once and indexed, and read again only when it changes. Each lookup
// runs the presence test and compares the file found (its path and identity, see
// FileIdentity) with the one read; a file that has changed, appeared, disappeared or been
// replaced by another spelling is read again. What a read yields is kept, failures included:
// a file that failed part-way answers the names of the records before the failure and fails
// the others until it changes.
//
// The first lookup after a read builds the index in the same pass, so its answer comes from
// the same records as every later one. The file's bytes are not kept: the index reads back
// the record that answers (see PositionFileIndex.h), opening the file for that lookup only.
class PositionFileCache {
public:
    // upperName: the file's name in upper case, e.g. "STNPOS.OUT".
    PositionFileCache(std::string upperName, PositionFileKind kind);

    PositionFileCache(const PositionFileCache&) = delete;
    PositionFileCache& operator=(const PositionFileCache&) = delete;

    // Answers name (already trimmed) as a fresh scan of the file in folder would.
    // REQUIRES: files and folder are the same at every call, unless forget() is called between.
    PositionFileAnswer lookUp(
        PositionFileSystem& files, const std::filesystem::path& folder, std::string_view name);

    // Drops what was read.
    void forget() noexcept;

    // The bytes the next lookup has to read: the file's size when it changed, appeared or was
    // never read; 0 when the index answers, or when there is no file or the presence test
    // fails (those lookups answer at once).
    // REQUIRES: files and folder are the ones lookUp is given.
    std::uint64_t bytesToRead(PositionFileSystem& files, const std::filesystem::path& folder);

    const std::string& upperName() const noexcept { return m_upperName; }
    PositionFileKind kind() const noexcept { return m_kind; }

private:
    void read(PositionFileSystem& files, const FoundFile& found);

    const std::string m_upperName;
    const PositionFileKind m_kind;
    bool m_held = false; // m_index holds the file at m_path with m_identity
    std::filesystem::path m_path;
    FileIdentity m_identity;
    PositionFileIndex m_index;
};

} // namespace relaywatch
