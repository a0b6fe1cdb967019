#pragma once

#include "feeds/LiveFeedOptions.h"

#include <QList>
#include <QString>
#include <QStringList>

class QSettings;

namespace relaywatch {

// One feed as the user set it up in the Feeds dialog, as the settings keep it: texts as typed,
// checked when the feed is built. A passcode is never kept, only the path of its file.
struct FeedEntry {
    enum class Kind { AprsIs, KissTcp, KissSerial };
    Kind kind = Kind::AprsIs;
    bool enabled = true;
    // host:port of an APRS-IS server or a KISS TNC; a serial TNC's device.
    QString address;
    // A serial TNC's speed.
    int baud = 9600;
    // APRS-IS: the call sign, the filter (empty for none), the passcode's file (empty:
    // receive-only).
    QString call;
    QString filter;
    QString passcodeFile;

    bool operator==(const FeedEntry&) const = default;
};

// "APRS-IS", "KISS TCP", "serial TNC".
QString feedKindName(FeedEntry::Kind kind);
// One line for a list: "APRS-IS rotate.aprs2.net:14580 as N0CALL, filter r/51.5/-0.1/100".
QString feedEntryText(const FeedEntry& entry);

// Checks entry as the command line checks its options and, for an enabled entry, adds it to
// options (reading its passcode file). Returns what is wrong, or an empty text.
QString addFeedEntry(const FeedEntry& entry, LiveFeedOptions& options);

// The feeds saved in settings (group "feeds"), in their order.
QList<FeedEntry> loadFeedEntries(QSettings& settings);
void saveFeedEntries(QSettings& settings, const QList<FeedEntry>& entries);
// Whether the Feeds dialog was offered on a first start already.
bool feedsOffered(QSettings& settings);
void setFeedsOffered(QSettings& settings);

} // namespace relaywatch
