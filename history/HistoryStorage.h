#pragma once

#include "history/HistoryStore.h"

#include <filesystem>
#include <memory>
#include <string>

namespace relaywatch {

// The history file beside the station list.
inline constexpr const char* kHistoryFileName = "rwatch.db";

// What opening the history file gave: a store, or none; and a notice for the user when
// something was not as expected (a damaged file kept aside and a new one begun, a file in use,
// read-only or written by a newer version, a build without SQLite).
struct OpenedHistoryStore {
    std::unique_ptr<HistoryStore> store;
    std::string notice;
};

// Opens (creating it when missing) the SQLite history file, brings an older schema up to date,
// and holds it for this process alone. A damaged file is moved aside (renamed with
// ".damaged-" and the UTC time) and a new one begun.
OpenedHistoryStore openHistoryStore(const std::filesystem::path& file);

// Opens the history file only to read it, for an export: the store's load() works, write()
// does not. No file is created, moved or changed; a missing file gives a store that holds
// nothing.
OpenedHistoryStore openHistoryStoreForReading(const std::filesystem::path& file);

// False in a build without SQLite: then openHistoryStore gives no store and says so.
bool historyStorageBuilt();

} // namespace relaywatch
