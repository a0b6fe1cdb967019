#pragma once

#include <QByteArray>
#include <QString>

namespace relaywatch {

// The copy of the new content that a save in place makes first, outside the list's folder
// (which takes no new file): in the user's data location, or the temporary folder where that
// cannot be written. Named after a hash of the list's path, so each list has one of its own.
class RecoveryCopy {
public:
    RecoveryCopy() = default;
    explicit RecoveryCopy(QString path)
        : m_path(std::move(path))
    {
    }
    // Empty when no copy could be made.
    const QString& path() const { return m_path; }
    // The save in place is done (or the previous bytes are back): the copy goes.
    void remove() const;

private:
    QString m_path;
};

// Writes content as the recovery copy for target, whole and synced before it takes its name.
RecoveryCopy writeRecoveryCopy(const QString& target, const QByteArray& content);

// What start-up found of an earlier save in place of target.
struct ListRecovery {
    QString notice; // the list was put right from its copy, said once
    QString error; // it could not be put right: the list is to be left alone
};

// Where a copy of target's is left, the save in place it belonged to did not end. When the
// list differs from it, the write was cut short (or had not begun): the copy's content, which
// is whole, is written in place. The copy is removed once the list holds it.
ListRecovery recoverInPlaceSave(const QString& target);

} // namespace relaywatch
