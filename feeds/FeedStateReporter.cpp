/*
 * Filters a stream of feed states into printed lines and a status text, each with its own pace.
 * stateChanged stores the newest state in the feed's Entry, then either prints it at once or
 * leaves it to that entry's pending timer. The single m_status timer covers all feeds together.
 * m_entries and m_order hold the same feeds: the map finds an entry, the list gives the order, and
 * both must change together.
 */
#include "feeds/FeedStateReporter.h"

#include "feeds/Feed.h"
#include "text/ControlEscape.h"

namespace relaywatch {

namespace {

// The words of a state without its numbers: "1 packet" and "12 packets" say the same.
QString wordsOf(const QString& text)
{
    QString words;
    words.reserve(text.size());
    bool afterNumber = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isDigit()) {
            // A run of digits becomes one '#', whatever its length.
            if (!afterNumber)
                words.append(QLatin1Char('#'));
            afterNumber = true;
            continue;
        }
        // A plural s ending the word after a number is part of the number.
        const bool wordEnd = i + 1 == text.size() || !text[i + 1].isLetter();
        // In "12 packets" the walk back from the s stops at the p, which follows a space and a
        // digit, so the s is dropped. In "8 s" no letter precedes the s, so the unit stays.
        if (c == QLatin1Char('s') && wordEnd && i > 0 && text[i - 1].isLetter()) {
            qsizetype start = i;
            while (start > 0 && text[start - 1].isLetter())
                --start;
            if (start >= 2 && text[start - 1] == QLatin1Char(' ') && text[start - 2].isDigit())
                continue;
        }
        // A dot or comma is kept but does not end the number: "1.5" and "12.75" both give "#.".
        if (c != QLatin1Char('.') && c != QLatin1Char(','))
            afterNumber = false;
        words.append(c);
    }
    return words;
}

} // namespace

FeedStateReporter::FeedStateReporter(
    std::FILE* out, std::function<void(const QString&)> onStatus, QObject* parent)
    : QObject(parent)
    , m_out(out)
    , m_onStatus(std::move(onStatus))
{
    m_status.setSingleShot(true);
    connect(&m_status, &QTimer::timeout, this, [this] {
        if (m_onStatus)
            m_onStatus(statusLine());
    });
}

void FeedStateReporter::stateChanged(const Feed& feed)
{
    std::unique_ptr<Entry>& slot = m_entries[&feed];
    if (!slot) {
        slot = std::make_unique<Entry>();
        // The entry lives on the heap, so this pointer stays good when the map rehashes. Erasing
        // the entry destroys its timer and with it the connection.
        Entry* held = slot.get();
        held->pending.setSingleShot(true);
        connect(&held->pending, &QTimer::timeout, this, [this, held] { print(*held); });
        // A feed's name never changes: taken once, not with every state.
        held->name = feed.name();
        m_order.append(&feed);
    }
    Entry* entry = slot.get();
    entry->latest = feed.stateText();
    // A running timer is not restarted, so a steady flow of changes cannot put the update off. The
    // text is built when it fires and is then the newest.
    if (!m_status.isActive())
        m_status.start(kStatusMs);

    if (entry->latest == entry->printed)
        return;
    // New words are printed as they come; they carry the newest counters with them.
    if (!entry->sincePrint.isValid() || wordsOf(entry->latest) != wordsOf(entry->printed)) {
        print(*entry);
        return;
    }
    // With the last print 10 s ago, 20 s remain. Later changes in that time only replace latest,
    // which the timer then prints.
    const qint64 wait = kCountersMs - entry->sincePrint.elapsed();
    if (wait <= 0) {
        print(*entry);
        return;
    }
    if (!entry->pending.isActive())
        entry->pending.start(static_cast<int>(wait));
}

void FeedStateReporter::forget(const Feed& feed)
{
    const auto found = m_entries.find(&feed);
    if (found == m_entries.end())
        return;
    // Prints a held-back last state before the entry goes. Only the feed's address and the stored
    // texts are used, and no method of the feed is called.
    print(*found->second);
    m_entries.erase(found);
    m_order.removeAll(&feed);
    if (!m_status.isActive())
        m_status.start(kStatusMs);
}

void FeedStateReporter::flush()
{
    for (const Feed* feed : std::as_const(m_order)) {
        Entry& entry = *m_entries.at(feed);
        if (entry.latest != entry.printed)
            print(entry);
    }
}

// Built from latest and not from printed, so counters still held back from the output already show
// here.
QString FeedStateReporter::statusLine() const
{
    QStringList parts;
    for (const Feed* feed : m_order) {
        const Entry& entry = *m_entries.at(feed);
        parts.append(entry.name + QStringLiteral(": ") + entry.latest);
    }
    return parts.join(QLatin1Char('\n'));
}

void FeedStateReporter::print(Entry& entry)
{
    // Whatever was held back is covered by this print, so its timer must not fire later.
    entry.pending.stop();
    if (entry.latest == entry.printed)
        return;
    std::fprintf(m_out, "rwatch: %s: %s\n",
        escapeControlsUtf8(entry.name.toUtf8().toStdString()).c_str(),
        escapeControlsUtf8(entry.latest.toUtf8().toStdString()).c_str());
    // Flushed per line, so it shows at once even when the output is buffered.
    std::fflush(m_out);
    entry.printed = entry.latest;
    entry.sincePrint.start();
}

} // namespace relaywatch
