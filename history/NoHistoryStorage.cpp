// The history storage of a build without SQLite: no store, and a notice that says so once.
#include "history/HistoryStorage.h"

namespace relaywatch {

namespace {

OpenedHistoryStore none()
{
    OpenedHistoryStore opened;
    opened.notice = "This build of Relaywatch has no SQLite: relay history is kept for this run "
                    "only";
    return opened;
}

} // namespace

OpenedHistoryStore openHistoryStore(const std::filesystem::path&)
{
    return none();
}

OpenedHistoryStore openHistoryStoreForReading(const std::filesystem::path&)
{
    return none();
}

bool historyStorageBuilt()
{
    return false;
}

} // namespace relaywatch
