// Offline maps: MBTiles files the test writes, read by MbTilesFile, the tile loader (with and
// without a server behind the file) and the map window, whose attribution follows the tiles drawn.
#include "map/MapView.h"
#include "map/MbTilesFile.h"
#include "map/StandinMap.h"
#include "map/TileLoader.h"
#include "map/TileSetup.h"
#include "tests/support/GeneratedMbTiles.h"
#include "tests/support/TileServer.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <set>

using namespace relaywatch;

namespace {

// Lists a rectangle of tiles row by row, x and y being its north-west corner, since rows count
// from the north. block(3, 3, 2, 3, 2) gives columns 3 to 5 of rows 2 and 3, six keys. Nothing
// checks that the keys exist at that zoom.
std::vector<TileKey> block(int z, int x, int y, int columns, int rows)
{
    std::vector<TileKey> keys;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c)
            keys.push_back({ z, x + c, y + r });
    }
    return keys;
}

// Compares channel by channel, for tiles stored as JPEG, whose lossy coding shifts colours a
// little. Alpha is left out.
bool near(QColor a, QColor b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// Samples one pixel well inside the tile instead of comparing whole images. Bytes that do not
// decode give an invalid QColor, which equals no valid colour, so the caller's comparison fails.
QColor colourOf(const QByteArray& bytes)
{
    QImage image;
    if (!image.loadFromData(bytes))
        return {};
    return image.pixelColor(128, 128);
}

// The loader's cache goes into a subfolder of the caller's temporary folder, so that folder must
// be declared before the loader and outlive it. A fresh folder per test keeps one test's cached
// tiles from answering for another's server.
TileLoaderOptions loaderOptions(const QTemporaryDir& cache)
{
    TileLoaderOptions options;
    options.cacheFolder = cache.filePath(QStringLiteral("tiles"));
    options.userAgent = "Relaywatch/test (MBTiles test)";
    return options;
}

// Europe at zooms 2 to 4.
const std::vector<std::pair<QString, QString>> kEurope { { "name", "Test Europe" },
    { "format", "png" }, { "bounds", "-10,35,30,60" }, { "minzoom", "2" }, { "maxzoom", "4" },
    { "attribution", "<a href=\"https://maps.example\">&copy; Test Maps</a> &amp; friends" } };

} // namespace

class MbTilesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        // Has to happen before any test builds a StandinMap, or the window would use the settings
        // of whoever runs the tests.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_folder.path());
        m_europe = m_folder.filePath(QStringLiteral("europe.mbtiles"));
        // Twenty tiles: two at zoom 2, six at zoom 3 (columns 3 to 5, rows 2 and 3) and twelve at
        // zoom 4 (columns 7 to 10, rows 4 to 6). Later tests rely on these numbers, and on zoom 3
        // column 5 being stored although it starts at 45 E, beyond the bounds in kEurope.
        std::vector<TileKey> keys = block(2, 1, 1, 2, 1);
        for (const TileKey& key : block(3, 3, 2, 3, 2))
            keys.push_back(key);
        for (const TileKey& key : block(4, 7, 4, 4, 3))
            keys.push_back(key);
        QVERIFY(writeMbTiles(m_europe, kEurope, keys));
    }

    // MBTiles numbers rows from the south, while a TileKey counts from the north, so row y is
    // stored as 2^z - 1 - y: key 3/4/2 is stored in row 5. Without the flip the reader would look
    // for row 2, which the file does not have.
    void readsTilesWithTheirRowsFlippedAndTheMetadata()
    {
        QString error;
        const auto file = MbTilesFile::open(m_europe, &error);
        QVERIFY2(file, qPrintable(error));
        QCOMPARE(file->name(), QStringLiteral("Test Europe"));
        QCOMPARE(file->attribution(), QStringLiteral("\u00a9 Test Maps & friends"));
        QCOMPARE(file->minZoom(), 2);
        QCOMPARE(file->maxZoom(), 4);
        for (const TileKey key :
            { TileKey { 3, 4, 2 }, TileKey { 3, 3, 3 }, TileKey { 4, 9, 6 } }) {
            const auto bytes = file->read(key, &error);
            QVERIFY2(bytes && !bytes->isEmpty(), qPrintable(error));
            QCOMPARE(colourOf(*bytes), colourOfTile(key));
        }
        // A tile the file lacks is no error.
        const auto missing = file->read({ 3, 0, 0 });
        // The result must be set but empty, so that a caller can tell a gap in the map from a
        // failed read. Tile 3/0/0 is within the file's zooms but was not written.
        QVERIFY(missing && missing->isEmpty());
    }

    void coversOnlyItsZoomsAndBounds_data()
    {
        QTest::addColumn<int>("z");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<bool>("covered");
        QTest::newRow("inside") << 3 << 4 << 2 << true;
        // Tile 1/1/0 reaches from 0 to 180 E and from the equator to 85 N, so it overlaps the
        // bounds and only its zoom can rule it out.
        QTest::newRow("zoom below the range") << 1 << 1 << 0 << false;
        // This tile, 0 to 11.25 E and about 49 to 56 N, lies wholly inside the bounds, so again
        // the zoom alone decides.
        QTest::newRow("zoom beyond the range") << 5 << 16 << 10 << false;
        QTest::newRow("west of the bounds") << 3 << 2 << 2 << false; // 45 W .. 0
        // An overlap is enough: the bounds begin at 10 W, so less than half of this tile's width
        // is inside them.
        QTest::newRow("touching the west edge") << 4 << 7 << 5 << true; // 22.5 W .. 0
        QTest::newRow("south of the bounds") << 3 << 4 << 4 << false; // 0 .. 41 S
        QTest::newRow("north of the bounds") << 4 << 8 << 3 << false; // 66.5 N .. 74 N
        // Tile 2/2/1 spans 0 to 90 E and 0 to 66.5 N, far more than the bounds. The lowest zoom in
        // the metadata counts as inside the range.
        QTest::newRow("the whole world at the least zoom") << 2 << 2 << 1 << true;
    }

    void coversOnlyItsZoomsAndBounds()
    {
        QFETCH(int, z);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(bool, covered);
        const auto file = MbTilesFile::open(m_europe);
        QVERIFY(file);
        QCOMPARE(file->covers({ z, x, y }), covered);
    }

    // Each file name picks the branch in the test that builds that file, so a new row usually
    // needs a new branch as well. The reason is a part of the message, not the whole of it.
    void filesThatAreNoMbTilesGetAReason_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("missing") << "missing.mbtiles" << QByteArray("no such file");
        QTest::newRow("a folder") << "folder.mbtiles" << QByteArray("not a file");
        QTest::newRow("text") << "text.mbtiles" << QByteArray("not an MBTiles file");
        QTest::newRow("cut short") << "cut.mbtiles" << QByteArray("not an MBTiles file");
        QTest::newRow("other database") << "other.mbtiles" << QByteArray("no metadata table");
        QTest::newRow("no tiles table") << "notiles.mbtiles" << QByteArray("no tiles table");
        QTest::newRow("no tiles") << "empty.mbtiles" << QByteArray("holds no tiles");
        QTest::newRow("vector tiles") << "vector.mbtiles" << QByteArray("pbf");
    }

    // Builds one unusable file in a folder of its own and expects open to return nothing and to
    // fill in the error. No branch handles missing.mbtiles, so nothing exists at that path.
    void filesThatAreNoMbTilesGetAReason()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, reason);
        QTemporaryDir folder;
        const QString path = folder.filePath(name);
        // Makes an SQLite file with just the given tables. The inner block destroys the query and
        // the database handle before removeDatabase, because Qt complains about a connection still
        // in use when a handle to it is alive. The file name serves as the connection name too.
        const auto sql = [&](const QStringList& statements) {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                db.setDatabaseName(path);
                QVERIFY(db.open());
                QSqlQuery query(db);
                for (const QString& statement : statements)
                    QVERIFY2(query.exec(statement), qPrintable(statement));
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        };
        if (name == "folder.mbtiles") {
            QVERIFY(QDir(folder.path()).mkdir(name));
        } else if (name == "text.mbtiles") {
            QFile text(path);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("N0CALL>APRS,WIDE2-1:!5130.00N/00007.00W-\n");
        } else if (name == "cut.mbtiles") {
            // Works on a copy, since the other tests still need m_europe whole.
            QVERIFY(QFile::copy(m_europe, path));
            QFile cut(path);
            // The first 1500 bytes still include SQLite's 100-byte header, so looking at the
            // file's signature would not be enough to refuse it.
            QVERIFY(cut.resize(1500));
        } else if (name == "other.mbtiles") {
            sql({ "CREATE TABLE stations (call TEXT)" });
        } else if (name == "notiles.mbtiles") {
            sql({ "CREATE TABLE metadata (name TEXT, value TEXT)" });
        } else if (name == "empty.mbtiles") {
            // Unlike notiles.mbtiles, this one has full metadata and lacks only the tiles
            // themselves.
            QVERIFY(writeMbTiles(path, kEurope, {}));
        } else if (name == "vector.mbtiles") {
            // One tile is written, so that the format is what gets the file refused and not an
            // empty map.
            QVERIFY(writeMbTiles(path, { { "format", "pbf" } }, { { 0, 0, 0 } }));
        }
        QString error;
        QVERIFY(!MbTilesFile::open(path, &error));
        QVERIFY2(error.toUtf8().contains(reason), qPrintable(error));
    }

    // Asks for eight tiles across the edge of the file's coverage and checks where each came from,
    // by the loader's own account and by the requests the server saw.
    void theLoaderTakesTheFileFirstAndTheServerForTheRest()
    {
        TileServer server;
        QVERIFY(server.listen());
        QTemporaryDir cache;
        std::shared_ptr<const MbTilesFile> file = MbTilesFile::open(m_europe);
        QVERIFY(file);
        TileLoader loader(
            file, TileSource::fromTemplate(server.tileTemplate()), loaderOptions(cache));
        // With a server behind it the loader goes as deep as a tile source can, not just to the
        // file's zoom 4.
        QCOMPARE(loader.maxZoom(), TileSource::kMaxZoom);
        // Column 2 is not in the file; column 5 is, but outside its bounds (east of 30 E).
        const std::vector<TileKey> wanted = block(3, 2, 2, 4, 2);
        loader.setWanted(wanted);
        // Tiles arrive through the event loop, so the test waits until none is being fetched or
        // queued before it looks at any.
        QTRY_VERIFY(loader.inFlight() == 0 && loader.waiting() == 0);
        for (const TileKey& key : wanted) {
            QVERIFY(loader.image(key));
            // Columns 3 (45 W to 0) and 4 (0 to 45 E) overlap the bounds of 10 W to 30 E. That
            // makes four tiles from the file and four from the server.
            const bool inFile = key.x == 3 || key.x == 4;
            QCOMPARE(loader.origin(key), inFile ? TileLoader::FromFile : TileLoader::FromServer);
            if (inFile)
                QCOMPARE(loader.image(key)->pixelColor(128, 128), colourOfTile(key));
        }
        // A set, because the order of the requests does not matter. Comparing all of it also
        // proves that no tile the file supplied was asked of the server.
        std::set<QByteArray> paths;
        for (const auto& request : server.requests())
            paths.insert(request.path);
        QCOMPARE(paths,
            (std::set<QByteArray> { "/3/2/2.png", "/3/2/3.png", "/3/5/2.png", "/3/5/3.png" }));
    }

    // Of the sixteen tiles wanted, the file holds the middle four. The other twelve must not stay
    // queued or be counted as failures, as there is nowhere else to get them.
    void withoutAServerTilesTheFileLacksAreNeitherWaitingNorFailing()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("jpeg.mbtiles"));
        QVERIFY(writeMbTiles(path, { { "format", "jpg" } }, block(3, 3, 2, 2, 2), "JPEG"));
        TileLoader loader(MbTilesFile::open(path), std::nullopt, loaderOptions(folder));
        // The metadata names only the format, so both zoom limits have to come from the tiles
        // stored, which are all at zoom 3.
        QCOMPARE(loader.minZoom(), 3);
        QCOMPARE(loader.maxZoom(), 3);
        // Connected before setWanted, so that no signal can be missed.
        QSignalSpy ready(&loader, &TileLoader::tileReady);
        loader.setWanted(block(3, 2, 1, 4, 4));
        QTRY_COMPARE(ready.count(), 4);
        QCOMPARE(loader.waiting(), 0);
        QCOMPARE(loader.failing(), 0);
        QCOMPARE(loader.unreadable(), 0);
        QVERIFY(
            near(loader.image({ 3, 4, 3 })->pixelColor(128, 128), colourOfTile({ 3, 4, 3 }), 6));
        QVERIFY(!loader.image({ 3, 2, 1 }));
    }

    // An empty attribution option is filled in for OpenStreetMap's own tile server only. Crediting
    // it for tiles from elsewhere would be false, so another server shows the text given or none.
    void theServersAttributionIsOpenStreetMapsOnlyWithItsServer_data()
    {
        QTest::addColumn<QString>("tiles");
        QTest::addColumn<QString>("attribution");
        QTest::addColumn<QString>("shown");
        QTest::newRow("OpenStreetMap") << "https://tile.openstreetmap.org/{z}/{x}/{y}.png"
                                       << ""
                                       << "\u00a9 OpenStreetMap contributors";
        QTest::newRow("another server") << "http://127.0.0.1:9/{z}/{x}/{y}.png"
                                        << ""
                                        << "";
        QTest::newRow("another server, attributed") << "http://127.0.0.1:9/{z}/{x}/{y}.png"
                                                    << "\u00a9 Local Maps"
                                                    << "\u00a9 Local Maps";
    }

    void theServersAttributionIsOpenStreetMapsOnlyWithItsServer()
    {
        QFETCH(QString, tiles);
        QFETCH(QString, attribution);
        QFETCH(QString, shown);
        MapOptions options;
        options.tiles = tiles;
        options.attribution = attribution;
        const auto setup = TileSetup::make(options);
        QVERIFY(setup && setup->server && !setup->file);
        QCOMPARE(setup->serverAttribution, shown);
    }

    // A fallback makes sense only behind a file, so it is refused with a server or with no tiles
    // option at all. The message begins with the option at fault, which tells the user which of
    // the two to change.
    void badTileOptionsNameTheOption_data()
    {
        QTest::addColumn<QString>("tiles");
        QTest::addColumn<QString>("fallback");
        QTest::addColumn<QString>("reason");
        QTest::newRow("fallback behind a server") << "http://127.0.0.1:9/{z}/{x}/{y}.png"
                                                  << "http://127.0.0.1:9/{z}/{x}/{y}.png"
                                                  << "--tiles-fallback needs --tiles FILE.mbtiles";
        QTest::newRow("fallback alone") << ""
                                        << "http://127.0.0.1:9/{z}/{x}/{y}.png"
                                        << "--tiles-fallback needs";
        QTest::newRow("bad fallback")
            << "europe"
            << "ftp://127.0.0.1/{z}/{x}/{y}"
            << "--tiles-fallback ftp://127.0.0.1/{z}/{x}/{y}: the tile URL must";
        QTest::newRow("missing file") << "/no/such/map.mbtiles"
                                      << ""
                                      << "--tiles /no/such/map.mbtiles: no such file";
    }

    void badTileOptionsNameTheOption()
    {
        QFETCH(QString, tiles);
        QFETCH(QString, fallback);
        QFETCH(QString, reason);
        MapOptions options;
        // The word europe stands for the good file, so that in this row only the fallback can be
        // to blame.
        options.tiles = tiles == "europe" ? m_europe : tiles;
        options.fallback = fallback;
        QString error;
        QVERIFY(!TileSetup::make(options, &error));
        QVERIFY2(error.startsWith(reason), qPrintable(error));
    }

    // Attribution must follow what was painted, not what was configured: the first map has an
    // attribution text but never gets a tile, the second draws one from the file.
    void theMapShowsTheFilesTilesAndAttributionOnlyOnceATileIsDrawn()
    {
        // A server that answers nothing: no tile is drawn, so nothing is attributed.
        QTemporaryDir cache;
        MapOptions refused;
        refused.tiles = QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png");
        refused.attribution = QStringLiteral("\u00a9 Local Maps");
        refused.cacheFolder = cache.path();
        {
            StandinMap map(refused);
            map.resize(500, 400);
            // Positions are in minutes of arc, longitude first: 600 and 2880 are 10 E and 48 N.
            map.view().setView({ 10 * 60, 48 * 60 }, 3);
            map.show();
            QVERIFY(QTest::qWaitForWindowExposed(&map));
            // Waits for a refused request, so that the empty attribution below is the result of a
            // failure and not of looking too early.
            QTRY_VERIFY(map.tiles()->failing() > 0);
            // repaint paints at once, where update would only schedule it, so shownAttribution
            // describes this very paint.
            map.view().repaint();
            QCOMPARE(map.view().shownAttribution(), QString());
        }

        MapOptions offline;
        offline.tiles = m_europe;
        offline.cacheFolder = cache.path();
        StandinMap map(offline);
        map.resize(500, 400);
        map.show();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        // Beyond the file's deepest zoom its tiles are drawn scaled up.
        map.view().setView({ 10 * 60, 48 * 60 }, 6);
        // 10 E, 48 N falls in tile 4/8/5: (10 + 180) / 360 * 16 = 8.44, and the row works out at
        // 5.56. The view is at zoom 6, so the loader has to fall back on this zoom 4 tile.
        QTRY_VERIFY(map.tiles()->waiting() == 0 && map.tiles()->image({ 4, 8, 5 }));
        map.view().repaint();
        QCOMPARE(map.view().shownAttribution(), QStringLiteral("\u00a9 Test Maps & friends"));
        const QImage shot = map.view().grab().toImage();
        int matching = 0;
        // Looks at the middle 40 by 40 pixels, 1600 in all. More than 1400 must have the tile's
        // exact colour, which leaves some room for other things drawn there.
        for (int y = shot.height() / 2 - 20; y < shot.height() / 2 + 20; ++y) {
            for (int x = shot.width() / 2 - 20; x < shot.width() / 2 + 20; ++x)
                matching += shot.pixelColor(x, y) == colourOfTile({ 4, 8, 5 });
        }
        QVERIFY2(matching > 1400, qPrintable(QString::number(matching)));
        QCOMPARE(map.tiles()->failing(), 0);
    }

    void theMapWindowOpensAnOfflineMapFromItsMenu()
    {
        TileServer server;
        QVERIFY(server.listen());
        QTemporaryDir cache;
        MapOptions options;
        options.tiles = server.tileTemplate();
        options.cacheFolder = cache.path();
        StandinMap map(options);
        // Found by object name, so the menu text may change but this name may not.
        auto* open = map.findChild<QAction*>(QStringLiteral("openOfflineMap"));
        QVERIFY(open);

        const QString junk = cache.filePath(QStringLiteral("junk.mbtiles"));
        QFile text(junk);
        QVERIFY(text.open(QIODevice::WriteOnly) && text.write("no tiles here\n") > 0);
        text.close();
        // The hook supplies the file name in place of the user. It belongs to the class and not to
        // one window, and the lambda refers to locals of this test, so it is reset after the last
        // use.
        StandinMap::offlineMapNameHook = [&](const QString&) { return junk; };
        open->trigger();
        // A file that fails to open is reported in the status bar with the same text as a bad
        // --tiles option, and the loader in use is kept.
        QVERIFY2(map.statusBar()->currentMessage().startsWith(
                     QStringLiteral("Could not open the offline map: --tiles ") + junk
                     + QStringLiteral(": not an MBTiles file")),
            qPrintable(map.statusBar()->currentMessage()));
        QVERIFY(map.tiles() && !map.tiles()->file()); // still the server's

        StandinMap::offlineMapNameHook = [&](const QString&) { return m_europe; };
        open->trigger();
        StandinMap::offlineMapNameHook = nullptr;
        QVERIFY(map.tiles() && map.tiles()->file());
        QCOMPARE(map.tiles()->file()->name(), QStringLiteral("Test Europe"));
        QCOMPARE(map.statusBar()->currentMessage(), QStringLiteral("Offline map Test Europe"));
        // The server stays behind the file, for the tiles it lacks.
        map.tiles()->setWanted({ { 3, 4, 2 }, { 3, 2, 2 } });
        QTRY_VERIFY(map.tiles()->image({ 3, 2, 2 }));
        QCOMPARE(map.tiles()->origin({ 3, 4, 2 }), int(TileLoader::FromFile));
        QCOMPARE(map.tiles()->origin({ 3, 2, 2 }), int(TileLoader::FromServer));
    }

private:
    // Holds europe.mbtiles and the redirected settings for the whole run, and deletes them with
    // the test object.
    QTemporaryDir m_folder;
    // Path of the shared map, set in initTestCase. Tests only read the file.
    QString m_europe;
};

// The moc file is included below because a class with Q_OBJECT is defined in this source file and
// not in a header.
QTEST_MAIN(MbTilesTest)
#include "MbTilesTest.moc"
