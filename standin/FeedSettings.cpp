/*
 * Turns feed entries into display text, into checked feed options, and to and from QSettings.
 * Entries travel as typed: loading and saving look at nothing but the kind, and addFeedEntry
 * checks the texts when a feed is wanted. The functions that take settings expect no group to be
 * open, since they name their keys from the top, and they leave none open.
 */
#include "standin/FeedSettings.h"

#include "feeds/FeedChecks.h"

#include <QSettings>

namespace relaywatch {

namespace {

// These names are part of the stored keys, such as feeds/feed/1/kind (QSettings numbers array
// elements from 1) and feeds/offered. Changing one makes feeds already saved unreachable.
const QLatin1String kGroup("feeds");
const QLatin1String kArray("feed");
const QLatin1String kOffered("offered");

// The word saved for a kind, kept apart from the display name so that the display name can change
// freely. loadFeedEntries skips an entry whose word matches none of these.
QString kindKey(FeedEntry::Kind kind)
{
    switch (kind) {
    case FeedEntry::Kind::AprsIs:
        return QStringLiteral("aprs-is");
    case FeedEntry::Kind::KissTcp:
        return QStringLiteral("kiss");
    case FeedEntry::Kind::KissSerial:
        return QStringLiteral("kiss-serial");
    }
    return {};
}

} // namespace

QString feedKindName(FeedEntry::Kind kind)
{
    switch (kind) {
    case FeedEntry::Kind::AprsIs:
        return QStringLiteral("APRS-IS");
    case FeedEntry::Kind::KissTcp:
        return QStringLiteral("KISS TCP");
    case FeedEntry::Kind::KissSerial:
        return QStringLiteral("serial TNC");
    }
    return {};
}

// Shows the texts untrimmed, apart from the call in upper case. A serial entry for /dev/ttyUSB0 at
// 9600 gives "serial TNC /dev/ttyUSB0 at 9600 baud". The passcode file's path is left out.
QString feedEntryText(const FeedEntry& entry)
{
    QString text = feedKindName(entry.kind) + QLatin1Char(' ') + entry.address;
    switch (entry.kind) {
    case FeedEntry::Kind::AprsIs:
        text += QStringLiteral(" as %1").arg(entry.call.toUpper());
        text += entry.filter.isEmpty() ? QStringLiteral(", no filter")
                                       : QStringLiteral(", filter %1").arg(entry.filter);
        text += entry.passcodeFile.isEmpty() ? QStringLiteral(", receive-only")
                                             : QStringLiteral(", passcode from file");
        break;
    case FeedEntry::Kind::KissTcp:
        break;
    case FeedEntry::Kind::KissSerial:
        text += QStringLiteral(" at %1 baud").arg(entry.baud);
        break;
    }
    return text;
}

// Stops at the first problem. Options are touched only after the last check of a kind has passed,
// so a refused entry adds nothing. A disabled entry goes through the same checks and reports the
// same problems.
QString addFeedEntry(const FeedEntry& entry, LiveFeedOptions& options)
{
    const QString address = entry.address.trimmed();
    switch (entry.kind) {
    case FeedEntry::Kind::AprsIs: {
        AprsIsServerLogin server;
        if (QString problem = checkHostPort(QStringLiteral("Server"), address, server.server);
            !problem.isEmpty())
            return problem;
        if (QString problem
            = checkCall(QStringLiteral("Call"), entry.call.trimmed(), server.login.call);
            !problem.isEmpty())
            return problem;
        if (const QString filter = entry.filter.trimmed(); !filter.isEmpty()) {
            if (QString problem
                = checkFilter(QStringLiteral("Filter"), filter, server.login.filter);
                !problem.isEmpty())
                return problem;
        }
        // Read at every check, so a file gone or changed is found before a login fails.
        if (!entry.passcodeFile.isEmpty()) {
            std::string passcode;
            if (QString problem = readPasscodeFile(entry.passcodeFile, passcode);
                !problem.isEmpty())
                return problem;
            // A disabled entry's file is still read, to report a problem with it, but its passcode
            // is dropped here.
            if (entry.enabled) {
                server.login.passcode = passcode;
                server.passcodeSource = PasscodeSource::File;
            }
        }
        if (entry.enabled)
            options.aprsIsLogins.push_back(std::move(server));
        return {};
    }
    case FeedEntry::Kind::KissTcp: {
        HostPort server;
        if (QString problem = checkHostPort(QStringLiteral("TNC"), address, server);
            !problem.isEmpty())
            return problem;
        if (entry.enabled)
            options.kissServers.push_back(server);
        return {};
    }
    case FeedEntry::Kind::KissSerial: {
        SerialDevice device;
        // Joined into one device:speed text for the check: /dev/ttyUSB0 and 9600 become
        // "/dev/ttyUSB0:9600".
        if (QString problem = checkSerialDevice(QStringLiteral("Device"),
                address + QLatin1Char(':') + QString::number(entry.baud), device);
            !problem.isEmpty())
            return problem;
        if (entry.enabled)
            options.kissDevices.push_back(device);
        return {};
    }
    }
    return {};
}

// With nothing saved the array size reads as 0 and the list is empty. An element with no "enabled"
// key counts as enabled.
QList<FeedEntry> loadFeedEntries(QSettings& settings)
{
    QList<FeedEntry> entries;
    settings.beginGroup(kGroup);
    const int count = settings.beginReadArray(kArray);
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        FeedEntry entry;
        const QString kind = settings.value(QStringLiteral("kind")).toString();
        // AprsIs is the default kind of a new entry, so it needs no assignment; the last branch
        // only turns away unknown words.
        if (kind == kindKey(FeedEntry::Kind::KissTcp))
            entry.kind = FeedEntry::Kind::KissTcp;
        else if (kind == kindKey(FeedEntry::Kind::KissSerial))
            entry.kind = FeedEntry::Kind::KissSerial;
        else if (kind != kindKey(FeedEntry::Kind::AprsIs))
            continue; // written by a later version
        entry.enabled = settings.value(QStringLiteral("enabled"), true).toBool();
        entry.address = settings.value(QStringLiteral("address")).toString();
        entry.baud = settings.value(QStringLiteral("baud"), kDefaultBaud).toInt();
        entry.call = settings.value(QStringLiteral("call")).toString();
        entry.filter = settings.value(QStringLiteral("filter")).toString();
        entry.passcodeFile = settings.value(QStringLiteral("passcodeFile")).toString();
        entries.append(entry);
    }
    settings.endArray();
    settings.endGroup();
    return entries;
}

