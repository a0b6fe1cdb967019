#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace relaywatch {

// The name a save's temporary file has after the list's own: "rwatch.lst.saving-Ab12Cd". Only
// this program writes such names, so the clean-up after an interrupted save is exact.
inline constexpr char kSavingInfix[] = ".saving-";

// The system's words for an errno.
QString systemReason(int error);

// 0 when the file may be written; otherwise why not (an errno).
int writeDenied(const QString& path);

// The file a save of path writes: path itself, or where its symbolic links lead (also when
// that is not there), as an absolute path.
QString saveTarget(const QString& path);

// 0 when the folder's entries are on disk; otherwise the errno. A file system that cannot sync
// a folder (EINVAL) counts as synced.
int syncFolder(const QString& folder);

// Removes the temporary files replaceWhole left beside target when it was cut short (exactly
// its names) and returns their paths.
QStringList removeTemporaryFiles(const QString& target);

// What writing a file whole under a temporary name gave.
struct WholeWrite {
    int error = 0; // 0, or the errno of the step that failed
    bool created = false; // the temporary file was made
    bool renamed = false; // it took the target's name
};

// Writes content to a new file beside target (its name + kSavingInfix + six characters), with
// target's permissions where it exists, syncs it, gives it target's name and syncs that folder.
// A step that fails removes the temporary file and leaves target as it was.
WholeWrite replaceWhole(const QString& target, const QByteArray& content);

// What writing a file over in place gave.
struct InPlaceWrite {
    QString error; // empty when content is in place and on disk
    bool opened = false; // the file was opened, so its bytes may have changed
    bool previousPutBack = true; // after a failure: the previous bytes are back
};

// Writes content over the regular file target from its start, cuts what is left of the longer
// previous content and syncs it. A write that fails puts the previous bytes back.
InPlaceWrite writeInPlace(const QString& target, const QByteArray& content);

} // namespace relaywatch
