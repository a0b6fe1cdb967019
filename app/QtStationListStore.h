#pragma once

#include "addon/StationListStore.h"

#include <QString>

namespace relaywatch {

// The station list files on this machine's disk for the add-on core: rwatch.lst in the data
// folder, read and safely replaced by StationListFile. Paths and reasons are 8-bit text in the
// local encoding, with the platform's separators.
class QtStationListStore : public StationListStore {
public:
    // folder: the data folder, which holds rwatch.lst.
    explicit QtStationListStore(const QString& folder);

    std::string listPath() const override;
    bool exists(const std::string& path) const override;
    ListStoreRead read(const std::string& path, std::size_t maxStations) const override;
    ListStoreSave save(const std::string& path, const std::string& content) override;
    std::vector<std::string> removeInterruptedSaves(const std::string& path) override;
    std::string unsavedPath(const std::string& path, const LocalTime& when) const override;

private:
    QString m_listPath;
};

} // namespace relaywatch
