// The tile loader against a tile server of the test's own on the loopback interface.
#include "map/TileLoader.h"
#include "tests/support/TileServer.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <set>

using namespace relaywatch;

namespace {

// Loaders given the same temporary folder share one disk cache, which is how the tests stand in
// for a second run. The default back-off of 5 seconds keeps retries out of tests that count
// requests soon after a failure.
TileLoaderOptions optionsIn(const QTemporaryDir& cache, int retryMs = 5000)
{
    TileLoaderOptions options;
    options.cacheFolder = cache.filePath(QStringLiteral("tiles"));
    options.userAgent = "Relaywatch/test (loader test)";
    options.retryMs = retryMs;
    return options;
}

// Takes the template as valid without a check. Tests that stop the server make their source first,
// while it still listens.
TileSource sourceOf(const TileServer& server)
{
    return *TileSource::fromTemplate(server.tileTemplate());
}

// A block of columns x rows tiles at zoom z from (x, y).
std::vector<TileKey> block(int z, int x, int y, int columns, int rows)
{
    std::vector<TileKey> keys;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c)
            keys.push_back({ z, x + c, y + r });
    }
    return keys;
}

// True once the loader holds an image for every key; an empty list counts as all in.
bool allIn(const TileLoader& loader, const std::vector<TileKey>& keys)
{
    return std::all_of(keys.begin(), keys.end(), [&](const TileKey& k) { return loader.image(k); });
}

// Must spell the path just as the server's template does, because it is compared with the recorded
// requests and picks the tiles that are to fail.
QByteArray pathOf(const TileKey& key)
{
    return QStringLiteral("/%1/%2/%3.png").arg(key.z).arg(key.x).arg(key.y).toLatin1();
}

// Upper limit in milliseconds for the QTRY checks. They run the event loop and return as soon as
// their condition holds, so a long limit costs time only when a test fails.
constexpr int kLongWait = 20000;

} // namespace

// Qt Test runs each private slot as one test, in the order declared. Each makes its own server and
// cache folder, so no test depends on what another left behind.
class TileLoaderTest : public QObject {
    Q_OBJECT
private slots:
    void fetchesEachWantedTileOnceWithTheUserAgent();
    void neverMoreThanTwoConnections();
    void stopsFetchingWhatIsNoLongerWanted();
    void secondShowingComesFromTheCache();
    void notFoundIsRetriedAfterABackOff();
    void refusedConnectionIsRetriedUntilTheServerIsBack();
    void staleCacheServesWhenTheServerIsGone();
    void aBodyThatIsNoImageFails();
};

void TileLoaderTest::fetchesEachWantedTileOnceWithTheUserAgent()
{
    TileServer server;
    QVERIFY(server.listen());
    QTemporaryDir cache;
    TileLoader loader(sourceOf(server), optionsIn(cache));
    // Connected before the first wish, so no signal can be missed: 4 x 3 tiles must give exactly
    // 12.
    QSignalSpy ready(&loader, &TileLoader::tileReady);
    const std::vector<TileKey> wanted = block(10, 510, 338, 4, 3);
    loader.setWanted(wanted);
    QTRY_VERIFY_WITH_TIMEOUT(allIn(loader, wanted), kLongWait);
    QCOMPARE(ready.count(), 12);
    QCOMPARE(loader.image(wanted[0])->size(), QSize(256, 256));
    // With two connections the requests may reach the server out of order, so the paths are
    // compared as a multiset, which still shows a tile asked for twice.
    std::multiset<QByteArray> expected;
    for (const TileKey& key : wanted)
        expected.insert(pathOf(key));
    const std::vector<QByteArray> paths = server.paths();
    QCOMPARE(std::multiset<QByteArray>(paths.begin(), paths.end()), expected);
    // Asked in the order wanted.
    QCOMPARE(paths.front(), pathOf(wanted[0]));
    for (const auto& request : server.requests())
        QCOMPARE(request.userAgent, QByteArray("Relaywatch/test (loader test)"));
    QCOMPARE(loader.inFlight(), 0);
    QCOMPARE(loader.waiting(), 0);
    QCOMPARE(loader.failing(), 0);
    // Wanting them again costs nothing.
    loader.setWanted(wanted);
    // Runs the event loop for a while, so that a needless request would have time to reach the
    // server before the count.
    QTest::qWait(50);
    QCOMPARE(server.requests().size(), std::size_t { 12 });
}

