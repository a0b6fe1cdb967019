#pragma once

#include "addon/StationListStore.h"

#include <string>

namespace relaywatch {

// rwatch.lst on a Windows file system. A save writes "<list>.saving" beside the list, puts it on
// disk and moves it over the list (write-through), so that the list's place never holds half a
// list; where the folder takes no new file but the list is writable, the list is written over
// in place and a write that fails there puts the previous bytes back.
class Win32ListFileStore : public StationListStore {
public:
    // folder: the data folder (8-bit, no trailing separator except at a root).
    explicit Win32ListFileStore(const std::string& folder);

    std::string listPath() const override { return m_listPath; }
    bool exists(const std::string& path) const override;
    ListStoreRead read(const std::string& path, std::size_t maxStations) const override;
    ListStoreSave save(const std::string& path, const std::string& content) override;
    std::vector<std::string> removeInterruptedSaves(const std::string& path) override;
    std::string unsavedPath(const std::string& path, const LocalTime& when) const override;

    // The temporary file a save of path writes first.
    static std::string savingPath(const std::string& path) { return path + ".saving"; }

private:
    std::string m_listPath;
};

// folder + "\" + name, without a doubled separator at a drive's root.
std::string pathInFolder(const std::string& folder, const std::string& name);

} // namespace relaywatch
