#pragma once

#include "stations/ListFileFormat.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

namespace relaywatch {

// What reading the station list file gave.
struct StationListRead {
    enum class Outcome {
        Missing, // no file: a normal first start
        Loaded, // read; stations holds its lines
        Failed, // there, but it could not be read or cannot be a list; error says why
    };
    Outcome outcome = Outcome::Missing;
    std::vector<ListFileLine> stations;
    // Station lines after the first maxStations, which were not loaded.
    std::size_t linesNotLoaded = 0;
    QString error;
    // Said once read: a list an interrupted save in place left torn was put right.
    QString notice;
};

// What a save gave.
struct StationListSave {
    bool saved = false;
    // The folder takes no new file, so the file was written over in place.
    bool inPlace = false;
    // Why the save failed, in the system's words.
    QString error;
};

// The station list file on disk. Saving never leaves a half-written list in the file's place:
// the new content goes to a temporary file of our own name beside the file (beside the link's
// target where the list is a symbolic link) that replaces it only when complete, and that
// folder is synced so that the new name survives a power cut. Where the folder takes no new
// file but the list itself is writable, the list is written over in place: a recovery copy of
// the new content goes first to the user's data location (or the temporary folder), so that a
// write cut short is put right at the next read; a write that fails puts the previous bytes
// back. Nothing here opens a file in a way that can block (a FIFO, a device).
class StationListFile {
public:
    explicit StationListFile(QString path);

    // Reads the whole file and takes it apart, keeping at most maxStations stations. A file that
    // is not a regular file, or whose content cannot be a station list, fails unread.
    StationListRead read(std::size_t maxStations) const;

    // Replaces the file's content with content. On failure the previous file stays as it was
    // and error holds the system's reason.
    StationListSave save(const QByteArray& content) const;

    // Removes the temporary files that interrupted saves left beside the file and beside its
    // link's target (named after it, ".saving-" and six characters; or, from earlier versions,
    // a dot and six letters of mixed case) and returns their paths.
    QStringList removeInterruptedSaves() const;

    // Where a run whose start-up read failed keeps its stations: beside path, named after it
    // and when, and not naming a file that already exists.
    static QString unsavedPath(const QString& path, const QDateTime& when);

private:
    StationListSave saveInPlace(
        const QString& target, const QByteArray& content, const QString& whyNotReplaced) const;

    QString m_path;
};

} // namespace relaywatch
