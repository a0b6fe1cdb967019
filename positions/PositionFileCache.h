#pragma once

#include "FileBytes.h"
#include "PositionFileAnswer.h"
#include "PositionFileIndex.h"
#include "PositionFileSystem.h"

#include <filesystem>
#include <string>
#include <string_view>

// One position file, read once and indexed, and read again only when it changes. Each lookup
// runs the presence test and compares the file found (its path and identity, see
// FileIdentity) with the one indexed; a file that has changed, appeared, disappeared or been
// replaced by another spelling is read again. What a read yields is kept, failures included:
// a file that failed part-way answers the names of the records before the failure and fails
// the others until it changes.
class PositionFileCache {
public:
    // upperName: the file's name in upper case, e.g. "STNPOS.OUT".
    PositionFileCache(std::string upperName, PositionFileKind kind);

    PositionFileCache(const PositionFileCache&) = delete;
    PositionFileCache& operator=(const PositionFileCache&) = delete;

    // Answers name (already trimmed) as a fresh scan of the file in folder would.
    // REQUIRES: files and folder are the same at every call, unless forget() is called between.
    PositionFileAnswer lookUp(PositionFileSystem& files, const std::filesystem::path& folder,
                              std::string_view name);

    // Drops what was read.
    void forget() noexcept;

    const std::string& upperName() const noexcept { return m_upperName; }
    PositionFileKind kind() const noexcept { return m_kind; }

private:
    void read(PositionFileSystem& files, const FoundFile& found);

    const std::string m_upperName;
    const PositionFileKind m_kind;
    bool m_held = false; // m_index answers for the file at m_path with m_identity
    std::filesystem::path m_path;
    FileIdentity m_identity;
    FileBytes m_bytes;
    PositionFileIndex m_index;
};
