/*
 * Finds a position file whatever the letter case of its name, and reads it through C stdio. The
 * presence test tries the two usual spellings directly and lists the folder only when neither is
 * there. A file that does not exist is kept apart from one that cannot be examined, because
 * callers go on searching after the first and stop at the second. The identity gathered on the way
 * is what callers compare to notice a change.
 */
#include "positions/PositionFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
#define RELAYWATCH_POSIX_FILES 1
#include <sys/stat.h>
#endif

namespace relaywatch {

namespace {

// NotThere also covers folders, devices and other things that are not ordinary files.
enum class Examined { Regular, NotThere, Failed };

#if RELAYWATCH_POSIX_FILES

std::int64_t nanoseconds(const struct timespec& time)
{
    // The seconds are widened before the multiplication, so a narrower time_t cannot overflow: 1 s
    // and 500000000 ns give 1500000000.
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// Writes identity only when it returns Regular. stat follows symbolic links, so a link to nothing
// counts as NotThere, while a link loop or a denied folder counts as Failed.
Examined examine(const std::filesystem::path& path, FileIdentity& identity)
{
    struct stat status;
    if (::stat(path.c_str(), &status) != 0)
        return errno == ENOENT || errno == ENOTDIR ? Examined::NotThere : Examined::Failed;
    if (!S_ISREG(status.st_mode))
        return Examined::NotThere;
    identity.device = static_cast<std::uint64_t>(status.st_dev);
    identity.inode = static_cast<std::uint64_t>(status.st_ino);
    identity.size = static_cast<std::uint64_t>(status.st_size);
#if defined(__APPLE__)
    identity.modifiedNs = nanoseconds(status.st_mtimespec);
    identity.changedNs = nanoseconds(status.st_ctimespec);
#else
    identity.modifiedNs = nanoseconds(status.st_mtim);
    identity.changedNs = nanoseconds(status.st_ctim);
#endif
    return Examined::Regular;
}

#else

// Without POSIX there is no inode to compare: size and modification time must do.
Examined examine(const std::filesystem::path& path, FileIdentity& identity)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    // Tested before error, because a missing file may set error as well and must not count as a
    // failure.
    if (status.type() == std::filesystem::file_type::not_found)
        return Examined::NotThere;
    if (error)
        return Examined::Failed;
    if (status.type() != std::filesystem::file_type::regular)
        return Examined::NotThere;
    identity.size = std::filesystem::file_size(path, error);
    const auto modified = std::filesystem::last_write_time(path, error);
    if (error)
        return Examined::Failed;
    identity.modifiedNs
        = std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch()).count();
    return Examined::Regular;
}

#endif

// Changes ASCII letters only and ignores the locale, so other bytes must match exactly.
char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Only name is folded; a lower-case letter in upperName would never match.
bool equalsIgnoringCase(std::string_view name, std::string_view upperName)
{
    return name.size() == upperName.size()
        && std::equal(name.begin(), name.end(), upperName.begin(),
            [](char a, char b) { return upper(a) == b; });
}

std::string lowerCase(std::string_view upperName)
{
    std::string lower(upperName);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

FoundFile failed()
{
    return { FoundFile::Presence::Failed, {}, {} };
}

// Owns the FILE and closes it on destruction; copying is deleted because two owners would close it
// twice. Once m_failed is set it stays set, and both read and seek refuse from then on.
class LocalPositionFileStream : public PositionFileStream {
public:
    explicit LocalPositionFileStream(std::FILE* file)
        : m_file(file)
    {
        // Reads go straight into the caller's buffer.
        std::setvbuf(m_file, nullptr, _IONBF, 0);
    }
    ~LocalPositionFileStream() override { std::fclose(m_file); }
    LocalPositionFileStream(const LocalPositionFileStream&) = delete;
    LocalPositionFileStream& operator=(const LocalPositionFileStream&) = delete;

    std::optional<std::size_t> read(char* buffer, std::size_t size) override
    {
        if (m_failed)
            return std::nullopt;
        const std::size_t count = std::fread(buffer, 1, size, m_file);
        // A short count without an error is simply the end of the file. If 4096 bytes are asked
        // for and 100 arrive before an error, this call returns 100 and the next one nullopt.
        if (count < size && std::ferror(m_file)) {
            // Hand out what came before the failure first, so the failing spot does not
            // depend on how much the caller asked for.
            m_failed = true;
            if (count == 0)
                return std::nullopt;
        }
        return count;
    }

    bool seek(std::uint64_t offset) override
    {
        if (m_failed)
            return false;
#if defined(_WIN32)
        // Takes a 64-bit offset, since long, which plain fseek uses, has 32 bits on Windows.
        const bool moved = ::_fseeki64(m_file, static_cast<__int64>(offset), SEEK_SET) == 0;
#else
        const bool moved = ::fseeko(m_file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
        // A failed move also stops later reads, which would otherwise return bytes from an unknown
        // place.
        m_failed = !moved;
        return moved;
    }

private:
    std::FILE* const m_file;
    bool m_failed = false;
};

} // namespace

FoundFile LocalPositionFileSystem::find(
    const std::filesystem::path& folder, std::string_view upperName)
{
    FoundFile found;
    for (const std::string& name : { std::string(upperName), lowerCase(upperName) }) {
        const std::filesystem::path path = folder / name;
        switch (examine(path, found.identity)) {
        case Examined::Regular:
            found.presence = FoundFile::Presence::Present;
            found.path = path;
            return found;
        case Examined::Failed:
            // A spelling that cannot be examined ends the search; a less preferred one is not used
            // in its place.
            return failed();
        case Examined::NotThere:
            break;
        }
    }

    // Other spellings need a look at the whole folder.
    std::error_code error;
    std::filesystem::directory_iterator entry(folder, error);
    // Neither direct try filled found, so it still says Absent, the right answer for a folder that
    // does not exist.
    if (error)
        return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory
            ? found
            : failed();
    std::string best;
    for (; entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        // Folder order is unspecified, so the smallest name seen so far is kept: of "Stnpos.out"
        // and "STNPOS.out" the second wins, as 'T' sorts before 't'.
        if (!equalsIgnoringCase(name, upperName) || (!best.empty() && name >= best))
            continue;
        // Separate from found.identity, so path and identity are replaced together and belong to
        // the same file.
        FileIdentity identity;
        switch (examine(entry->path(), identity)) {
        case Examined::Regular:
            best = name;
            found = { FoundFile::Presence::Present, entry->path(), identity };
            break;
        case Examined::Failed:
            return failed();
        case Examined::NotThere:
            break;
        }
    }
    // A failed increment also ends the loop, and only error tells a listing cut short from a
    // complete one.
    if (error)
        return failed();
    return found;
}

std::unique_ptr<PositionFileStream> LocalPositionFileSystem::open(const std::filesystem::path& path)
{
#if defined(_WIN32)
    std::FILE* file = ::_wfopen(path.c_str(), L"rb");
#else
    std::FILE* file = std::fopen(path.c_str(), "rb");
#endif
    if (file == nullptr)
        return nullptr;
    // If the allocation throws, no stream owns the file yet, so it has to be closed here.
    try {
        return std::make_unique<LocalPositionFileStream>(file);
    } catch (...) {
        std::fclose(file);
        throw;
    }
}

} // namespace relaywatch
