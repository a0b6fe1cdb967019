#pragma once

#include "map/TileGrid.h"
#include "map/TileSource.h"

#include <QByteArray>
#include <QCache>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;
class QNetworkDiskCache;
class QNetworkReply;

namespace relaywatch {

class MbTilesFile;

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
    // Shown under the map while a tile of the server is in view; empty for none.
    QString serverAttribution;
    // Time a pump may spend reading tiles from the MBTiles file before it lets the event loop
    // run again.
    int fileBudgetMs = 8;
};

// Fetches map tiles over HTTP with a disk cache whose headers are honoured: a fresh cached
// tile costs no request. At most kMaxConnections requests are under way at once; the rest
// wait in the order the view asked for them, and a tile the view no longer wants is not
// fetched. A failed tile (an error status, a refused connection, a body that is no image) is
// taken from the disk cache when it holds one, however old, and tried again after a back-off;
// never sooner.
// With an MBTiles file the file comes first: a tile it covers is read from it, a few per
// event-loop turn, and only a tile it lacks goes to the server, when there is one. A tile no
// source has is neither waiting nor failing: the map shows the grid there.
class TileLoader final : public QObject {
    Q_OBJECT
public:
    // Where a tile in memory came from; attribution() takes them or'ed.
    enum Origin { FromServer = 1, FromFile = 2 };

    TileLoader(
        const TileSource& source, const TileLoaderOptions& options, QObject* parent = nullptr);
    // file first, then server; at least one of them.
    TileLoader(std::shared_ptr<const MbTilesFile> file, std::optional<TileSource> server,
        const TileLoaderOptions& options, QObject* parent = nullptr);
    ~TileLoader() override;

    // The zooms the sources draw: a view beyond them draws the nearest of them, scaled.
    int minZoom() const;
    int maxZoom() const;
    // Where the tile in memory came from, or 0 when it is not in memory.
    int origin(const TileKey& key) const;
    // The attributions of the given origins, joined; empty where they have none.
    QString attribution(int origins) const;
    const MbTilesFile* file() const { return m_file.get(); }
    // Tiles the file failed to give (a damaged page), and why the last one failed.
    int unreadable() const { return m_unreadable; }
    QString unreadableReason() const { return m_unreadableReason; }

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
    bool store(const TileKey& key, const QByteArray& bytes, Origin origin);
    // Reads key from the file: true when it is now in memory.
    bool readFromFile(const TileKey& key);
    void queuePump();

    struct Tile {
        QImage image;
        Origin origin;
    };

    const std::shared_ptr<const MbTilesFile> m_file;
    const std::optional<TileSource> m_server;
    const TileLoaderOptions m_options;
    QNetworkAccessManager* m_network;
    QNetworkDiskCache* m_diskCache;
    std::vector<TileKey> m_wanted;
    QHash<QNetworkReply*, TileKey> m_replies;
    QHash<TileKey, Failure> m_failures;
    QCache<TileKey, Tile> m_images;
    // Wanted tiles the file lacks, and those no source has.
    QSet<TileKey> m_fileLacks;
    QSet<TileKey> m_absent;
    int m_unreadable = 0;
    QString m_unreadableReason;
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
