/*
 * Keeps the index of one position file and rebuilds it when the file found differs from the one
 * indexed. Each lookup first runs the presence test, then reads if needed, then asks the index.
 */
#include "PositionFileCache.h"

#include <memory>
#include <utility>

PositionFileCache::PositionFileCache(std::string upperName, PositionFileKind kind)
    : m_upperName(std::move(upperName))
    , m_kind(kind)
{
}

void PositionFileCache::forget() noexcept
{
    m_held = false;
    m_index.clear();
    m_bytes = FileBytes();
}

void PositionFileCache::read(PositionFileSystem& files, const FoundFile& found)
{
    // Dropped first and marked held last, so an exception part-way leaves nothing held and the
    // next lookup reads again.
    forget();
    bool complete = false;
    // Opened, read whole and closed here; a file that cannot be opened fails at its start.
    if (const std::unique_ptr<PositionFileStream> stream = files.open(found.path))
        complete = m_bytes.readToEnd(*stream, found.identity.size);
    m_index.build(m_bytes.view(), complete, m_kind);
    m_path = found.path;
    // This identity was taken before the file was opened, so a change made during the read shows
    // as a difference at the next lookup.
    m_identity = found.identity;
    m_held = true;
}

PositionFileAnswer PositionFileCache::lookUp(PositionFileSystem& files,
                                             const std::filesystem::path& folder,
                                             std::string_view name)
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
        read(files, found);
    return m_index.find(name);
}
