#pragma once

#include <QString>
#include <QStringList>

namespace relaywatch {

// Where rwatch keeps its files, and what it did to get there.
struct DataFolderChoice {
    QString folder; // empty when it could not be made
    QString error; // why not
    QStringList messages; // for standard error: a list moved from an earlier version's place
};

// The data folder: chosen (--folder) when given. Otherwise, on Linux, the user's data folder
// dataHome (~/.local/share/rwatch), made as needed, never the executable's folder: an
// installed program's folder is not the user's, and a build's is not a place for data. A
// station list an earlier version kept beside the executable in executableFolder is moved
// there once, when the data folder has none, or copied where it cannot be moved. On Windows
// the add-on's files belong beside it, so the executable's folder it is (dataHome where that
// cannot be written).
DataFolderChoice chooseDataFolder(
    const QString& chosen, const QString& executableFolder, const QString& dataHome);

} // namespace relaywatch