void TileLoaderTest::neverMoreThanTwoConnections()
{
    TileServer server;
    // The delay keeps requests open long enough to overlap; with instant answers the limit might
    // never be put to the test.
    server.setDelayMs(15);
    QVERIFY(server.listen());
    QTemporaryDir cache;
    TileLoader loader(sourceOf(server), optionsIn(cache));
    const std::vector<TileKey> wanted = block(12, 2040, 1360, 8, 5);
    loader.setWanted(wanted);
    // Two fetches start within setWanted itself, before the event loop runs again, which leaves 38
    // of the 8 x 5 tiles waiting.
    QCOMPARE(loader.inFlight(), 2);
    QCOMPARE(loader.waiting(), 38);
    QTRY_VERIFY_WITH_TIMEOUT(allIn(loader, wanted), kLongWait);
    QCOMPARE(server.requests().size(), wanted.size());
    QVERIFY2(server.mostOpenAtOnce() <= 2, QByteArray::number(server.mostOpenAtOnce()));
    QVERIFY2(server.mostPendingAtOnce() <= 2, QByteArray::number(server.mostPendingAtOnce()));
    // Without this, a loader that used a single connection would pass the two checks above.
    QVERIFY(server.mostPendingAtOnce() == 2); // both were used
}

void TileLoaderTest::stopsFetchingWhatIsNoLongerWanted()
{
    TileServer server;
    server.setDelayMs(30);
    QVERIFY(server.listen());
    QTemporaryDir cache;
    TileLoader loader(sourceOf(server), optionsIn(cache));
    // Of these 100 tiles, two are under way at once and 98 wait. No event loop runs before the
    // next wish, so those two are still open when it replaces this one.
    loader.setWanted(block(9, 0, 0, 10, 10));
    // The view moved on before the first two came in.
    const std::vector<TileKey> now = block(9, 300, 200, 2, 2);
    loader.setWanted(now);
    QTRY_VERIFY_WITH_TIMEOUT(allIn(loader, now), kLongWait);
    // More than three times the server's delay, so that a fetch left over from the old wish would
    // show up in the count.
    QTest::qWait(100);
    // The two under way and the four now wanted; nothing else of the old wish.
    QCOMPARE(server.requests().size(), std::size_t { 6 });
}

void TileLoaderTest::secondShowingComesFromTheCache()
{
    TileServer server;
    QVERIFY(server.listen());
    QTemporaryDir cache;
    const std::vector<TileKey> wanted = block(11, 1000, 700, 3, 3);
    {
        // The inner scope destroys the first loader before the second opens the same folder, so
        // the images can reach the second only through the disk.
        TileLoader first(sourceOf(server), optionsIn(cache));
        first.setWanted(wanted);
        QTRY_VERIFY_WITH_TIMEOUT(allIn(first, wanted), kLongWait);
    }
    QCOMPARE(server.requests().size(), wanted.size());
    server.clearRecords();
    // A new run: nothing in memory, the disk cache fresh by the server's max-age.
    TileLoader second(sourceOf(server), optionsIn(cache));
    second.setWanted(wanted);
    QTRY_VERIFY_WITH_TIMEOUT(allIn(second, wanted), kLongWait);
    QCOMPARE(server.requests().size(), std::size_t { 0 });
    // Not even a connection was made: a fresh tile is shown without asking the server whether it
    // has changed.
    QCOMPARE(server.connectionsSeen(), 0);
}

void TileLoaderTest::notFoundIsRetriedAfterABackOff()
{
    TileServer server;
    QVERIFY(server.listen());
    const TileKey missing { 8, 127, 85 };
    const TileKey lost { 8, 128, 85 };
    // The count is how many requests for the path fail before it is served; -1 fails them all.
    server.failPath(pathOf(missing), 2);
    server.failPath(pathOf(lost), -1);
    QTemporaryDir cache;
    TileLoader loader(sourceOf(server), optionsIn(cache, 150));
    const std::vector<TileKey> wanted = block(8, 126, 84, 3, 3);
    loader.setWanted(wanted);
    // Both bad tiles have failed once by now, and neither holds up the other seven.
    QTRY_VERIFY_WITH_TIMEOUT(loader.failing() == 2, kLongWait);
    QVERIFY(!loader.image(missing));
    // Two failures, then the tile: each retry waited its back-off (150 ms, then 300 ms).
    QTRY_VERIFY_WITH_TIMEOUT(loader.image(missing), kLongWait);
    std::vector<qint64> times;
    for (const auto& request : server.requests()) {
        if (request.path == pathOf(missing))
            times.push_back(request.atMs);
    }
    QCOMPARE(times.size(), std::size_t { 3 });
    // The limits lie 10 ms under the waits of 150 and 300 ms to allow for rounding in timers and
    // clocks.
    QVERIFY2(times[1] - times[0] >= 140, QByteArray::number(times[1] - times[0]));
    QVERIFY2(times[2] - times[1] >= 290, QByteArray::number(times[2] - times[1]));

    // A tile that never comes is asked for ever more rarely, never in a tight loop:
    // at 0, 150, 450, 1050 ms and so on.
    const qint64 firstLost = [&] {
        for (const auto& request : server.requests()) {
            if (request.path == pathOf(lost))
                return request.atMs;
        }
        return qint64 { -1 };
    }();
    QVERIFY(firstLost >= 0);
    QTest::qWait(1200);
    // Counted before the clock is read, so the elapsed time covers every attempt counted and the
    // limit cannot come out too low.
    const int attempts = server.requestsFor(pathOf(lost));
    // With waits of 150 ms doubling, n attempts take 150 x (2^(n-1) - 1) ms at least.
    const qint64 elapsed = server.nowMs() - firstLost;
    // Solves 150 x (2^(n-1) - 1) <= elapsed for n. After 1200 ms: 1200 / 150 + 1 = 9, whose log2
    // is 3.17, so at most 1 + 3 = 4 attempts.
    const int most = 1 + static_cast<int>(std::floor(std::log2(elapsed / 150.0 + 1)));
    QVERIFY2(attempts >= 3 && attempts <= most,
        QByteArray::number(attempts) + " in " + QByteArray::number(elapsed) + " ms");
    QVERIFY(allIn(loader, { wanted[0], wanted[1], wanted[3] }));
    // The tile that came in the end no longer counts as failing; the lost one still does.
    QCOMPARE(loader.failing(), 1);
}

