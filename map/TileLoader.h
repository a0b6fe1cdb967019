#pragma once

#include "map/TileGrid.h"
#include "map/TileSource.h"

#include <QByteArray>
#include <QCache>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QTimer>

#include <vector>

class QNetworkAccessManager;
class QNetworkDiskCache;
class QNetworkReply;

namespace relaywatch {

struct TileLoaderOptions {
    // The tile server's policy asks for no more than two connections at once.
    static constexpr int kMaxConnections = 2;

    // The folder of the disk cache; made when missing.
    QString cacheFolder;
    // Sent with every request; names the program and its version.
    QByteArray userAgent;
    // Wait before the first retry of a failed tile; it doubles on every failure up to
    // retryMaxMs.
    int retryMs = 5000;
    int retryMaxMs = 5 * 60 * 1000;
    qint64 diskCacheBytes = 256LL * 1024 * 1024;
    // Decoded tiles kept in memory, in kilobytes: a full-screen view and its ring take some
    // 70 tiles of 64 to 256 kB.
    int memoryKilobytes = 64 * 1024;
};

// Fetches map tiles over HTTP with a disk cache whose headers are honoured: a fresh cached
// tile costs no request. At most kMaxConnections requests are under way at once; the rest
// wait in the order the view asked for them, and a tile the view no longer wants is not
// fetched. A failed tile (an error status, a refused connection, a body that is no image) is
// taken from the disk cache when it holds one, however old, and tried again after a back-off;
// never sooner.
class TileLoader final : public QObject {
    Q_OBJECT
public:
    TileLoader(
        const TileSource& source, const TileLoaderOptions& options, QObject* parent = nullptr);
    ~TileLoader() override;

    // The tiles the view wants now, most wanted first. Replaces the earlier wish; requests
    // already under way are let finish.
    void setWanted(const std::vector<TileKey>& tiles);
    // The tile's image when it is in memory, or nullptr.
    const QImage* image(const TileKey& key) const;

    // Requests under way.
    int inFlight() const { return static_cast<int>(m_replies.size()); }
    // Wanted tiles neither in memory, nor under way, nor waiting out a back-off.
    int waiting() const;
    // Tiles that failed and wait for their retry.
    int failing() const { return static_cast<int>(m_failures.size()); }

signals:
    // A tile came in (or came from the cache after a failure).
    void tileReady(const TileKey& key);
    // inFlight, waiting or failing changed.
    void progress();

private:
    struct Failure {
        int attempts = 0;
        qint64 retryAtMs = 0;
    };

    void pump();
    void start(const TileKey& key);
    void onFinished(QNetworkReply* reply, const TileKey& key);
    void fail(const TileKey& key);
    bool takeFromCache(const TileKey& key);
    bool store(const TileKey& key, const QByteArray& bytes);

    const TileSource m_source;
    const TileLoaderOptions m_options;
    QNetworkAccessManager* m_network;
    QNetworkDiskCache* m_diskCache;
    std::vector<TileKey> m_wanted;
    QHash<QNetworkReply*, TileKey> m_replies;
    QHash<TileKey, Failure> m_failures;
    QCache<TileKey, QImage> m_images;
    QElapsedTimer m_clock;
    QTimer m_retry;
    bool m_pumpQueued = false;
};

} // namespace relaywatch

// QHash and QCache keys.
inline size_t qHash(const relaywatch::TileKey& key, size_t seed = 0) noexcept
{
    return std::hash<relaywatch::TileKey> {}(key) ^ seed;
}
