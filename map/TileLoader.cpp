/*
 * Brings wanted map tiles into memory as decoded images, from a tile file first and an HTTP server
 * second. setWanted replaces the wish list and runs pump, which decides for each tile whether to
 * read it, request it, let it wait or give it up. Finished requests, the retry timer and an
 * exhausted file time budget all lead back to pump. Both sources end in store, while a failed
 * request goes through fail, which sets its back-off. m_replies records the requests under way and
 * so limits the connections.
 */
#include "map/TileLoader.h"

#include "map/MbTilesFile.h"

#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <limits>
#include <memory>

namespace relaywatch {

TileLoader::TileLoader(const TileSource& source, const TileLoaderOptions& options, QObject* parent)
    : TileLoader(nullptr, source, options, parent)
{
}

TileLoader::TileLoader(std::shared_ptr<const MbTilesFile> file, std::optional<TileSource> server,
    const TileLoaderOptions& options, QObject* parent)
    : QObject(parent)
    , m_file(std::move(file))
    , m_server(std::move(server))
    , m_options(options)
    , m_network(new QNetworkAccessManager(this))
    , m_diskCache(new QNetworkDiskCache(this))
    , m_images(std::max(1, options.memoryKilobytes))
{
    m_diskCache->setCacheDirectory(options.cacheFolder);
    m_diskCache->setMaximumCacheSize(options.diskCacheBytes);
    m_network->setCache(m_diskCache);
    // Redirects are followed, but not from https down to http.
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    m_clock.start();
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &TileLoader::pump);
}

TileLoader::~TileLoader()
{
    // Replies finish with an error when aborted; nothing must reach this half-gone object.
    const auto replies = m_replies.keys();
    m_replies.clear();
    for (QNetworkReply* reply : replies) {
        // This also drops the lambda connected in start, because this object is its context.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

int TileLoader::minZoom() const
{
    // A server can fill in whatever the file lacks, so with one the file's own zoom limits do not
    // apply.
    return m_server || !m_file ? 0 : m_file->minZoom();
}

int TileLoader::maxZoom() const
{
    return m_server || !m_file ? TileSource::kMaxZoom : m_file->maxZoom();
}

int TileLoader::origin(const TileKey& key) const
{
    const Tile* tile = m_images.object(key);
    return tile ? tile->origin : 0;
}

QString TileLoader::attribution(int origins) const
{
    QStringList parts;
    if ((origins & FromFile) && m_file && !m_file->attribution().isEmpty())
        parts << m_file->attribution();
    if ((origins & FromServer) && !m_options.serverAttribution.isEmpty()
        && !parts.contains(m_options.serverAttribution))
        parts << m_options.serverAttribution;
    return parts.join(QStringLiteral(" | "));
}

void TileLoader::setWanted(const std::vector<TileKey>& tiles)
{
    m_wanted = tiles;
    const QSet<TileKey> wanted(m_wanted.begin(), m_wanted.end());
    // Tiles that left the view are forgotten here, which keeps the sets small and lets a returning
    // tile be looked for in the file again.
    m_fileLacks.intersect(wanted);
    m_absent.intersect(wanted);
    // Forget failures of tiles no longer wanted: a tile that comes back into view is tried
    // at once, which is a new wish, not a tight loop.
    for (auto it = m_failures.begin(); it != m_failures.end();) {
        if (std::find(m_wanted.begin(), m_wanted.end(), it.key()) == m_wanted.end())
            it = m_failures.erase(it);
        else
            ++it;
    }
    pump();
}

// The pointer belongs to the cache and may dangle once a later store evicts or replaces the tile,
// so it is for immediate use. Looking a tile up also marks it as recently used, which delays its
// eviction.
const QImage* TileLoader::image(const TileKey& key) const
{
    const Tile* tile = m_images.object(key);
    return tile ? &tile->image : nullptr;
}

int TileLoader::waiting() const
{
    int count = 0;
    for (const TileKey& key : m_wanted) {
        if (!m_images.contains(key) && !m_failures.contains(key) && !m_absent.contains(key)
            && std::find(m_replies.cbegin(), m_replies.cend(), key) == m_replies.cend())
            ++count;
    }
    return count;
}

void TileLoader::pump()
{
    const qint64 now = m_clock.elapsed();
    qint64 nextRetry = std::numeric_limits<qint64>::max();
    QElapsedTimer fileTime;
    fileTime.start();
    for (const TileKey& key : m_wanted) {
        if (m_images.contains(key) || m_absent.contains(key))
            continue;
        if (m_file && !m_fileLacks.contains(key)) {
            // Checked between reads, so one slow read can overrun the budget.
            if (fileTime.elapsed() >= m_options.fileBudgetMs) {
                // The rest after the event loop has run: the window stays responsive.
                queuePump();
                break;
            }
            if (readFromFile(key)) {
                emit tileReady(key);
                continue;
            }
        }
        // Without a server nothing else can supply this tile; marking it absent makes later pumps
        // and waiting() pass over it.
        if (!m_server) {
            m_absent.insert(key);
            continue;
        }
        if (std::find(m_replies.cbegin(), m_replies.cend(), key) != m_replies.cend())
            continue;
        // The entry outlives its back-off, so attempts keep adding up until a request succeeds or
        // the view drops the tile.
        if (const auto failure = m_failures.constFind(key); failure != m_failures.cend()) {
            if (failure->retryAtMs > now) {
                nextRetry = std::min(nextRetry, failure->retryAtMs);
                continue;
            }
        }
        // Full: the next finished request pumps again (tiles of the file are read meanwhile).
        if (inFlight() >= TileLoaderOptions::kMaxConnections) {
            if (m_file)
                continue;
            // Without a file, nothing later in the list could start now. Retry times not reached
            // here are seen by the pump that follows the next finished request.
            break;
        }
        start(key);
    }
    // One timer serves all failures, set for the earliest retry; that pump sets it again for the
    // next. The cap keeps the wait within an int.
    if (nextRetry != std::numeric_limits<qint64>::max())
        m_retry.start(static_cast<int>(std::min<qint64>(nextRetry - now, 1 << 30)));
    else
        m_retry.stop();
    emit progress();
}

bool TileLoader::readFromFile(const TileKey& key)
{
    if (!m_file->covers(key)) {
        m_fileLacks.insert(key);
        return false;
    }
    QString problem;
    const std::optional<QByteArray> bytes = m_file->read(key, &problem);
    // No value is a read error and is counted; an empty one is taken as a tile the file does not
    // have and is not.
    if (!bytes) {
        ++m_unreadable;
        m_unreadableReason = problem;
    } else if (!bytes->isEmpty()) {
        if (store(key, *bytes, FromFile))
            return true;
        ++m_unreadable;
        m_unreadableReason = QStringLiteral("a tile is no image");
    }
    // Remembered after a failure too, or every pump would read the same bad tile again.
    m_fileLacks.insert(key);
    return false;
}

void TileLoader::queuePump()
{
    // Several requests finishing in one turn of the event loop share a single pump.
    if (m_pumpQueued)
        return;
    m_pumpQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before pumping, so that a pump that runs out of file time can queue the next
        // one.
        m_pumpQueued = false;
        pump();
    });
}