void saveFeedEntries(QSettings& settings, const QList<FeedEntry>& entries)
{
    settings.beginGroup(kGroup);
    // Removes the old elements first: saving one feed over three would otherwise leave the keys of
    // the second and third behind. Only the array goes; the offered flag in the same group stays.
    settings.remove(kArray);
    settings.beginWriteArray(kArray, static_cast<int>(entries.size()));
    for (int i = 0; i < entries.size(); ++i) {
        const FeedEntry& entry = entries[i];
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("kind"), kindKey(entry.kind));
        settings.setValue(QStringLiteral("enabled"), entry.enabled);
        settings.setValue(QStringLiteral("address"), entry.address);
        // Only the fields a kind uses are saved. The others come back from loadFeedEntries as
        // defaults, so a call left in a KISS entry does not outlive a save.
        if (entry.kind == FeedEntry::Kind::KissSerial)
            settings.setValue(QStringLiteral("baud"), entry.baud);
        if (entry.kind == FeedEntry::Kind::AprsIs) {
            settings.setValue(QStringLiteral("call"), entry.call);
            settings.setValue(QStringLiteral("filter"), entry.filter);
            settings.setValue(QStringLiteral("passcodeFile"), entry.passcodeFile);
        }
    }
    settings.endArray();
    settings.endGroup();
    settings.sync();
}

bool feedsOffered(QSettings& settings)
{
    // A missing key reads as false, which is the state before the first setFeedsOffered.
    return settings.value(QStringLiteral("%1/%2").arg(kGroup, kOffered), false).toBool();
}

void setFeedsOffered(QSettings& settings)
{
    settings.setValue(QStringLiteral("%1/%2").arg(kGroup, kOffered), true);
    settings.sync();
}

} // namespace relaywatch
