#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <unordered_map>

namespace relaywatch {

class Feed;

// Tells the user how each feed is doing: one line "rwatch: NAME: STATE" on standard error per
// change, and the host window's status text, a line per feed. A change of words (connecting,
// connected, retrying, a login answer, a new drop reason) is printed as it happens, so every
// step of a reconnecting feed is seen. A busy feed changes its counters with every packet, so
// a change of numbers only (counters, and the plural that follows them) is printed at most
// every kCountersMs per feed; what is held back is printed when its time comes, so the newest
// state is always seen.
class FeedStateReporter : public QObject {
public:
    static constexpr int kCountersMs = 30000;

    // Lines go to out; onStatus gets the new status bar text, at most every kStatusMs.
    static constexpr int kStatusMs = 250;
    FeedStateReporter(
        std::FILE* out, std::function<void(const QString&)> onStatus, QObject* parent = nullptr);

    void stateChanged(const Feed& feed);
    // The feed is gone: its line leaves the status (what it printed stays printed).
    void forget(const Feed& feed);
    // Prints what is held back at once.
    void flush();

    // "NAME: STATE", one line per feed, in the order they first reported.
    QString statusLine() const;

private:
    struct Entry {
        QString name;
        QString latest;
        QString printed;
        QElapsedTimer sincePrint;
        QTimer pending;
    };
    void print(Entry& entry);

    std::FILE* const m_out;
    const std::function<void(const QString&)> m_onStatus;
    std::unordered_map<const Feed*, std::unique_ptr<Entry>> m_entries;
    QList<const Feed*> m_order;
    QTimer m_status;
};

} // namespace relaywatch
