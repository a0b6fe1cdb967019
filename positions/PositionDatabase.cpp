/*
 * Answers position lookups from two files in one folder, asking STNPOS.OUT first and STNPOS.ALI
 * when the first has no complete answer. Each question goes either through a PositionFileCache or,
 * in Rescan mode, through a new scan of the file. Both routes use the same PositionFileSystem and
 * return the same kind of answer, so searchDatabase does not need to know which one ran.
 * Exceptions are turned into an empty, zero or unknown result here and do not reach the caller.
 */
#include "positions/PositionDatabase.h"

#include "positions/PositionText.h"
#include "positions/internal/PositionFileCache.h"
#include "positions/internal/PositionFileScan.h"
#include "positions/internal/StationRecord.h"

#include <string_view>
#include <utility>

namespace relaywatch {

namespace {

// Path elements, not stations.
bool isExcludedName(std::string_view name)
{
    // Matches anywhere in the name and by exact case: "WIDE2-1" is excluded, "wide2-1" is not.
    for (std::string_view word : { "RELAY", "WIDE", "TRACE" })
        if (name.find(word) != std::string_view::npos)
            return true;
    return false;
}

// Keeps nothing between calls: the file is found, opened and scanned anew, and the stream closes
// on return.
PositionFileAnswer scanOnce(PositionFileSystem& files, const std::filesystem::path& folder,
    std::string_view upperName, PositionFileKind kind, std::string_view name)
{
    const FoundFile found = files.find(folder, upperName);
    if (found.presence == FoundFile::Presence::Absent)
        return { PositionFileAnswer::Outcome::NotFound, {}, {} };
    if (found.presence == FoundFile::Presence::Failed)
        return { PositionFileAnswer::Outcome::Failed, {}, {} };
    const std::unique_ptr<PositionFileStream> stream = files.open(found.path);
    if (!stream)
        return { PositionFileAnswer::Outcome::Failed, {}, {} };
    return scanPositionFile(*stream, kind, name);
}

} // namespace

// Touches no file: the caches only note their name and kind, and the first lookup does the finding
// and reading.
PositionDatabase::PositionDatabase(std::filesystem::path applicationFolder, Lookup lookup,
    std::shared_ptr<PositionFileSystem> files)
    : m_folder(std::move(applicationFolder))
    , m_lookup(lookup)
    , m_files(files ? std::move(files) : std::make_shared<LocalPositionFileSystem>())
    , m_out(std::make_unique<PositionFileCache>("STNPOS.OUT", PositionFileKind::StnposOut))
    , m_ali(std::make_unique<PositionFileCache>("STNPOS.ALI", PositionFileKind::StnposAli))
{
}

// Defined here because unique_ptr needs the complete PositionFileCache to delete it, and the
// header only declares that class.
PositionDatabase::~PositionDatabase() = default;

PositionFileAnswer PositionDatabase::lookUp(PositionFileCache& cache, std::string_view name)
{
    if (m_lookup == Lookup::Cached)
        return cache.lookUp(*m_files, m_folder, name);
    // In this mode the cache object serves only as the holder of the file's name and kind.
    return scanOnce(*m_files, m_folder, cache.upperName(), cache.kind(), name);
}

std::uint64_t PositionDatabase::bytesToRead()
{
    try {
        if (m_lookup == Lookup::Cached)
            return m_out->bytesToRead(*m_files, m_folder) + m_ali->bytesToRead(*m_files, m_folder);
        std::uint64_t total = 0;
        for (const PositionFileCache* cache : { m_out.get(), m_ali.get() }) {
            const FoundFile found = m_files->find(m_folder, cache->upperName());
            if (found.presence == FoundFile::Presence::Present)
                total += found.identity.size;
        }
        return total;
    } catch (...) {
        return 0;
    }
}

PositionFilesState PositionDatabase::filesState()
{
    PositionFilesState state;
    try {
        std::size_t i = 0;
        // The order fixes which slot belongs to which file, and two states compare equal only slot
        // by slot.
        for (const PositionFileCache* cache : { m_out.get(), m_ali.get() }) {
            const FoundFile found = m_files->find(m_folder, cache->upperName());
            // The loop goes on after a failure, so the other file's state is still filled in.
            if (found.presence == FoundFile::Presence::Failed)
                state.known = false;
            state.files[i++] = { found.presence, found.path, found.identity };
        }
    } catch (...) {
        state.known = false;
    }
    return state;
}

void PositionDatabase::searchDatabase(std::string& lat, std::string& lon,
    const std::string& wantedCallsign, double& decimalLat, double& decimalLon)
{
    try {
        const std::string_view name = trimSpaces(wantedCallsign);
        if (!isExcludedName(name)) {
            // Three cases follow: a record with both texts is final, a failure is final too, and
            // anything else asks the second file. A first record with a latitude but no longitude,
            // for example, is replaced by whatever STNPOS.ALI answers.
            PositionFileAnswer answer = lookUp(*m_out, name);
            const bool usable = answer.outcome == PositionFileAnswer::Outcome::Found
                && !answer.latitude.empty() && !answer.longitude.empty();
            // A first record with an empty text sends the search on, as does no record.
            if (!usable && answer.outcome != PositionFileAnswer::Outcome::Failed)
                answer = lookUp(*m_ali, name);
            if (answer.outcome == PositionFileAnswer::Outcome::Found) {
                // A record from STNPOS.ALI with one empty text is still handed over, but the
                // decimals stay as they were and the caller sees it as not found.
                if (!answer.latitude.empty() && !answer.longitude.empty()) {
                    decimalLat = convertRXLatORLonToDecimal(answer.latitude, true);
                    decimalLon = convertRXLatORLonToDecimal(answer.longitude, false);
                }
                // Moved only after the conversions above, which still need the texts.
                lat = std::move(answer.latitude);
                lon = std::move(answer.longitude);
                return;
            }
        }
    } catch (...) {
        // Quiet by design: the plot shows the station as having no position.
    }
    // Reached for excluded names, for no record, for a failed file and after an exception, so old
    // texts in lat and lon do not pass for an answer.
    lat.clear();
    lon.clear();
}

} // namespace relaywatch