void TileLoaderTest::refusedConnectionIsRetriedUntilTheServerIsBack()
{
    TileServer server;
    QVERIFY(server.listen());
    // The source's template names this port, so the server must come back on the same one to be
    // found.
    const quint16 port = server.port();
    const TileSource source = sourceOf(server);
    server.stop(); // nothing listens there now: connections are refused

    QTemporaryDir cache;
    TileLoader loader(source, optionsIn(cache, 100));
    const std::vector<TileKey> wanted = block(6, 30, 20, 2, 1);
    loader.setWanted(wanted);
    QTRY_VERIFY_WITH_TIMEOUT(loader.failing() == 2, kLongWait);
    QVERIFY(!loader.image(wanted[0]));
    // Long enough for the first retry, due after 100 ms, to be refused as well.
    QTest::qWait(250);
    QVERIFY(!loader.image(wanted[0]));

    QVERIFY(server.listen(port));
    QTRY_VERIFY_WITH_TIMEOUT(allIn(loader, wanted), kLongWait);
    QCOMPARE(loader.failing(), 0);
    // Refused connections never reached the server, so it sees one request for each tile.
    QCOMPARE(server.requests().size(), std::size_t { 2 });
}

void TileLoaderTest::staleCacheServesWhenTheServerIsGone()
{
    TileServer server;
    // Makes each stored tile stale at once, so a later loader has to ask the server again before
    // it may rely on its copy.
    server.setCacheControl("max-age=0, must-revalidate");
    QVERIFY(server.listen());
    QTemporaryDir cache;
    const std::vector<TileKey> wanted = block(5, 10, 10, 2, 2);
    {
        TileLoader first(sourceOf(server), optionsIn(cache));
        first.setWanted(wanted);
        QTRY_VERIFY_WITH_TIMEOUT(allIn(first, wanted), kLongWait);
    }
    const TileSource source = sourceOf(server);
    server.stop();
    // Offline: the stale tiles are shown and tried again later.
    TileLoader offline(source, optionsIn(cache, 60000));
    offline.setWanted(wanted);
    QTRY_VERIFY_WITH_TIMEOUT(allIn(offline, wanted), kLongWait);
    // A tile shown from a stale copy still counts as failing, because its fetch failed and is to
    // be repeated.
    QCOMPARE(offline.failing(), 4);
}

void TileLoaderTest::aBodyThatIsNoImageFails()
{
    TileServer server;
    QVERIFY(server.listen());
    QTemporaryDir cache;
    // 200 OK, but what came is no image.
    const auto source = TileSource::fromTemplate(
        QStringLiteral("http://127.0.0.1:%1/junk/{z}/{x}/{y}").arg(server.port()));
    QVERIFY(source);
    TileLoader loader(*source, optionsIn(cache));
    loader.setWanted({ { 1, 0, 0 } });
    QTRY_VERIFY_WITH_TIMEOUT(loader.failing() == 1, kLongWait);
    QVERIFY(!loader.image({ 1, 0, 0 }));
    // The answer is not asked for again at once: the retry waits for the back-off of 5 seconds.
    QCOMPARE(server.requests().size(), std::size_t { 1 });
}

QTEST_MAIN(TileLoaderTest)
#include "TileLoaderTest.moc"
