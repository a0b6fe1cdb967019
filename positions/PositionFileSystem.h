#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

namespace relaywatch {

// One position file opened for reading. Closed when destroyed.
class PositionFileStream {
public:
    virtual ~PositionFileStream() = default;

    // Reads up to size bytes into buffer and returns how many it read; 0 means the end of the
    // file. Returns nullopt when the file cannot be read further; bytes read before the failing
    // spot are returned by the calls before.
    virtual std::optional<std::size_t> read(char* buffer, std::size_t size) = 0;

    // Moves to offset bytes from the file's start, where the next read begins. Returns false
    // when the file cannot be positioned; the stream is then not to be read further.
    virtual bool seek(std::uint64_t offset) = 0;
};

// What tells one state of a file from another. Two looks at a file that give equal identities
// are taken to see the same bytes. That fails only for a rewrite that keeps the inode and the
// size and lands within the same tick of the file system's clock (for ext4 the kernel's coarse
// clock, a few milliseconds): such a rewrite goes unseen until the file changes again.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    // The status change time is set by every write and cannot be set back by a program, so it
    // also catches a rewrite whose modification time was restored.
    std::int64_t changedNs = 0;

    bool operator==(const FileIdentity&) const = default;
};

// The answer of the presence test.
struct FoundFile {
    enum class Presence { Absent, Present, Failed };

    Presence presence = Presence::Absent;
    std::filesystem::path path; // the file found; set when Present
    FileIdentity identity; // its state when it was found; set when Present
};

// The file access of the position lookup: the presence test and reading. Tests replace it to
// make reads fail where a real file system will not (tests run as root).
class PositionFileSystem {
public:
    virtual ~PositionFileSystem() = default;

    // The presence test: the ordinary file in folder whose name equals upperName without regard
    // to (ASCII) letter case. Letter case matters on this platform's file systems, so several
    // may exist: the one named exactly upperName is preferred, then the all-lower-case name,
    // then the other spellings in byte order of their names. Folders and other non-ordinary
    // files are not present; symbolic links count as what they point to.
    // Absent also when folder does not exist. Failed when folder or a candidate cannot be
    // examined (for example a link loop).
    // REQUIRES: upperName is in upper case.
    virtual FoundFile find(const std::filesystem::path& folder, std::string_view upperName) = 0;

    // Opens path for reading. Returns nullptr when it cannot be opened.
    virtual std::unique_ptr<PositionFileStream> open(const std::filesystem::path& path) = 0;
};

// The platform's own file system.
class LocalPositionFileSystem : public PositionFileSystem {
public:
    FoundFile find(const std::filesystem::path& folder, std::string_view upperName) override;
    std::unique_ptr<PositionFileStream> open(const std::filesystem::path& path) override;
};

} // namespace relaywatch
