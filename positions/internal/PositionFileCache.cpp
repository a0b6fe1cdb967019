#include "PositionFileCache.h"

#include "UnquotedFileSearch.h"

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
    m_indexed = false;
    m_index.clear();
    m_bytes = FileBytes();
}

void PositionFileCache::read(PositionFileSystem& files, const FoundFile& found)
{
    m_held = false;
    m_indexed = false;
    m_index.clear();
    m_bytes.clear(); // keeps the memory: the next version of the file is about as large
    m_complete = false;
    // Opened, read whole and closed here; a file that cannot be opened fails at its start.
    if (const std::unique_ptr<PositionFileStream> stream = files.open(found.path))
        m_complete = m_bytes.readToEnd(*stream, found.identity.size);
    m_searched = false;
    m_path = found.path;
    m_identity = found.identity;
    m_held = true;
}

PositionFileAnswer PositionFileCache::answer(std::string_view name)
{
    if (!m_indexed) {
        // An empty name occurs everywhere: only the index answers it cheaply.
        if (!m_searched && !name.empty()) {
            m_searched = true;
            if (auto searched = searchUnquotedFile(m_bytes.view(), m_complete, m_kind, name))
                return *std::move(searched);
        }
        m_index.build(m_bytes.view(), m_complete, m_kind);
        m_indexed = true;
    }
    return m_index.find(name);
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
    return answer(name);
}

} // namespace relaywatch
