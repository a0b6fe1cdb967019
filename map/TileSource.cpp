/*
 * Checks a tile URL template once, when the source is made, and later fills it in for each tile.
 * The private constructor leaves fromTemplate as the way to build a source from text, so url can
 * rely on the placeholders being there.
 */
#include "map/TileSource.h"

namespace relaywatch {

namespace {

QString filled(QString text, int z, int x, int y)
{
    // Numbers contain no braces, so a later replacement cannot touch an earlier one.
    return text.replace(QLatin1String("{z}"), QString::number(z))
        .replace(QLatin1String("{x}"), QString::number(x))
        .replace(QLatin1String("{y}"), QString::number(y));
}

} // namespace

std::optional<TileSource> TileSource::fromTemplate(const QString& text, QString* error)
{
    const auto fail = [error](const QString& why) -> std::optional<TileSource> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    for (const char* placeholder : { "{z}", "{x}", "{y}" }) {
        if (!text.contains(QLatin1String(placeholder)))
            return fail(QStringLiteral("the tile URL has no %1").arg(QLatin1String(placeholder)));
    }
    // Filled in with zeros first, so the check sees a URL like those requested later, without
    // braces.
    const QUrl url(filled(text, 0, 0, 0), QUrl::StrictMode);
    if (!url.isValid())
        return fail(QStringLiteral("the tile URL is not a valid URL: %1").arg(url.errorString()));
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return fail(QStringLiteral("the tile URL must start with http:// or https://"));
    if (url.host().isEmpty())
        return fail(QStringLiteral("the tile URL names no server"));
    return TileSource(text);
}

QUrl TileSource::url(const TileKey& key) const
{
    return QUrl(filled(m_template, key.z, key.x, key.y), QUrl::StrictMode);
}

bool TileSource::isOpenStreetMap() const
{
    const QString host = url({ 0, 0, 0 }).host().toLower();
    // The leading dot matters: tile.openstreetmap.org matches, notopenstreetmap.org does not.
    return host == QLatin1String("openstreetmap.org")
        || host.endsWith(QLatin1String(".openstreetmap.org"));
}

} // namespace relaywatch
