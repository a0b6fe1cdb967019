#pragma once

#include "positions/PositionFileSystem.h"
#include "positions/internal/PositionFileAnswer.h"
#include "positions/internal/PositionFileIndex.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace relaywatch {

// One position file, read and indexed, and read again only when it changes. Each lookup runs
// the presence test and compares the file found (its path and identity, see FileIdentity) with
// the one read; a file that has changed, appeared, disappeared or been replaced by another
// spelling is read again. What a read yields is kept, failures included: a file that failed
// part-way answers the names of the records before the failure and fails the others until it
// changes.
//
// The first lookup after a change is answered by searching the file's bytes for the name (see
// PositionFileSearch.h), which costs about one read, so that a host that rewrites its files
// between plots pays little more than that; the index is built at the second lookup, or at once
// where the search gives up or the name is empty. Neither keeps the file's bytes: the index
// reads back the record that answers (see PositionFileIndex.h). Each opens the file for the
// length of its lookup only.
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

    // The bytes the next lookup has to read: the file's size when it changed, appeared or has
    // not been indexed yet; 0 when the index answers, or when there is no file or the presence test
    // fails (those lookups answer at once).
    // REQUIRES: files and folder are the ones lookUp is given.
    std::uint64_t bytesToRead(PositionFileSystem& files, const std::filesystem::path& folder);

    const std::string& upperName() const noexcept { return m_upperName; }
    PositionFileKind kind() const noexcept { return m_kind; }

private:
    void follow(const FoundFile& found);
    PositionFileAnswer answer(PositionFileSystem& files, std::string_view name);

    const std::string m_upperName;
    const PositionFileKind m_kind;
    bool m_held = false; // the file at m_path with m_identity is the one looked at
    std::filesystem::path m_path;
    FileIdentity m_identity;
    bool m_searched = false; // a lookup has been answered by a search since the change
    bool m_indexed = false; // m_index has been built from the file
    PositionFileIndex m_index;
};

} // namespace relaywatch
