/*
 * Checks that a tile address template is filled in with a tile's zoom, column and row, and that
 * templates which cannot serve are turned down with a reason.
 */
#include "map/TileSource.h"

#include <gtest/gtest.h>

using namespace relaywatch;

namespace {

TEST(TileSourceTest, FillsTheTemplate)
{
    const auto osm = TileSource::fromTemplate(QString::fromLatin1(TileSource::kOpenStreetMap));
    ASSERT_TRUE(osm);
    EXPECT_EQ(osm->url({ 10, 511, 340 }).toString().toStdString(),
        "https://tile.openstreetmap.org/10/511/340.png");
    // Placeholders are replaced by name, wherever they stand: here in the query, with the zoom
    // last.
    const auto local
        = TileSource::fromTemplate(QStringLiteral("http://127.0.0.1:8080/t?x={x}&y={y}&zoom={z}"));
    ASSERT_TRUE(local);
    EXPECT_EQ(
        local->url({ 3, 7, 0 }).toString().toStdString(), "http://127.0.0.1:8080/t?x=7&y=0&zoom=3");
}

TEST(TileSourceTest, TakesOnlyHttpAndHttpsWithEveryPlaceholder)
{
    struct Case {
        const char* text;
        const char* reason; // part of the error; empty when the template is taken
    };
    // Each refused text has one main defect, so the reason shows which check caught it. The empty
    // text is reported for its missing {z}, not for its missing scheme, so that error takes
    // precedence. The scheme may be in upper case.
    const Case cases[] = {
        { "HTTPS://a.example/{z}/{x}/{y}.png", "" },
        { "http://[::1]:8000/{z}/{x}/{y}", "" },
        { "file:///home/me/tiles/{z}/{x}/{y}.png", "http:// or https://" },
        { "/home/me/tiles/{z}/{x}/{y}.png", "http:// or https://" },
        { "ftp://a.example/{z}/{x}/{y}.png", "http:// or https://" },
        { "data:image/png;base64,{z}{x}{y}", "http:// or https://" },
        { "qrc:/{z}/{x}/{y}.png", "http:// or https://" },
        { "https://a.example/{z}/{x}.png", "no {y}" },
        { "https://a.example/{x}/{y}.png", "no {z}" },
        { "https:///{z}/{x}/{y}.png", "no server" },
        { "https://a b/{z}/{x}/{y}.png", "not a valid URL" },
        { "", "no {z}" },
    };
    for (const Case& c : cases) {
        QString error;
        const auto source = TileSource::fromTemplate(QString::fromUtf8(c.text), &error);
        // Tests the first character: an empty reason marks a template that must be taken.
        if (*c.reason == 0) {
            EXPECT_TRUE(source) << c.text << ": " << error.toStdString();
        } else {
            EXPECT_FALSE(source) << c.text;
            // Only part of the message is compared, so its other words may change freely.
            EXPECT_NE(error.toStdString().find(c.reason), std::string::npos)
                << c.text << ": " << error.toStdString();
        }
    }
}

} // namespace
