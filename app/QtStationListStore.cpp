/*
 * Lets the add-on core use StationListFile through plain strings and its own result types. Paths
 * go out in the local 8-bit encoding with native separators, and qtPath turns them back when the
 * core hands them in again. Apart from the list path, no state is kept: each call makes its own
 * StationListFile.
 */
#include "app/QtStationListStore.h"

#include "app/QtAddonClock.h"
#include "app/StationListFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace relaywatch {

namespace {

std::string bytes(const QString& text)
{
    return text.toLocal8Bit().toStdString();
}

std::string shownPath(const QString& path)
{
    return bytes(QDir::toNativeSeparators(path));
}

QString qtPath(const std::string& path)
{
    // The size is passed along, so the text does not depend on a closing zero byte.
    return QDir::fromNativeSeparators(
        QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size())));
}

} // namespace

QtStationListStore::QtStationListStore(const QString& folder)
    : m_listPath(QDir(folder).filePath(QStringLiteral("rwatch.lst")))
{
}

std::string QtStationListStore::listPath() const
{
    return shownPath(m_listPath);
}

bool QtStationListStore::exists(const std::string& path) const
{
    return QFileInfo::exists(qtPath(path));
}

ListStoreRead QtStationListStore::read(const std::string& path, std::size_t maxStations) const
{
    StationListRead read = StationListFile(qtPath(path)).read(maxStations);
    ListStoreRead result;
    // Outcomes are matched by name, so the two enums need not share their order or values.
    switch (read.outcome) {
    case StationListRead::Outcome::Missing:
        result.outcome = ListStoreRead::Outcome::Missing;
        break;
    case StationListRead::Outcome::Loaded:
        result.outcome = ListStoreRead::Outcome::Loaded;
        break;
    case StationListRead::Outcome::Failed:
        result.outcome = ListStoreRead::Outcome::Failed;
        break;
    }
    // Stations are moved rather than copied, as read is not needed for them afterwards.
    result.stations = std::move(read.stations);
    result.linesNotLoaded = read.linesNotLoaded;
    result.error = bytes(read.error);
    return result;
}

ListStoreSave QtStationListStore::save(const std::string& path, const std::string& content)
{
    // The content goes over byte for byte, with no change of encoding or line ends here.
    const StationListSave saved
        = StationListFile(qtPath(path))
              .save(QByteArray(content.data(), static_cast<qsizetype>(content.size())));
    return { saved.saved, saved.inPlace, bytes(saved.error) };
}

std::vector<std::string> QtStationListStore::removeInterruptedSaves(const std::string& path)
{
    std::vector<std::string> removed;
    for (const QString& leftover : StationListFile(qtPath(path)).removeInterruptedSaves())
        removed.push_back(shownPath(leftover));
    return removed;
}

std::string QtStationListStore::unsavedPath(const std::string& path, const LocalTime& when) const
{
    // The time is converted back to Qt's form because the file name is made by StationListFile.
    return shownPath(StationListFile::unsavedPath(qtPath(path), QtAddonClock::dateTime(when)));
}

} // namespace relaywatch
