#include "feeds/FeedStateReporter.h"

#include "feeds/Feed.h"
#include "text/ControlEscape.h"

namespace relaywatch {

namespace {

QString withoutDigits(const QString& text)
{
    QString words;
    words.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isDigit())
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
        Entry* held = slot.get();
        held->pending.setSingleShot(true);
        connect(&held->pending, &QTimer::timeout, this, [this, held] { print(*held); });
        // A feed's name never changes: taken once, not with every state.
        held->name = feed.name();
        m_order.append(&feed);
    }
    Entry* entry = slot.get();
    entry->latest = feed.stateText();
    if (!m_status.isActive())
        m_status.start(kStatusMs);

    if (entry->latest == entry->printed)
        return;
    const bool first = !entry->sincePrint.isValid();
    const qint64 since = first ? 0 : entry->sincePrint.elapsed();
    const bool words = withoutDigits(entry->latest) != withoutDigits(entry->printed);
    const qint64 wait = first ? 0 : (words ? kQuickMs : kCountersMs) - since;
    if (wait <= 0) {
        print(*entry);
        return;
    }
    // A pending counter line comes sooner when words change.
    if (!entry->pending.isActive() || entry->pending.remainingTime() > wait)
        entry->pending.start(static_cast<int>(wait));
}

void FeedStateReporter::flush()
{
    for (const Feed* feed : std::as_const(m_order)) {
        Entry& entry = *m_entries.at(feed);
        if (entry.latest != entry.printed)
            print(entry);
    }
}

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
    entry.pending.stop();
    if (entry.latest == entry.printed)
        return;
    std::fprintf(m_out, "rwatch: %s: %s\n",
        escapeControlsUtf8(entry.name.toUtf8().toStdString()).c_str(),
        escapeControlsUtf8(entry.latest.toUtf8().toStdString()).c_str());
    std::fflush(m_out);
    entry.printed = entry.latest;
    entry.sincePrint.start();
}

} // namespace relaywatch
