/*
 * Opens an MBTiles file, an SQLite database of map images, and reads single tiles from it. open
 * checks the file, takes its metadata and settles the zoom range, or returns null with a reason.
 * Each object has its own named connection in Qt's global list: open adds it, read looks it up by
 * name and the destructor removes it. Qt ties a connection to the thread that created it, so these
 * calls belong on one thread. covers answers from the zoom range and bounds alone, without a
 * query.
 */
#include "map/MbTilesFile.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace relaywatch {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMaxLatitude = 85.0511;
// Also keeps 1 << z in read within a 32-bit int.
constexpr int kDeepestZoom = 30;

// Gives the latitude of a row's north edge, counting from the top: at zoom 1, row 0 is about
// 85.05, row 1 the equator. Passing row + 1 gives the south edge.
double latitudeOfRow(double row, int z)
{
    return std::atan(std::sinh(kPi * (1 - 2 * row / std::exp2(z)))) * 180 / kPi;
}

// Map tools write the attribution as an HTML fragment (a link, &copy;): the map shows text.
QString plainText(QString html)
{
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    static const QRegularExpression number(QStringLiteral("&#(x?)([0-9a-fA-F]+);"));
    // Tags go before entities are decoded; otherwise text written as &lt;b&gt; would turn into a
    // tag and vanish.
    html.remove(tags);
    QString text;
    qsizetype at = 0;
    for (auto it = number.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        text += html.mid(at, match.capturedStart() - at);
        bool ok = false;
        const uint code = match.captured(2).toUInt(&ok, match.captured(1).isEmpty() ? 10 : 16);
        // Zero, numbers beyond Unicode's last code point and failed conversions leave the
        // reference as it was written.
        text += ok && code > 0 && code <= 0x10ffff
            ? QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1)
            : match.captured(0);
        at = match.capturedEnd();
    }
    text += html.mid(at);
    // &amp; has to come last: &amp;lt; stands for the text &lt; and would become < if the
    // ampersand were decoded first.
    text.replace(QLatin1String("&copy;"), QStringLiteral("\u00a9"))
        .replace(QLatin1String("&nbsp;"), QStringLiteral(" "))
        .replace(QLatin1String("&lt;"), QStringLiteral("<"))
        .replace(QLatin1String("&gt;"), QStringLiteral(">"))
        .replace(QLatin1String("&quot;"), QStringLiteral("\""))
        .replace(QLatin1String("&amp;"), QStringLiteral("&"));
    return text.simplified();
}

std::optional<int> zoomOf(const QString& text)
{
    bool ok = false;
    const int zoom = text.trimmed().toInt(&ok);
    // Without a usable value open falls back on the zooms found in the tiles table.
    if (!ok || zoom < 0 || zoom > kDeepestZoom)
        return std::nullopt;
    return zoom;
}

std::optional<MbTilesFile::Bounds> boundsOf(const QString& text)
{
    // The order is west, south, east, north, in degrees: 5.9,45.8,10.5,47.8.
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return std::nullopt;
    double edges[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        edges[i] = parts[i].trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(edges[i]))
            return std::nullopt;
    }
    MbTilesFile::Bounds bounds { std::clamp(edges[0], -180.0, 180.0),
        std::clamp(edges[1], -kMaxLatitude, kMaxLatitude), std::clamp(edges[2], -180.0, 180.0),
        std::clamp(edges[3], -kMaxLatitude, kMaxLatitude) };
    // Only south and north must be in order; west greater than east is kept, as covers takes it
    // for bounds across the 180 degree meridian.
    if (bounds.south >= bounds.north)
        return std::nullopt;
    return bounds;
}

} // namespace

