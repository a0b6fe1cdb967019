#pragma once

#include "positions/PositionFileSystem.h"
#include "positions/PositionSearch.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace relaywatch {

class PositionFileCache;
struct PositionFileAnswer;

// The position lookup over the two position files of the application folder: "STNPOS.OUT"
// first, then "STNPOS.ALI" (see StationRecord.h for their records and PositionFileSystem.h for
// how a file is found). Call signs holding "RELAY", "WIDE" or "TRACE" are never looked up.
//
// By default a file is searched for the first lookup after it changed and its records indexed
// at the next, without keeping its bytes; the index is used until the file changes (see
// PositionFileCache.h for what counts as a change and what is kept of a failed read), and every
// answer is the one a fresh scan would give.
// Lookup::Rescan reads the files from their start for every lookup instead, as plainly as the rules
// say; it is the reference the cached answers are tested against.
class PositionDatabase : public PositionSearch {
public:
    enum class Lookup { Cached, Rescan };

    // applicationFolder: the folder holding the position files; it need not exist.
    // files: the file access to use; nullptr for the platform's own.
    explicit PositionDatabase(std::filesystem::path applicationFolder,
        Lookup lookup = Lookup::Cached, std::shared_ptr<PositionFileSystem> files = nullptr);

    ~PositionDatabase() override;

    PositionDatabase(const PositionDatabase&) = delete;
    PositionDatabase& operator=(const PositionDatabase&) = delete;

    // See PositionSearch. Any failure (a file or the folder that cannot be examined, opened or
    // read) gives empty texts; a failure in STNPOS.OUT also keeps STNPOS.ALI from being
    // searched. No file is open when it returns.
    void searchDatabase(std::string& lat, std::string& lon, const std::string& wantedCallsign,
        double& decimalLat, double& decimalLon) override;

    // See PositionSearch: the sizes of the files the next lookup reads (all present files
    // for Lookup::Rescan). Never throws; a file that cannot be examined counts as nothing to
    // read, since a lookup then fails at once.
    std::uint64_t bytesToRead() override;

    // See PositionSearch: STNPOS.OUT's and STNPOS.ALI's presence, path and identity. Never
    // throws; a file that cannot be examined makes the state unknown.
    PositionFilesState filesState() override;

private:
    PositionFileAnswer lookUp(PositionFileCache& cache, std::string_view name);

    const std::filesystem::path m_folder;
    const Lookup m_lookup;
    const std::shared_ptr<PositionFileSystem> m_files;
    const std::unique_ptr<PositionFileCache> m_out;
    const std::unique_ptr<PositionFileCache> m_ali;
};

} // namespace relaywatch
