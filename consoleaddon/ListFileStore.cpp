/*
 * Reads the station list whole and replaces it by way of a second file named path plus ".new".
 * Both functions hold their file in a FileHandle, so every return closes it. In a replacement the
 * order matters: write, flush, close, then move over the old file; a step that fails deletes the
 * new file and leaves the old one.
 */
#include "consoleaddon/ListFileStore.h"

#include "host/com/ComFailure.h"

#include "host/com/WindowsHeaders.h"

#include <algorithm>

namespace relaywatch {

namespace {

std::string lastErrorText()
{
    return hresultText(HRESULT_FROM_WIN32(GetLastError()));
}

// Sole owner of a Windows handle; a copy would close the same handle twice.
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
    // May be called again: the handle is forgotten even when closing fails, and a call with
    // nothing open returns true.
    bool close()
    {
        const bool closed = !valid() || CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE m_handle;
};

} // namespace

ListFileRead readListFile(const std::string& path, std::string& bytes, std::string& error)
{
    bytes.clear();
    FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        // Kept at once, since later calls may overwrite the last error. A missing folder counts as
        // a missing file.
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return ListFileRead::Missing;
        error = hresultText(HRESULT_FROM_WIN32(code));
        return ListFileRead::Failed;
    }
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) {
            error = lastErrorText();
            bytes.clear();
            return ListFileRead::Failed;
        }
        // A successful read of zero bytes is the end of the file.
        if (got == 0)
            return ListFileRead::Read;
        bytes.append(buffer, got);
    }
}

bool replaceListFile(const std::string& path, const std::string& bytes, std::string& error)
{
    const std::string fresh = path + ".new";
    FileHandle file(CreateFileA(
        fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        error = lastErrorText();
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        // WriteFile takes a 32-bit length, so the bytes go in pieces of at most 1 MiB: 2,500,000
        // bytes go as 1,048,576 twice and then 402,848.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
        DWORD written = 0;
        if (!WriteFile(file.get(), bytes.data() + done, chunk, &written, nullptr) || written == 0) {
            error = lastErrorText();
            // The file was opened without sharing, so it has to be closed before it can be
            // deleted.
            file.close();
            DeleteFileA(fresh.c_str());
            return false;
        }
        done += written;
    }
    // The data is flushed before the file takes the old one's name, and the unshared handle must
    // be closed for the move to work.
    if (!FlushFileBuffers(file.get()) || !file.close()) {
        error = lastErrorText();
        file.close();
        DeleteFileA(fresh.c_str());
        return false;
    }
    if (!MoveFileExA(
            fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = lastErrorText();
        DeleteFileA(fresh.c_str());
        return false;
    }
    return true;
}

} // namespace relaywatch