std::unique_ptr<MbTilesFile> MbTilesFile::open(const QString& path, QString* error)
{
    const auto fail = [&](const QString& why) -> std::unique_ptr<MbTilesFile> {
        if (error)
            *error = why;
        return nullptr;
    };
    const QFileInfo info(path);
    if (!info.exists())
        return fail(QStringLiteral("no such file"));
    if (!info.isFile())
        return fail(QStringLiteral("not a file"));
    if (!info.isReadable())
        return fail(QStringLiteral("the file cannot be read"));

    // Connection names are shared by the whole program, and adding a name again would replace the
    // earlier connection. The counter only has to give distinct numbers, so relaxed ordering is
    // enough.
    static QAtomicInteger<int> counter;
    // From here on a failed return destroys this object, and its destructor removes the
    // connection.
    std::unique_ptr<MbTilesFile> file(new MbTilesFile);
    file->m_path = path;
    file->m_connection = QStringLiteral("relaywatch-mbtiles-%1").arg(counter.fetchAndAddRelaxed(1));
    QString problem;
    {
        // db and the queries are declared inside this block, after file, so on every return they
        // are gone before the connection can be removed. Qt requires that a connection is no
        // longer in use by then.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), file->m_connection);
        if (!db.isValid())
            return fail(
                QStringLiteral("Qt's SQLite driver is missing (Debian: libqt6sql6-sqlite)"));
        // Takes effect only when set before open. Read-only access also keeps SQLite from creating
        // or changing the file.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.setDatabaseName(path);
        if (!db.open())
            return fail(QStringLiteral("not an MBTiles file: %1").arg(db.lastError().text()));

        // SQLite reads little of a file when opening it, so a file that is no database may fail
        // only at this first query.
        QSqlQuery metadata(db);
        if (!metadata.exec(QStringLiteral("SELECT name, value FROM metadata")))
            return fail(QStringLiteral("not an MBTiles file (no metadata table): %1")
                            .arg(metadata.lastError().databaseText()));
        QString format;
        std::optional<int> minZoom;
        std::optional<int> maxZoom;
        while (metadata.next()) {
            const QString name = metadata.value(0).toString().trimmed().toLower();
            const QString value = metadata.value(1).toString();
            if (name == QLatin1String("name"))
                file->m_name = value.trimmed();
            else if (name == QLatin1String("attribution"))
                file->m_attribution = plainText(value);
            else if (name == QLatin1String("format"))
                format = value.trimmed().toLower();
            else if (name == QLatin1String("minzoom"))
                minZoom = zoomOf(value);
            else if (name == QLatin1String("maxzoom"))
                maxZoom = zoomOf(value);
            else if (name == QLatin1String("bounds"))
                file->m_bounds = boundsOf(value).value_or(Bounds {});
        }
        // A file that names no format is let through; one naming, say, pbf is refused.
        if (!format.isEmpty() && format != QLatin1String("png") && format != QLatin1String("jpg")
            && format != QLatin1String("jpeg") && format != QLatin1String("webp"))
            return fail(QStringLiteral("its tiles are %1, not PNG or JPEG images (vector tiles "
                                       "cannot be drawn)")
                            .arg(format));
        if (format == QLatin1String("webp")
            && !QImageReader::supportedImageFormats().contains(QByteArrayLiteral("webp")))
            return fail(QStringLiteral("its tiles are WebP images, which need Qt's WebP plugin "
                                       "(Debian: qt6-image-formats-plugins)"));

        QSqlQuery range(db);
        // MIN and MAX give one row even for an empty table, with NULL in it, which the check for
        // null below catches.
        if (!range.exec(QStringLiteral("SELECT MIN(zoom_level), MAX(zoom_level) FROM tiles"))
            || !range.next())
            return fail(QStringLiteral("not an MBTiles file (no tiles table): %1")
                            .arg(range.lastError().databaseText()));
        if (range.value(0).isNull())
            return fail(QStringLiteral("the file holds no tiles"));
        const int lowest = std::clamp(range.value(0).toInt(), 0, kDeepestZoom);
        const int deepest = std::clamp(range.value(1).toInt(), 0, kDeepestZoom);
        // The metadata may narrow the range the tiles hold, never widen it.
        file->m_minZoom = std::max(lowest, minZoom.value_or(lowest));
        // With tiles at 0 to 14, metadata of 5 to 18 gives 5 to 14.
        file->m_maxZoom = std::min(deepest, maxZoom.value_or(deepest));
        // Metadata that misses the tiles altogether, such as 16 to 18 against tiles at 0 to 14,
        // would leave an empty range, so the tiles' own is used.
        if (file->m_minZoom > file->m_maxZoom) {
            file->m_minZoom = lowest;
            file->m_maxZoom = deepest;
        }
        // Tries the columns read depends on, so a table lacking one fails here rather than at
        // every tile.
        QSqlQuery columns(db);
        if (!columns.exec(
                QStringLiteral("SELECT tile_column, tile_row, tile_data FROM tiles LIMIT 1")))
            return fail(
                QStringLiteral("not an MBTiles file: %1").arg(columns.lastError().databaseText()));
    }
    if (file->m_name.isEmpty())
        file->m_name = info.fileName();
    return file;
}

MbTilesFile::~MbTilesFile()
{
    {
        // The false keeps Qt from opening the connection just to close it. The inner block ends
        // the handle's life before removeDatabase.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

// A tile that passes may still be absent from the file; read then returns an empty array.
bool MbTilesFile::covers(const TileKey& key) const
{
    if (key.z < m_minZoom || key.z > m_maxZoom)
        return false;
    const double tiles = std::exp2(key.z);
    // At zoom 2, column 1 runs from 1 / 4 * 360 - 180 = -90 to 0 degrees.
    const double west = key.x / tiles * 360 - 180;
    const double east = (key.x + 1) / tiles * 360 - 180;
    const double north = latitudeOfRow(key.y, key.z);
    const double south = latitudeOfRow(key.y + 1, key.z);
    // Tiles that merely touch the bounds do not count as covered.
    if (south >= m_bounds.north || north <= m_bounds.south)
        return false;
    // Bounds across the 180 degree meridian have their west edge east of their east edge.
    if (m_bounds.west <= m_bounds.east)
        return west < m_bounds.east && east > m_bounds.west;
    // With west 170 and east -170, a tile from 90 to 180 passes the first test and one from -180
    // to -90 the second, while 0 to 90 fails both.
    return east > m_bounds.west || west < m_bounds.east;
}

// Keeps failure and absence apart: nullopt, with error set if given, when the query fails, and an
// empty array when there is no such tile. key.z must lie within 0 to 30 for the row to be worked
// out.
std::optional<QByteArray> MbTilesFile::read(const TileKey& key, QString* error) const
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("SELECT tile_data FROM tiles WHERE zoom_level = ? AND "
                                 "tile_column = ? AND tile_row = ?"));
    query.addBindValue(key.z);
    query.addBindValue(key.x);
    // MBTiles counts rows from the south, the key from the north: at zoom 3, y = 2 is row 8 - 1 -
    // 2 = 5.
    query.addBindValue((1 << key.z) - 1 - key.y);
    if (!query.exec()) {
        if (error)
            *error = query.lastError().text();
        return std::nullopt;
    }
    if (!query.next())
        return QByteArray();
    return query.value(0).toByteArray();
}

} // namespace relaywatch
