/*
 * Serves file bytes to the tests through two streams that keep the same contract: a count of
 * bytes, 0 at the end, nullopt on failure. A failure is tied to a position in the file, so the
 * bytes before it are still handed out. One stream reads a text in memory; the other wraps a
 * stream of the real file system and is made in open(), which looks up faults by bare file name,
 * whatever the folder. Wrapped streams add to a counter inside their file system, so that object
 * has to outlive them.
 */
#pragma once

// Fixtures for the position tests: temporary folders with position files, and a file system
// that fails reads where the test says (tests run as root, so permissions cannot do that).

#include "positions/PositionFileSystem.h"

#include "tests/support/TempFolder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <unistd.h>

namespace relaywatch {

// The bytes of a text, read through the stream interface; optionally failing after failAt bytes.
class MemoryFileStream : public PositionFileStream {
public:
    explicit MemoryFileStream(std::string bytes, std::optional<std::size_t> failAt = std::nullopt,
        std::size_t piece = 1 << 20)
        : m_bytes(std::move(bytes))
        , m_failAt(failAt)
        , m_piece(piece)
    {
    }

    std::optional<std::size_t> read(char* buffer, std::size_t size) override
    {
        // A failure at exactly the text's size still counts: "abcde" with failAt 5 gives five
        // bytes and then nullopt instead of 0. With failAt 6 the offset is never reached and the
        // end is reported as usual.
        const std::size_t limit = m_failAt ? std::min(*m_failAt, m_bytes.size()) : m_bytes.size();
        if (m_at >= limit && m_failAt && *m_failAt <= m_bytes.size())
            return std::nullopt;
        if (m_at >= limit)
            return 0;
        // The subtraction cannot wrap, because both returns above have dealt with m_at >= limit. A
        // piece of 0 would give a count of 0, which reads as the end of the file.
        const std::size_t count = std::min({ size, m_piece, limit - m_at });
        m_bytes.copy(buffer, count, m_at);
        m_at += count;
        return count;
    }

    bool seek(std::uint64_t offset) override
    {
        // Clamped while still 64 bits wide, so an offset past the end lands on the end and is not
        // cut down by the cast.
        m_at = static_cast<std::size_t>(std::min<std::uint64_t>(offset, m_bytes.size()));
        return true;
    }

private:
    std::string m_bytes;
    std::optional<std::size_t> m_failAt;
    std::size_t m_piece;
    std::size_t m_at = 0;
};

// The real file system, except that reads of chosen files fail from a given offset on, and
// that it counts what the lookup asks of it.
class FaultyFileSystem : public LocalPositionFileSystem {
public:
    void failAfter(const std::string& fileName, std::size_t bytes) { m_failAt[fileName] = bytes; }
    void failOpen(const std::string& fileName) { m_failOpen[fileName] = true; }
    void heal()
    {
        m_failAt.clear();
        m_failOpen.clear();
    }
    void heal(const std::string& fileName)
    {
        m_failAt.erase(fileName);
        m_failOpen.erase(fileName);
    }

    int finds = 0;
    int opens = 0;
    std::uint64_t bytesRead = 0; // handed out by every stream opened

    FoundFile find(const std::filesystem::path& folder, std::string_view upperName) override
    {
        ++finds;
        return LocalPositionFileSystem::find(folder, upperName);
    }

    std::unique_ptr<PositionFileStream> open(const std::filesystem::path& path) override
    {
        // Counted before the faults are looked up, so a refused open counts too.
        ++opens;
        const std::string name = path.filename().string();
        if (m_failOpen.count(name))
            return nullptr;
        std::unique_ptr<PositionFileStream> real = LocalPositionFileSystem::open(path);
        if (!real)
            return real;
        // The stream gets its own copy of the offset: a later failAfter() or heal() affects only
        // streams opened after it.
        const auto fail = m_failAt.find(name);
        return std::make_unique<FailingStream>(std::move(real),
            fail == m_failAt.end() ? std::nullopt : std::optional<std::size_t>(fail->second),
            bytesRead);
    }

private:
    class FailingStream : public PositionFileStream {
    public:
        FailingStream(std::unique_ptr<PositionFileStream> real, std::optional<std::size_t> failAt,
            std::uint64_t& bytesRead)
            : m_real(std::move(real))
            , m_failAt(failAt)
            , m_bytesRead(bytesRead)
        {
        }
        std::optional<std::size_t> read(char* buffer, std::size_t size) override
        {
            if (m_failAt && m_at >= *m_failAt)
                return std::nullopt;
            // Stops the request at the fault: with failAt 10 and m_at 8, a request for 4096 bytes
            // asks for 2, and the next read fails.
            const std::size_t asked
                = m_failAt ? std::min<std::uint64_t>(size, *m_failAt - m_at) : size;
            const std::optional<std::size_t> count = m_real->read(buffer, asked);
            if (count) {
                m_at += *count;
                // Bytes read again after a seek back are counted again.
                m_bytesRead += *count;
            }
            return count;
        }
        bool seek(std::uint64_t offset) override
        {
            m_at = offset;
            return m_real->seek(offset);
        }

    private:
        std::unique_ptr<PositionFileStream> m_real;
        std::optional<std::size_t> m_failAt;
        std::uint64_t& m_bytesRead;
        std::uint64_t m_at = 0;
    };

    std::map<std::string, std::size_t> m_failAt;
    std::map<std::string, bool> m_failOpen;
};

} // namespace relaywatch
