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
// change, and the map window's status bar text, a line per feed. A busy feed changes its
// state with every packet, so lines are rate-limited per feed: a change of words (connected,
// retrying, a login answer, a new drop reason) is printed at once unless that feed printed
// less than kQuickMs ago; a change of numbers only (counters) at most every kCountersMs. What
// is held back is printed when its time comes, so the newest state is always seen.
class FeedStateReporter : public QObject {
public:
    static constexpr int kQuickMs = 1000;
    static constexpr int kCountersMs = 30000;

    // Lines go to out; onStatus gets the new status bar text, at most every kStatusMs.
    static constexpr int kStatusMs = 250;
    FeedStateReporter(
        std::FILE* out, std::function<void(const QString&)> onStatus, QObject* parent = nullptr);

    void stateChanged(const Feed& feed);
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
