#pragma once

#include "FileBytes.h"
#include "PositionFileAnswer.h"
#include "PositionFileIndex.h"
#include "PositionFileSystem.h"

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
// The index is built at the second lookup after a read. The first is answered by searching
// the bytes for the name (see UnquotedFileSearch.h), which costs a fraction of the build, so
// that a host that rewrites its files between plots pays little more than the read; the
// search needs a name that is not empty and no double quote before the record that answers,
// and the index is built at once otherwise.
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

    const std::string& upperName() const noexcept { return m_upperName; }
    PositionFileKind kind() const noexcept { return m_kind; }

private:
    void read(PositionFileSystem& files, const FoundFile& found);
    PositionFileAnswer answer(std::string_view name);

    const std::string m_upperName;
    const PositionFileKind m_kind;
    bool m_held = false; // m_bytes hold the file at m_path with m_identity
    std::filesystem::path m_path;
    FileIdentity m_identity;
    FileBytes m_bytes;
    bool m_complete = false; // m_bytes reach the end of the file
    bool m_searched = false; // a lookup has been answered since the read
    bool m_indexed = false; // m_index has been built from m_bytes
    PositionFileIndex m_index;
};

} // namespace relaywatch
