#include "PositionFileCache.h"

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
    m_held = false;
    m_index = PositionFileIndex();
}

void PositionFileCache::read(PositionFileSystem& files, const FoundFile& found)
{
    m_held = false;
    // Opened, read whole and closed here; a file that cannot be opened fails at its start.
    const std::unique_ptr<PositionFileStream> stream = files.open(found.path);
    m_index.build(stream.get(), m_kind);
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
    if (m_held && found.path == m_path && found.identity == m_identity)
        return 0;
    return found.identity.size;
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
        read(files, found);
    return m_index.find(name, [&] { return files.open(m_path); });
}

} // namespace relaywatch
