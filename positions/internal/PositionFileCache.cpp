/*
 * Answers call sign lookups from one position file and reads it again only when its path or
 * identity differs. lookUp locates the file, resets the state through follow when it is not the
 * one held, then hands over to answer, which tries one search before it builds the index. follow
 * has to come before answer, because answer opens m_path and trusts m_indexed and m_searched to
 * describe that same file.
 */
#include "positions/internal/PositionFileCache.h"

#include "positions/internal/PositionFileSearch.h"

#include <memory>
#include <utility>

namespace relaywatch {

PositionFileCache::PositionFileCache(std::string upperName, PositionFileKind kind)
    : m_upperName(std::move(upperName))
    , m_kind(kind)
{
}

void PositionFileCache::forget() noexcept
{
    // Clearing m_held is enough to make the next lookUp call follow, which resets the other flags.
    // Assigning an empty index gives its memory back, which clear() would keep.
    m_held = false;
    m_index = PositionFileIndex();
}

void PositionFileCache::follow(const FoundFile& found)
{
    m_index.clear(); // keeps the memory: the next version of the file is about as large
    m_indexed = false;
    m_searched = false;
    m_path = found.path;
    m_identity = found.identity;
    m_held = true;
}

std::uint64_t PositionFileCache::bytesToRead(
    PositionFileSystem& files, const std::filesystem::path& folder)
{
    const FoundFile found = files.find(folder, m_upperName);
    if (found.presence != FoundFile::Presence::Present)
        return 0;
    // m_held has to be tested too: after forget(), m_indexed can still be true for an index that
    // was dropped.
    if (m_held && m_indexed && found.path == m_path && found.identity == m_identity)
        return 0;
    return found.identity.size;
}

PositionFileAnswer PositionFileCache::answer(PositionFileSystem& files, std::string_view name)
{
    if (!m_indexed) {
        // An empty name occurs everywhere: only the index answers it cheaply.
        if (!m_searched && !name.empty()) {
            // Set before the attempt, so a search that gives up or a failed open is not repeated;
            // the same lookup goes on to build the index.
            m_searched = true;
            const std::unique_ptr<PositionFileStream> stream = files.open(m_path);
            if (stream)
                if (std::optional<PositionFileAnswer> searched
                    = searchPositionFile(*stream, m_kind, name, m_identity.size))
                    return *std::move(searched);
        }
        // Opened, read whole and closed here; a file that cannot be opened fails at its start.
        const std::unique_ptr<PositionFileStream> stream = files.open(m_path);
        m_index.build(stream.get(), m_kind);
        // Set even when the build failed, so the partial index keeps answering until follow sees a
        // change.
        m_indexed = true;
    }
    return m_index.find(name, [&] { return files.open(m_path); });
}

PositionFileAnswer PositionFileCache::lookUp(
    PositionFileSystem& files, const std::filesystem::path& folder, std::string_view name)
{
    const FoundFile found = files.find(folder, m_upperName);
    switch (found.presence) {
    case FoundFile::Presence::Absent:
        forget();
        return { PositionFileAnswer::Outcome::NotFound, {}, {} };
    case FoundFile::Presence::Failed:
        forget();
        return { PositionFileAnswer::Outcome::Failed, {}, {} };
    case FoundFile::Presence::Present:
        break;
    }
    if (!m_held || found.path != m_path || found.identity != m_identity)
        follow(found);
    return answer(files, name);
}

} // namespace relaywatch