void TileLoader::start(const TileKey& key)
{
    QNetworkRequest request(m_server->url(key));
    request.setHeader(QNetworkRequest::UserAgentHeader, m_options.userAgent);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    request.setMaximumRedirectsAllowed(3);
    QNetworkReply* reply = m_network->get(request);
    m_replies.insert(reply, key);
    // key is captured by value: the reference passed in points into m_wanted, which setWanted may
    // replace before the reply finishes.
    connect(reply, &QNetworkReply::finished, this, [this, reply, key] { onFinished(reply, key); });
}

void TileLoader::onFinished(QNetworkReply* reply, const TileKey& key)
{
    reply->deleteLater();
    // Removed before anything else, so inFlight() no longer counts this request when the signals
    // below go out.
    if (m_replies.remove(reply) == 0)
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool ok = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
    if (ok && store(key, reply->readAll(), FromServer)) {
        m_failures.remove(key);
        emit tileReady(key);
    } else {
        fail(key);
    }
    // The next request waits for the event loop, so the finished connection is free again
    // and no third one opens.
    queuePump();
}

void TileLoader::fail(const TileKey& key)
{
    Failure& failure = m_failures[key];
    ++failure.attempts;
    // With the default options the waits are 5, 10, 20 seconds and so on; the seventh would be 320
    // and is cut to 300. Limiting the shift to 20 keeps many failures from overflowing.
    const qint64 wait = std::min<qint64>(
        static_cast<qint64>(m_options.retryMs) << std::min(failure.attempts - 1, 20),
        m_options.retryMaxMs);
    failure.retryAtMs = m_clock.elapsed() + wait;
    if (!m_images.contains(key) && takeFromCache(key))
        emit tileReady(key);
}

bool TileLoader::takeFromCache(const TileKey& key)
{
    // Reading the disk cache directly ignores expiry, so an outdated copy can stand in. The caller
    // owns the returned device, hence the unique_ptr.
    const std::unique_ptr<QIODevice> cached(m_diskCache->data(m_server->url(key)));
    return cached && store(key, cached->readAll(), FromServer);
}

bool TileLoader::store(const TileKey& key, const QByteArray& bytes, Origin origin)
{
    QImage image;
    if (!image.loadFromData(bytes) || image.isNull())
        return false;
    // Palette tiles (the standard server's) would be converted on every paint.
    if (image.format() != QImage::Format_RGB32
        && image.format() != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(
            image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // The cost is taken before the image is moved away. The added 1 keeps it above zero: a 256 by
    // 256 tile at 4 bytes a pixel costs 257.
    const auto kilobytes = static_cast<qsizetype>(image.sizeInBytes() / 1024 + 1);
    // The cache owns the new Tile. One that costs more than the whole cache is deleted at once and
    // insert returns false, so it counts as not stored.
    return m_images.insert(key, new Tile { std::move(image), origin }, kilobytes);
}

} // namespace relaywatch
