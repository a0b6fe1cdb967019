#include "map/TileLoader.h"

#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <limits>
#include <memory>

namespace relaywatch {

TileLoader::TileLoader(const TileSource& source, const TileLoaderOptions& options, QObject* parent)
    : QObject(parent)
    , m_source(source)
    , m_options(options)
    , m_network(new QNetworkAccessManager(this))
    , m_diskCache(new QNetworkDiskCache(this))
    , m_images(std::max(1, options.memoryKilobytes))
{
    m_diskCache->setCacheDirectory(options.cacheFolder);
    m_diskCache->setMaximumCacheSize(options.diskCacheBytes);
    m_network->setCache(m_diskCache);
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
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void TileLoader::setWanted(const std::vector<TileKey>& tiles)
{
    m_wanted = tiles;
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

const QImage* TileLoader::image(const TileKey& key) const
{
    return m_images.object(key);
}

int TileLoader::waiting() const
{
    int count = 0;
    for (const TileKey& key : m_wanted) {
        if (!m_images.contains(key) && !m_failures.contains(key)
            && std::find(m_replies.cbegin(), m_replies.cend(), key) == m_replies.cend())
            ++count;
    }
    return count;
}

void TileLoader::pump()
{
    const qint64 now = m_clock.elapsed();
    qint64 nextRetry = std::numeric_limits<qint64>::max();
    for (const TileKey& key : m_wanted) {
        if (m_images.contains(key))
            continue;
        if (std::find(m_replies.cbegin(), m_replies.cend(), key) != m_replies.cend())
            continue;
        if (const auto failure = m_failures.constFind(key); failure != m_failures.cend()) {
            if (failure->retryAtMs > now) {
                nextRetry = std::min(nextRetry, failure->retryAtMs);
                continue;
            }
        }
        // Full: the next finished request pumps again.
        if (inFlight() >= TileLoaderOptions::kMaxConnections)
            break;
        start(key);
    }
    if (nextRetry != std::numeric_limits<qint64>::max())
        m_retry.start(static_cast<int>(std::min<qint64>(nextRetry - now, 1 << 30)));
    else
        m_retry.stop();
    emit progress();
}

void TileLoader::start(const TileKey& key)
{
    QNetworkRequest request(m_source.url(key));
    request.setHeader(QNetworkRequest::UserAgentHeader, m_options.userAgent);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    request.setMaximumRedirectsAllowed(3);
    QNetworkReply* reply = m_network->get(request);
    m_replies.insert(reply, key);
    connect(reply, &QNetworkReply::finished, this, [this, reply, key] { onFinished(reply, key); });
}

void TileLoader::onFinished(QNetworkReply* reply, const TileKey& key)
{
    reply->deleteLater();
    if (m_replies.remove(reply) == 0)
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool ok = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
    if (ok && store(key, reply->readAll())) {
        m_failures.remove(key);
        emit tileReady(key);
    } else {
        fail(key);
    }
    // The next request waits for the event loop, so the finished connection is free again
    // and no third one opens.
    if (!m_pumpQueued) {
        m_pumpQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_pumpQueued = false;
            pump();
        });
    }
}

void TileLoader::fail(const TileKey& key)
{
    Failure& failure = m_failures[key];
    ++failure.attempts;
    const qint64 wait = std::min<qint64>(
        static_cast<qint64>(m_options.retryMs) << std::min(failure.attempts - 1, 20),
        m_options.retryMaxMs);
    failure.retryAtMs = m_clock.elapsed() + wait;
    if (!m_images.contains(key) && takeFromCache(key))
        emit tileReady(key);
}

bool TileLoader::takeFromCache(const TileKey& key)
{
    const std::unique_ptr<QIODevice> cached(m_diskCache->data(m_source.url(key)));
    return cached && store(key, cached->readAll());
}

bool TileLoader::store(const TileKey& key, const QByteArray& bytes)
{
    QImage image;
    if (!image.loadFromData(bytes) || image.isNull())
        return false;
    // Palette tiles (the standard server's) would be converted on every paint.
    if (image.format() != QImage::Format_RGB32
        && image.format() != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(
            image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    const auto kilobytes = static_cast<qsizetype>(image.sizeInBytes() / 1024 + 1);
    return m_images.insert(key, new QImage(std::move(image)), kilobytes);
}

} // namespace relaywatch
