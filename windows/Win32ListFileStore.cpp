/*
 * Loads and saves the station list, reporting failures as text in the result instead of throwing.
 * A save goes to a sibling file that then replaces the list; only when that sibling is refused
 * with access denied and the list exists does it fall back to overwriting in place. Both ways
 * share the read and write loops, which return 0 or a system error code. The sibling's name is
 * fixed for each list, so a leftover from an interrupted save can be found and removed later.
 */
#include "windows/Win32ListFileStore.h"

#include "host/com/ComFailure.h"
#include "host/com/WindowsHeaders.h"

#include <algorithm>
#include <cstdio>

namespace relaywatch {

namespace {

std::string systemReason(DWORD code)
{
    return hresultText(HRESULT_FROM_WIN32(code));
}

// Owns one file handle and closes it on every way out of a function. Copying is disabled because
// two owners would close the same handle twice.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle)
        : m_handle(handle)
    {
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() { close(); }
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return m_handle; }
    bool close()
    {
        // The handle is forgotten after the first close, so closing again, as the destructor does,
        // is harmless and counts as success.
        const bool closed = !valid() || CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE m_handle;
};

// Writes all of bytes at the file's position; 0 or the system's error code.
DWORD writeAll(HANDLE file, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // WriteFile takes a 32-bit count, so the bytes go out in pieces of at most 1 MiB (1 <<
        // 20): 2.5 MiB takes three full writes.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr))
            return GetLastError();
        // A write that succeeds with no progress would otherwise repeat this loop forever.
        if (written == 0)
            return ERROR_WRITE_FAULT;
        done += written;
    }
    return 0;
}

// Reads the whole file; 0 or the system's error code.
DWORD readAll(HANDLE file, std::string& bytes)
{
    bytes.clear();
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr))
            return GetLastError();
        // A successful read of zero bytes marks the end of the file.
        if (got == 0)
            return 0;
        bytes.append(buffer, got);
    }
}

bool isFolder(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

ListStoreSave failed(const std::string& reason)
{
    return { false, false, reason };
}

// content written over the list itself, the previous bytes put back when that fails.
ListStoreSave saveInPlace(
    const std::string& path, const std::string& content, const std::string& whyNotReplaced)
{
    // Share mode 0 keeps other programs from opening the list while it is half written, and
    // OPEN_EXISTING never creates one.
    FileHandle file(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // The reason the sibling file was refused is reported here, not the error of this second
    // attempt.
    if (!file.valid())
        return failed(whyNotReplaced);
    // The old content must be in memory before the first byte is overwritten, as nothing else
    // holds a copy.
    std::string previous;
    if (const DWORD error = readAll(file.get(), previous))
        return failed(systemReason(error));
    const auto writeAt0 = [&file](const std::string& bytes) -> DWORD {
        if (SetFilePointer(file.get(), 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
            return GetLastError();
        if (const DWORD error = writeAll(file.get(), bytes))
            return error;
        // Cuts off the old tail: 60 bytes written over a list of 100 would otherwise leave 40 old
        // bytes behind.
        if (!SetEndOfFile(file.get()) || !FlushFileBuffers(file.get()))
            return GetLastError();
        return 0;
    };
    const DWORD error = writeAt0(content);
    if (error == 0)
        return { true, true, {} };
    // The caller gets the first write's error even when the old content was restored.
    if (writeAt0(previous) != 0)
        return failed(systemReason(error) + "; the previous content could not be put back");
    return failed(systemReason(error));
}

} // namespace

std::string pathInFolder(const std::string& folder, const std::string& name)
{
    // "C:\" and "rwatch.lst" give "C:\rwatch.lst"; "C:\data" gets a separator first.
    if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        return folder + name;
    return folder + "\\" + name;
}

Win32ListFileStore::Win32ListFileStore(const std::string& folder)
    : m_listPath(pathInFolder(folder, "rwatch.lst"))
{
}

bool Win32ListFileStore::exists(const std::string& path) const
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

ListStoreRead Win32ListFileStore::read(const std::string& path, std::size_t maxStations) const
{
    ListStoreRead result;
    // A missing list is no failure: the result goes back as constructed, without error text.
    if (!exists(path))
        return result;
    // Set ahead of the checks so that each early return below only has to add its error text.
    result.outcome = ListStoreRead::Outcome::Failed;
    if (isFolder(path)) {
        result.error = systemReason(ERROR_DIRECTORY);
        return result;
    }
    FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        result.error = systemReason(GetLastError());
        return result;
    }
    std::string bytes;
    if (const DWORD error = readAll(file.get(), bytes)) {
        result.error = systemReason(error);
        return result;
    }
    result.outcome = ListStoreRead::Outcome::Loaded;
    result.stations = parseListFile(bytes, maxStations, &result.linesNotLoaded);
    return result;
}

ListStoreSave Win32ListFileStore::save(const std::string& path, const std::string& content)
{
    if (isFolder(path))
        return failed(systemReason(ERROR_DIRECTORY));
    const std::string fresh = savingPath(path);
    FileHandle file(CreateFileA(
        fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        // Taken before exists() runs, since that makes another system call that can replace the
        // last error.
        const DWORD error = GetLastError();
        if (error == ERROR_ACCESS_DENIED && exists(path))
            return saveInPlace(path, content, systemReason(error));
        return failed(systemReason(error));
    }
    // Each step runs only while error is 0, so the first failure is the one reported and the list
    // is replaced only after a complete write, flush and close.
    DWORD error = writeAll(file.get(), content);
    if (error == 0 && !FlushFileBuffers(file.get()))
        error = GetLastError();
    // Closed before the move, because this handle shares nothing and would block the rename.
    if (error == 0 && !file.close())
        error = GetLastError();
    if (error == 0
        && !MoveFileExA(
            fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = GetLastError();
    if (error != 0) {
        // The file may still be open after a failed write or flush, and an open one could not be
        // deleted.
        file.close();
        DeleteFileA(fresh.c_str());
        return failed(systemReason(error));
    }
    return { true, false, {} };
}

std::vector<std::string> Win32ListFileStore::removeInterruptedSaves(const std::string& path)
{
    std::vector<std::string> removed;
    const std::string leftover = savingPath(path);
    // A folder that happens to have this name is left alone, and only a file really deleted is
    // listed.
    const DWORD attributes = GetFileAttributesA(leftover.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)
        && DeleteFileA(leftover.c_str()))
        removed.push_back(leftover);
    return removed;
}

std::string Win32ListFileStore::unsavedPath(const std::string& path, const LocalTime& when) const
{
    char stamp[32];
    // 5 March 2024, 07:08:09 gives ".unsaved-20240305-070809"; zero padding makes the names sort
    // by time.
    std::snprintf(stamp, sizeof stamp, ".unsaved-%04d%02d%02d-%02d%02d%02d", when.year, when.month,
        when.day, when.hour, when.minute, when.second);
    const std::string base = path + stamp;
    std::string candidate = base;
    // A second copy within the same second gets "-2", the next "-3", so no existing file is
    // chosen.
    for (int n = 2; exists(candidate); ++n)
        candidate = base + "-" + std::to_string(n);
    return candidate;
}

} // namespace relaywatch
