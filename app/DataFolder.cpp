/*
 * Picks the folder for rwatch's files: the one asked for, else on Windows a writable program
 * folder, else the data home, which is made when missing. Outside Windows the last choice also
 * brings over a list found in the program's folder. Failing to bring it adds only a message, while
 * failing to make the folder sets error and chooses none.
 */
#include "app/DataFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace relaywatch {

namespace {

const QLatin1String kListName("rwatch.lst");

// Brings an earlier version's list from old into folder, which has none.
void takeOldList(const QString& old, const QString& folder, DataFolderChoice& choice)
{
    const QString oldList = QDir(old).filePath(kListName);
    const QString newList = QDir(folder).filePath(kListName);
    // Cleaned paths make /opt/rwatch/ and /opt/rwatch compare equal. A list already in folder
    // wins, so once one is there later starts return here.
    if (QDir::cleanPath(old) == QDir::cleanPath(folder) || !QFileInfo(oldList).isFile()
        || QFileInfo::exists(newList))
        return;
    if (QFile::rename(oldList, newList)) {
        choice.messages << QStringLiteral("moved the station list of an earlier version from "
                                          "%1 to %2, where rwatch keeps its files now")
                               .arg(oldList, newList);
        return;
    }
    // Copying still works where the old folder may be read but not changed. It goes through an
    // object, not the static copy, so errorString() can give the reason below.
    QFile source(oldList);
    if (source.copy(newList)) {
        choice.messages << QStringLiteral("copied the station list of an earlier version from "
                                          "%1 to %2, where rwatch keeps its files now (%1 could "
                                          "not be moved and is no longer read)")
                               .arg(oldList, newList);
        return;
    }
    choice.messages << QStringLiteral("could not bring the station list of an earlier version "
                                      "from %1 to %2 (%3); copy it there yourself")
                           .arg(oldList, newList, source.errorString());
}

} // namespace

DataFolderChoice chooseDataFolder(
    const QString& chosen, const QString& executableFolder, const QString& dataHome)
{
    DataFolderChoice choice;
    if (!chosen.isEmpty()) {
        // Made absolute so that a later change of the working folder cannot move it.
        choice.folder = QDir::cleanPath(QDir(chosen).absolutePath());
        return choice;
    }
#ifdef Q_OS_WIN
    if (QFileInfo(executableFolder).isWritable()) {
        choice.folder = QDir::cleanPath(executableFolder);
        return choice;
    }
#endif
    if (dataHome.isEmpty() || !QDir().mkpath(dataHome)) {
        choice.error = QStringLiteral("cannot make the folder %1").arg(dataHome);
        return choice;
    }
    choice.folder = QDir::cleanPath(dataHome);
#ifndef Q_OS_WIN
    takeOldList(executableFolder, choice.folder, choice);
#endif
    return choice;
}

} // namespace relaywatch
