#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>

#include <vector>

class QPainter;

namespace korvane {

// One frame of the sky over the page: what the painter draws follows from these values alone.
struct ChristmasSkyFrame
{
    double clock = 0; // the sky clock, 0 to 1 over 180 s
    bool animated = false; // the clock runs: twinkle, snow, sleigh and elf
    bool preview = false; // the preview's cycle: the sleigh and the elf come within seconds
    bool dark = false;
    double nightAmount = 0; // 0 by day to 1 at night

    bool operator==(const ChristmasSkyFrame &) const = default;
};

// The sky band across the top of the page (at most 168 high): the light string, and while
// animated the snow, the elf who mends a bulb and the sleigh's flight; the aurora in the dark
// theme at night. Nothing for an empty or non-finite size.
void paintChristmasSky(QPainter &painter, QSizeF size, const ChristmasSkyFrame &frame);
// Which of the sky's layers to paint: its still bottom (the wire, and the aurora under it
// unless it drifts, with the bulbs that rest at their steady brightness over them), what lies
// over it, or both.
enum class ChristmasSkyLayers { all, stillBottom, aboveStillBottom };
void paintChristmasSky(
    QPainter &painter, QSizeF size, const ChristmasSkyFrame &frame, ChristmasSkyLayers layers);

// One frame of the sky over a band, laid out: where its bulbs and flakes lie and how each
// looks. It paints the frame in its layers, and tells where another frame's still bottom
// looks otherwise, so that a kept picture of that bottom need be painted again only there.
class ChristmasSkyScene
{
public:
    ChristmasSkyScene(QSizeF size, const ChristmasSkyFrame &frame);

    // Paints `layers` of the frame; the bulbs only where they reach into `needed` (in the
    // band's coordinates), everywhere when it is invalid, for a painter clipped to it.
    void paint(QPainter &painter, ChristmasSkyLayers layers, const QRectF &needed = {}) const;
    // Where the frame's still bottom may look otherwise than `shown`'s, in the band's
    // coordinates: around the bulbs that came to rest or left it, the whole band where more
    // differs.
    QList<QRectF> stillBottomChangesFrom(const ChristmasSkyScene &shown) const;

private:
    struct Flake
    {
        QPointF centre;
        double radius;
        double fade;
        bool big;
        bool crystal;
    };
    enum class Bulbs { all, resting, changing };

    QRectF band() const;
    bool stillBottom() const;
    QRectF bulbBounds(int index) const;
    void paintBulbs(QPainter &painter, Bulbs which, const QRectF &needed) const;
    void paintSnow(QPainter &painter) const;

    QSizeF m_size;
    ChristmasSkyFrame m_frame;
    double m_t = 0;
    std::vector<double> m_brightness; // of each bulb
    std::vector<bool> m_resting; // of each bulb: at its steady brightness
    std::vector<Flake> m_flakes; // those that show
};

// Where the band's light string hangs: the bulb count for a width, and the bulb the elf mends.
int christmasSkyBulbCount(double width);
int christmasSkyElfBulb(double width);
// The flakes falling through a band of `width`.
int christmasSkyFlakeCount(double width);
// The sleigh group's scale for a page `width`.
double christmasSkyFlightScale(double width);

} // namespace korvane
