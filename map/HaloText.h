#pragma once

#include <QCache>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QString>

#include <cstddef>
#include <vector>

class QPainter;

namespace relaywatch {

// Text with an outline round it, so it reads over any ground. Outlining glyph paths is slow
// and a busy plot repaints hundreds of labels on every move of the view, so each text is drawn
// once into an image and the image is kept, most recently used first, up to capacityBytes of
// images: a bound in bytes, because a program that runs for weeks sees ever new texts.
class HaloText {
public:
    // Longer texts are not outlined but shadowed, which costs far less.
    static constexpr int kLongestOutlined = 64;

    explicit HaloText(qsizetype capacityBytes = 2 * 1024 * 1024);

    // Draws text with its baseline starting at origin, in colour inside an outline of halo
    // that is width pixels wide.
    void draw(QPainter& painter, QPointF origin, const QFont& font, const QString& text,
        const QColor& colour, const QColor& halo, double width);
    // The text's advance in font, as QFontMetricsF says; kept, since measuring shapes the text
    // and a busy plot measures hundreds of labels on every repaint.
    double advance(const QFont& font, const QString& text);

private:
    // Fonts in use get small numbers: a font's key is a long text that takes longer to make
    // and to hash than drawing a kept image does.
    static constexpr std::size_t kMostFonts = 64;
    int fontNumber(const QFont& font);

    struct Sprite {
        QImage image;
        QPointF offset; // from the baseline's start to the image's top left
    };
    struct SpriteKey {
        int font = 0;
        QRgb colour = 0;
        QRgb halo = 0;
        double width = 0;
        double ratio = 1;
        QString text;

        bool operator==(const SpriteKey&) const = default;
        friend size_t qHash(const SpriteKey& key, size_t seed = 0) noexcept
        {
            return qHashMulti(seed, key.font, key.colour, key.halo, key.width, key.ratio, key.text);
        }
    };
    struct AdvanceKey {
        int font = 0;
        QString text;

        bool operator==(const AdvanceKey&) const = default;
        friend size_t qHash(const AdvanceKey& key, size_t seed = 0) noexcept
        {
            return qHashMulti(seed, key.font, key.text);
        }
    };
    std::vector<QFont> m_fonts; // numbered by their place
    QCache<SpriteKey, Sprite> m_sprites;
    QCache<AdvanceKey, double> m_advances;
};

} // namespace relaywatch
