/*
 * Paints a winter scene of sky, snowy ground, firs, a house with a garland, a gift and chimney
 * smoke, scaled to fit any size. The paintWinterScene overloads end in the fullest one, which sets
 * up the painter and a ScenePainter and then calls its parts from back to front. Bulbs and plumes
 * change with the clock and are numbered as items in painting order; the still parts between two
 * items form a stretch, so a caller can paint one stretch, the still parts or the changing ones.
 * The running count in ScenePainter ties these together, so the order of the calls is part of the
 * contract. Bulb discs and glows go straight into the pixels where the device allows, and through
 * QPainter otherwise. The functions after it give the geometry and brightness the painting uses.
 */
#include "seasonal/winter_scene_painter.h"

#include "seasonal/seasonal_paint.h"
#include "seasonal/seasonal_time.h"
#include "seasonal/winter_palette.h"
#include "seasonal/winter_scene_painter_p.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace korvane {

namespace {

using std::numbers::pi;

// Blends each channel linearly and rounds to the nearest integer, so an amount of 0 or 1 gives
// exactly `from` or `to`. The alpha of both inputs is ignored; `opacity` alone sets it.
QColor mix(QRgb from, QRgb to, double amount, double opacity = 1)
{
    amount = std::clamp(amount, 0.0, 1.0);
    auto channel = [&](int a, int b) { return int(std::lround(a + (b - a) * amount)); };
    QColor colour(channel(qRed(from), qRed(to)), channel(qGreen(from), qGreen(to)),
        channel(qBlue(from), qBlue(to)));
    colour.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return colour;
}

// The part of `x` above its floor, in 0 to 1 and also for negative numbers: -0.25 gives 0.75,
// where a truncating remainder would give -0.25.
double fraction(double x)
{
    return x - std::floor(x);
}

// The key of a bulb's kept glow: made once for each colour, not for every bulb of a frame.
const QString &bulbGlowLook(QRgb colour)
{
    // One table for each thread, so no lock is needed. The reference given back points into the
    // table, and a later insertion may move its entries: use it before asking for another colour.
    thread_local QHash<QRgb, QString> looks;
    auto look = looks.find(colour);
    if (look == looks.end()) {
        look = looks.insert(
            colour, QStringLiteral("scene-bulb-glow|%1").arg(colour, 6, 16, QLatin1Char('0')));
    }
    return *look;
}

// The state of one painting of the scene. It is filled by position in paintWinterScene, so the
// order of the fields must match the initialiser there. Its methods draw in scene units, or in a
// fir's own units within tree().
struct ScenePainter
{
    QPainter &p;
    const WinterSceneFrame &frame;
    // The place in the animation's loop, clamped to 0 to 1 by the caller. It drives the twinkling
    // and the smoke.
    double t;
    double night;
    // Where the scene is painted, in the painter's coordinates as the scene began: a part
    // wholly elsewhere is left out. Invalid for everywhere.
    QRectF needed;
    // Which of its parts: the still ones of one stretch or of all, and the changing ones.
    const WinterSceneSelection &selection;
    // The painter's transform as the scene began, for what is told of each stretch.
    QTransform outer;
    // The changing items passed so far: the stretch the still parts painted now lie in.
    int passed = 0;
    // Where the bulbs' discs are blended straight into the pixels.
    WinterSceneDiscTarget discs;

    // The direct fill declines where it can't match the engine, such as under a rotation or for a
    // large disc, and has then drawn nothing; fillDisc takes over.
    void disc(QPointF centre, double radius, const QColor &colour)
    {
        if (!discs.fill(p, centre, radius, colour)) {
            fillDisc(p, centre, radius, colour);
        }
    }

    // A stretch of -1 stands for all still parts. Otherwise the answer changes as `passed` grows,
    // so it has to be asked again after each bulb and not kept across one.
    bool still() const { return selection.stretch == -1 || selection.stretch == passed; }
    bool needsStill(const QRectF &bounds) const { return still() && needs(bounds); }

    // Passes the changing items up to `item`, telling of each stretch that begins.
    void reach(int item)
    {
        // Counts one at a time, so no stretch is skipped: from 1, reach(3) tells of 2 and then 3.
        // It never counts back, so reaching an item already passed does nothing. Stretch 0 is not
        // told of, as the count starts there.
        while (passed < item) {
            ++passed;
            if (selection.stretchBegins) {
                selection.stretchBegins(p, outer, passed);
            }
        }
    }

    // Whether a part within `bounds` (in the painter's present units) touches what is needed;
    // a margin for smoothed edges.
    bool needs(const QRectF &bounds) const
    {
        // `needed` was mapped by the transform the scene began with, and `bounds` is mapped by the
        // present one, which includes it; so both are in the same coordinates whatever scaling
        // lies between.
        return !needed.isValid()
            || needed.intersects(p.worldTransform().mapRect(bounds).adjusted(-2, -2, 2, 2));
    }

    // Sun or moon is chosen at a night amount of 0.6, but stars start at 0.15 and brighten with
    // it. At 0.3 the sun therefore shares the sky with stars of opacity 0.24.
    void sky()
    {
        fillOval(p, QRectF(QPointF(9, 1), QPointF(311, 113)),
            mix(winterPaleSky, winterNightIndigo, night, 0.13 + 0.13 * night));
        if (night >= 0.6) {
            QPainterPath moon;
            moon.addEllipse(QPointF(79, 24), 8.5, 8.5);
            QPainterPath bite;
            bite.addEllipse(QPointF(83, 21), 7.5, 7.5);
            p.setPen(Qt::NoPen);
            // The crescent is one disc with a second, shifted up and to the right, cut out of it,
            // so the sky shows through the bite.
            p.setBrush(seasonalColor(winterSnowWhite));
            p.drawPath(moon.subtracted(bite));
        } else {
            const QColor sun = seasonalColor(winterGold, 0.6);
            fillDisc(p, QPointF(79, 24), 7, sun);
            for (int k = 0; k < 8; ++k) {
                const QPointF d(std::cos(k * pi / 4), std::sin(k * pi / 4));
                strokeLine(p, QPointF(79, 24) + 10 * d, QPointF(79, 24) + 12.5 * d, sun, 1.1);
            }
        }
        if (night > 0.15) {
            for (int k = 0; k < 7; ++k) {
                // The remainders scatter the stars the same way in every frame, without random
                // numbers: k = 1 lands at (65, 27), k = 6 at (280, 36).
                fillDisc(p, QPointF(22 + (43 * k) % 283, 10 + (17 * k) % 38), k % 2 ? 0.8 : 1.2,
                    seasonalColor(winterSnowWhite, 0.8 * night));
            }
        }
    }

    // Paints one changing item and moves the count past it.
    void bulb(const WinterSceneBulb &bulb, int item)
    {
        if (selection.changing && needs(winterSceneBulbBounds(bulb))) {
            paintBulb(bulb);
        }
        // Counted even when the bulb isn't painted; otherwise the numbers of the later stretches
        // would depend on what was needed or selected.
        reach(item + 1);
    }

    // Lays down the glow, then the bulb, then a small highlight up and to the left, each following
    // the bulb's brightness `d`.
    void paintBulb(const WinterSceneBulb &bulb)
    {
        const QPointF centre = bulb.centre;
        const QRgb colour = bulb.colour;
        const double r = bulb.radius;
        const double d = winterSceneBulbBrightness(bulb.number, t, frame.animated);
        const double glow = 2.6 * r;
        // The blurred glow at full brightness is kept and put down at the bulb's brightness:
        // a twinkling bulb's glow changes with every frame, and blurring it again each time
        // cost more than the rest of a tick of the scene. (Up to rounding, the blur of the
        // dimmed disc.)
        const QRectF glowBounds(centre.x() - glow, centre.y() - glow, 2 * glow, 2 * glow);
        // Drawn without `d`: the kept picture is found by colour and not by brightness, so dimming
        // it here would freeze one frame's brightness into later ones.
        const auto drawGlow = [&](QPainter &inner) {
            fillDisc(inner, centre, glow, seasonalColor(colour, 0.28));
        };
        // The direct blend takes the whole opacity as an argument, so the painter's own is
        // multiplied in here; the fallback sets the same product on the painter instead.
        if (!discs.blendBlurred(
                p, glowBounds, 1.8, p.opacity() * d, drawGlow, bulbGlowLook(colour))) {
            p.save();
            p.setOpacity(p.opacity() * d);
            paintBlurred(p, glowBounds, 1.8, drawGlow, bulbGlowLook(colour));
            p.restore();
        }
        // As `d` runs from 0.65 to 1, the bulb's opacity runs from 0.79 to 1: it dims less than
        // its glow and highlight, which follow `d` in full.
        disc(centre, r, seasonalColor(colour, 0.4 + 0.6 * d));
        disc(centre + QPointF(-0.22 * r, -0.22 * r), 0.32 * r, seasonalColor(winterSnowWhite, d));
    }

    // A faint halo under a five-pointed star, in the fir's units.
    void star()
    {
        fillDisc(p, QPointF(0, -93), 8.235, seasonalColor(winterGold, 0.14));
        QPolygonF shape;
        // Ten corners, 36 degrees apart from straight up, take the outer radius when k is even and
        // the inner when odd.
        for (int k = 0; k < 10; ++k) {
            const double radius = k % 2 ? 2.623 : 6.1;
            const double angle = -pi / 2 + k * pi / 5;
            shape << QPointF(radius * std::cos(angle), -93 + radius * std::sin(angle));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(seasonalColor(winterGold));
        p.drawPolygon(shape);
    }

    // Paints a fir in its own units, with the foot at the origin and y negative upwards. Its six
    // bulbs take the items from `firstItem` on.
    void tree(const WinterSceneFir &fir, int firstItem)
    {
        // Before any still part, so that the trunk and the first tier belong to the stretch in
        // which this fir begins.
        reach(firstItem);
        p.save();
        p.translate(fir.base);
        const double s = winterSceneFirScale(fir);
        p.scale(s, s);
        // Leaving early passes none of this fir's bulbs. The next reach() catches up and still
        // tells of each stretch. The restore must match the save above.
        if (!needs(winterSceneFirBounds)) {
            p.restore();
            return;
        }
        if (needsStill(QRectF(-3, -19, 6, 20))) {
            p.setPen(Qt::NoPen);
            p.setBrush(seasonalColor(winterBrick));
            p.drawRoundedRect(QRectF(-3, -19, 6, 20), 1, 1);
        }
        // From the top down: k = 0 spans -90 to -49 with a half width of 17, k = 2 spans -48 to -7
        // with 31. A tier goes over the foot of the one above and over part of its bulbs, so tiers
        // can't all be painted before the bulbs without changing what covers what.
        for (int k = 0; k < 3; ++k) {
            const double apex = -90 + 21 * k;
            const double h = 17 + 7 * k;
            const double bottom = -49 + 21 * k;
            // The tier's bowed bottom sags 6 below its corners.
            if (needsStill(QRectF(QPointF(-h - 1, apex - 2), QPointF(h + 1, bottom + 7)))) {
                tier(apex, h, bottom);
            }
            const auto bulbs = winterSceneTierBulbs(fir.number, k);
            for (int side = 0; side < 2; ++side) {
                // Two items to a tier: the last bulb, with k = 2 and side = 1, is `firstItem` + 5.
                bulb(bulbs[size_t(side)], firstItem + 2 * k + side);
            }
        }
        if (needsStill(QRectF(QPointF(-9, -102), QPointF(9, -84)))) {
            star();
        }
        p.restore();
    }

    // A fir's tier, green with its snow cap, in the fir's units.
    void tier(double apex, double h, double bottom)
    {
        QPainterPath green(QPointF(0, apex));
        green.lineTo(h, bottom);
        green.quadTo(QPointF(0, bottom + 12), QPointF(-h, bottom));
        green.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(seasonalColor(winterFirGreen));
        p.drawPath(green);
        // The snow cap: down the tier's sides to about 29 below the apex, scalloped below.
        const double depth = 29;
        // The half width gained for each unit down. For the top tier 17 / 41 is about 0.415, so
        // `right` is min(12.07, 12.02) = 12.02 and `left` is min(11.73, 12.02) = 11.73: a slightly
        // uneven cap.
        const double slope = h / (bottom - apex);
        const double right = std::min(0.71 * h, slope * depth);
        const double left = std::min(0.69 * h, slope * depth);
        QPainterPath cap(QPointF(0, apex - 1));
        cap.lineTo(right + 0.6, apex + right / slope);
        const int scallops = 4;
        const double from = right;
        const double to = -left;
        // Runs from right to left, back under the edge just drawn. The scallops meet on the lines
        // of the tier's sides and sag between them, as the control point lies 4 below the lower
        // end.
        for (int j = 0; j < scallops; ++j) {
            const double x0 = from + (to - from) * j / scallops;
            const double x1 = from + (to - from) * (j + 1) / scallops;
            const double y0 = apex + std::abs(x0) / slope;
            const double y1 = apex + std::abs(x1) / slope;
            cap.quadTo(QPointF((x0 + x1) / 2, std::max(y0, y1) + 4), QPointF(x1, y1));
        }
        cap.lineTo(-left - 0.6, apex + left / slope);
        cap.closeSubpath();
        p.setBrush(seasonalColor(winterSnowWhite));
        p.drawPath(cap);
    }

    // Paints the wire, then stalk and bulb in turn along both slopes.
    void roofGarland()
    {
        // The wire and the bulbs' stalks.
        const bool wire = needs(QRectF(QPointF(102, 36), QPointF(220, 80)));
        if (wire && still()) {
            QPainterPath path(QPointF(106, 75));
            path.lineTo(161, 40);
            path.lineTo(216, 75);
            strokePath(p, path, seasonalColor(winterFirGreen), 2.8);
        }
        for (int slope = 0; slope < 2; ++slope) {
            for (int j = 0; j < 6; ++j) {
                // still() is asked for each stalk because the bulb before it has moved the count:
                // each stalk lies in the stretch just before its own bulb.
                if (wire && still()) {
                    const QPointF at = winterSceneGarlandHook(slope, j);
                    strokeLine(p, at + QPointF(-2, -1), at + QPointF(1, 3),
                        seasonalColor(winterFirGreen), 2.8);
                }
                bulb(winterSceneGarlandBulb(slope, j), winterSceneGarlandItem + 6 * slope + j);
            }
        }
    }

    // The walls and roof come before the garland's twelve items, and the windows, door and steps
    // after them, so they fall into different stretches.
    void house()
    {
        reach(winterSceneGarlandItem);
        if (needsStill(QRectF(QPointF(97, 31), QPointF(226, 117)))) {
            houseBody();
        }
        roofGarland();
        for (double x0 : { 122.0, 182.0 }) {
            // The glow's half width of 13 and three of its sigmas of 5 make 28 around (x0 + 7,
            // 91), which gives exactly these bounds. Change them along with window().
            if (needsStill(QRectF(QPointF(x0 - 21, 63), QPointF(x0 + 35, 119)))) {
                window(x0);
            }
        }
        if (needsStill(QRectF(QPointF(150, 86), QPointF(172, 116)))) {
            door();
        }
        if (needsStill(QRectF(QPointF(145, 112), QPointF(178, 126)))) {
            fillOval(
                p, QRectF(QPointF(145, 112), QPointF(178, 120)), seasonalColor(winterStoneLight));
            fillOval(p, QRectF(QPointF(151, 122), QPointF(171, 126)), seasonalColor(winterBeige));
        }
    }

    // The walls, the chimney and the roof with its snow.
    void houseBody()
    {
        p.setPen(Qt::NoPen);
        p.setBrush(seasonalColor(winterRose));
        p.drawRoundedRect(QRectF(QPointF(111, 71), QPointF(211, 115)), 3, 3);
        // The chimney goes before the roof, which then covers its foot.
        p.fillRect(QRectF(QPointF(189, 43), QPointF(201, 68)), seasonalColor(winterBrick));
        QPolygonF roof({ QPointF(101, 74), QPointF(161, 35), QPointF(221, 74) });
        p.setBrush(seasonalColor(winterMauve));
        p.drawPolygon(roof);
        // The snow's outline climbs over the ridge along the outside and returns along a lower
        // line, leaving a band with the mauve roof showing beneath.
        QPainterPath blanket(QPointF(100, 74.5));
        blanket.quadTo(QPointF(98, 70), QPointF(103, 68));
        blanket.lineTo(QPointF(161, 33));
        blanket.lineTo(QPointF(219, 68));
        blanket.quadTo(QPointF(224, 70), QPointF(222, 74.5));
        blanket.quadTo(QPointF(214, 72), QPointF(205, 67));
        blanket.lineTo(QPointF(161, 41));
        blanket.lineTo(QPointF(117, 67));
        blanket.quadTo(QPointF(108, 72), QPointF(100, 74.5));
        blanket.closeSubpath();
        p.setBrush(seasonalColor(winterSnowWhite));
        p.drawPath(blanket);
        p.drawRoundedRect(QRectF(QPointF(187, 40), QPointF(203, 46)), 3, 3);
    }

    // A lit window with its glow, its left edge at `x0`.
    void window(double x0)
    {
        const QPointF glowCentre(x0 + 7, 91);
        // The glow's strength depends on `night`, so the key has to hold it. 17 significant digits
        // tell any two doubles apart, so a kept glow isn't reused for another strength.
        paintBlurred(
            p, QRectF(glowCentre - QPointF(13, 13), QSizeF(26, 26)), 5,
            [&](QPainter &inner) {
                fillDisc(inner, glowCentre, 13, seasonalColor(winterGold, 0.16 + 0.23 * night));
            },
            QStringLiteral("scene-window-glow|%1").arg(night, 0, 'g', 17));
        p.setPen(Qt::NoPen);
        p.setBrush(mix(winterCream, winterGold, 0.6 + 0.4 * night));
        p.drawRoundedRect(QRectF(QPointF(x0, 81), QPointF(x0 + 14, 99)), 2, 2);
        p.setPen(QPen(seasonalColor(winterAmber), 1.5));
        p.drawLine(QPointF(x0 + 7, 81), QPointF(x0 + 7, 99));
        p.drawLine(QPointF(x0, 90), QPointF(x0 + 14, 90));
    }

    // The door with its knob and wreath.
    void door()
    {
        p.setPen(Qt::NoPen);
        p.setBrush(seasonalColor(winterFirGreen));
        p.drawRoundedRect(QRectF(QPointF(152, 88), QPointF(170, 115)), 4, 4);
        fillDisc(p, QPointF(165, 102), 1.2, seasonalColor(winterGold));
        p.setPen(QPen(seasonalColor(winterOlive), 2.5));
        // Without a brush the wreath is a ring, and the door shows through its middle.
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(161, 96), 4.3, 4.3);
        fillDisc(p, QPointF(158, 94), 0.9, seasonalColor(winterCream));
        fillDisc(p, QPointF(164, 95), 0.9, seasonalColor(winterCream));
        paintWinterSceneBow(p, QPointF(161, 100), winterBrick);
    }

    void gift()
    {
        p.setPen(Qt::NoPen);
        p.setBrush(seasonalColor(winterIndigo));
        p.drawRoundedRect(QRectF(QPointF(63, 118), QPointF(77, 131)), 1.5, 1.5);
        p.fillRect(QRectF(QPointF(68.8, 118), QPointF(71.2, 131)), seasonalColor(winterCream));
        p.fillRect(QRectF(QPointF(63, 121), QPointF(77, 123)), seasonalColor(winterCream));
        // Centred where the upright ribbon meets the top edge, and painted last so that it covers
        // the ribbon's end.
        paintWinterSceneBow(p, QPointF(70, 118), winterCream);
    }

    void specks()
    {
        const QColor colour =
            frame.dark ? seasonalColor(winterSnowWhite, 0.55) : seasonalColor(winterSlate, 0.32);
        // The remainders keep the specks within x 15 to 302 and y 13 to 82, so with a radius of up
        // to 1.2 they stay inside the bounds the caller tests.
        for (int k = 0; k < 12; ++k) {
            fillDisc(
                p, QPointF(15 + (47 * k) % 288, 13 + (31 * k) % 70), k % 2 ? 0.8 : 1.2, colour);
        }
    }

    // Paints the two plumes, the last changing items painted. A scene that isn't animated takes
    // the wind at second 0, so it doesn't depend on `windSeconds`.
    void smoke()
    {
        const double wind = tarnelChristmasWind(frame.animated ? frame.windSeconds : 0);
        for (int i = 0; i < 2; ++i) {
            // Comes before the tests that may skip the plume, so the stretches are counted alike
            // for any selection.
            reach(winterScenePlumeItem + i);
            if (!selection.changing) {
                continue;
            }
            const QPainterPath plume = winterScenePlume(i, t, wind);
            if (!needs(winterScenePlumeBounds(plume))) {
                continue;
            }
            // The first way of painting reports whether it did the work; the plain one is used
            // when it did not.
            if (!paintWinterScenePlume(p, plume, frame.dark)) {
                paintWinterScenePlumePlainly(p, plume, frame.dark);
            }
        }
    }
};

} // namespace

// Builds both loops as one path, mirrored by the sign of `side`, each starting and ending at
// `centre`. The painter's pen and brush are left changed.
void paintWinterSceneBow(QPainter &painter, QPointF centre, QRgb colour)
{
    QPainterPath loops;
    for (int side : { -1, 1 }) {
        loops.moveTo(centre);
        loops.cubicTo(centre + QPointF(side * 2, -3), centre + QPointF(side * 5, -3),
            centre + QPointF(side * 5, -0.5));
        loops.quadTo(centre + QPointF(side * 3, 1.5), centre);
        loops.closeSubpath();
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(seasonalColor(colour));
    painter.drawPath(loops);
}

void paintWinterScene(QPainter &painter, QSizeF size, const WinterSceneFrame &frame)
{
    // An invalid rectangle leaves nothing out.
    paintWinterScene(painter, size, frame, QRectF());
}

void paintWinterScene(QPainter &painter, QSizeF size, const WinterSceneFrame &frame,
    const QRectF &needed, WinterSceneLayers layers)
{
    paintWinterScene(painter, size, frame, needed, layers, WinterSceneSelection());
}

// `needed` is in the painter's coordinates at the call, not in scene units. The painter's state is
// saved and restored around the work, but what lies beyond `size` is clipped away.
void paintWinterScene(QPainter &painter, QSizeF size, const WinterSceneFrame &frame,
    const QRectF &needed, WinterSceneLayers layers, const WinterSceneSelection &selection)
{
    const double W = size.width();
    const double H = size.height();
    // Written as !(W > 0) so that NaN is turned away too, which W <= 0 would let through.
    if (!(W > 0) || !(H > 0) || !std::isfinite(W) || !std::isfinite(H)) {
        return;
    }
    // The smaller ratio keeps the whole scene visible in its proportions; the translation below
    // splits the spare room evenly.
    const double s = std::min(W / winterSceneWidth, H / winterSceneHeight);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(QRectF(0, 0, W, H), Qt::IntersectClip);
    // Must come before the translation and scaling: `needed` and `outer` both take the transform
    // as the caller left it.
    ScenePainter scene{ painter, frame, std::clamp(frame.clock, 0.0, 1.0),
        tarnelChristmasNightAmount(frame.moment),
        needed.isValid() ? painter.worldTransform().mapRect(needed) : QRectF(), selection,
        painter.worldTransform(), 0, {} };
    // Taken after the render hint and the clip are set, since the target is refused without
    // antialiasing and remembers the clip for all later discs. Without bulbs to paint it stays
    // empty.
    if (selection.changing && layers != WinterSceneLayers::skyAndGround) {
        scene.discs = WinterSceneDiscTarget::of(painter);
    }
    painter.translate((W - winterSceneWidth * s) / 2, (H - winterSceneHeight * s) / 2);
    painter.scale(s, s);
    if (layers != WinterSceneLayers::aboveGround) {
        if (scene.needsStill(QRectF(QPointF(8, 0), QPointF(312, 114)))) {
            scene.sky();
        }
        if (scene.needsStill(QRectF(QPointF(7, 99), QPointF(313, 133)))) {
            fillOval(painter, QRectF(QPointF(8, 103), QPointF(312, 133)),
                seasonalColor(winterSlate, 0.13));
            fillOval(painter, QRectF(QPointF(7, 99), QPointF(313, 127)),
                seasonalColor(winterSnowWhite, frame.dark ? 0.83 : 1));
        }
    }
    // Returns before any item is passed, so no stretch is told of for this layer.
    if (layers == WinterSceneLayers::skyAndGround) {
        painter.restore();
        return;
    }
    for (int fir = 0; fir < 4; ++fir) {
        // The house goes in before the last fir, which therefore stands in front of it.
        if (fir == 3) {
            scene.house();
        }
        scene.tree(winterSceneFirs[size_t(fir)], winterSceneFirItem(fir));
    }
    // Passes any bulbs left over from a fir that was skipped, so that the gift, the surprise and
    // the specks lie in the stretch just before the smoke.
    scene.reach(winterScenePlumeItem);
    if (scene.needsStill(QRectF(QPointF(61, 111), QPointF(79, 132)))) {
        scene.gift();
    }
    if (scene.needsStill(QRectF(QPointF(80, 81), QPointF(136, 127)))) {
        paintTarnelChristmasDailySurprise(painter, tarnelChristmasSurpriseIndex(frame.moment));
    }
    if (scene.needsStill(QRectF(QPointF(13, 11), QPointF(305, 84)))) {
        scene.specks();
    }
    scene.smoke();
    // Passes what remains, so the stretches are told of up to winterSceneItemCount however little
    // was painted.
    scene.reach(winterSceneItemCount);
    painter.restore();
}

// The bulbs' places are in the fir's units, a little above the corners of the tier. Their numbers
// set the twinkling and aren't the painting items: fir number 2, tier 1 gives 18 and 19.
std::array<WinterSceneBulb, 2> winterSceneTierBulbs(int firNumber, int tier)
{
    const double h = 17 + 7 * tier;
    const double bottom = -49 + 21 * tier;
    return { {
        { QPointF(0.4 * h, bottom - 5), 2.6, winterGold, 8 * firNumber + 2 * tier },
        { QPointF(-0.4 * h, bottom - 3), 2.5, tier == 1 ? winterBrick : winterIndigo,
            8 * firNumber + 2 * tier + 1 },
    } };
}

// Six even steps along a slope, shifted by 0.3 of a step from its start: index 0 on the left slope
// has a = 0.05 and hangs at (108.75, 73.25). The end points are those of the wire in
// roofGarland(), so the two must change together.
QPointF winterSceneGarlandHook(int slope, int index)
{
    const double a = (index + 0.3) / 6;
    return slope == 0 ? QPointF(106 + 55 * a, 75 - 35 * a) : QPointF(161 + 55 * a, 40 + 35 * a);
}

WinterSceneBulb winterSceneGarlandBulb(int slope, int index)
{
    const QRgb cycle[] = { winterGold, winterIndigo, winterBrick, winterCream };
    // Adding the slope shifts the colours by one, so the left side starts with gold and the right
    // with indigo. The numbers run from 100 to 111.
    return { winterSceneGarlandHook(slope, index) + QPointF(0, 3), 2.15, cycle[(slope + index) % 4],
        100 + 6 * slope + index };
}

// Each bulb dips smoothly once in a loop of the clock, for 22% of it, down to 0.65, and is at 1
// otherwise. Its number shifts the time of the dip: number 3 at t = 0 has q of about 0.146 and w
// of about 0.87, so a brightness of about 0.73. Since whole steps of `t` drop out, t = 0 and t = 1
// look the same.
double winterSceneBulbBrightness(int number, double t, bool animated)
{
    const double q = fraction(t + fraction(number * 0.3819660112501051));
    const double w = q < 0.22 ? std::sin(pi * q / 0.22) : 0;
    return animated ? 1 - 0.35 * w * w : 1;
}

QRectF winterSceneBulbBounds(const WinterSceneBulb &bulb)
{
    // The glow's disc, blurred three of its sigmas (1.8) wider.
    const double reach = 2.6 * bulb.radius + 3 * 1.8 + 1;
    // A bulb of radius 2.6 reaches 6.76 + 5.4 + 1 = 13.16 each way. Too small a reach would cut
    // off glows at the edge of a repainted part.
    return QRectF(bulb.centre - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach));
}

namespace {

// The foot stays at x = 195 while wind and sway grow with the height `l`, and the plume widens
// from 1.2 to 6.4 on each side of its middle. `t` enters as 4 pi t, two full sways in a loop, so
// the smoke joins up where the clock starts again.
QPainterPath plumeOutline(int index, double t, double wind)
{
    // Up its left side and down its right side, made in one polygon: a tick makes two plumes.
    constexpr int steps = 24;
    QPolygonF corners(2 * (steps + 1));
    for (int j = 0; j <= steps; ++j) {
        const double l = j / double(steps);
        const double x =
            195 + l * (7 + 24 * wind) + 7 * l * std::sin(2.4 * pi * l - 4 * pi * t + 1.8 * index);
        const double y = 40 - 37 * l;
        const double half = (1.2 + 5.2 * l) * (index == 1 ? 0.62 : 1);
        corners[j] = QPointF(x - half, y);
        // Fills from the far end so that the outline runs on round the top: j = 0 sets corners 0
        // and 49, j = 24 sets 24 and 25.
        corners[2 * steps + 1 - j] = QPointF(x + half, y);
    }
    QPainterPath plume;
    plume.addPolygon(corners);
    plume.closeSubpath();
    return plume;
}

} // namespace

QPainterPath winterScenePlume(int index, double t, double wind)
{
    // A tick asks for the same plumes again and again, for its changes and for each part
    // it paints: the last ones are kept.
    struct Kept
    {
        int index;
        double t;
        double wind;
        QPainterPath plume;
    };
    thread_local std::array<Kept, 4> kept{};
    thread_local size_t next = 0;
    for (const Kept &k : kept) {
        // Entries start zeroed, which would match plume 0 at t = 0 without wind; the test for an
        // empty path keeps such an unused entry from being given back.
        if (k.index == index && k.t == t && k.wind == wind && !k.plume.isEmpty()) {
            return k.plume;
        }
    }
    // Replaces the entries in turn. Four hold both plumes at two moments, such as a tick and the
    // one before.
    Kept &made = kept[next];
    next = (next + 1) % kept.size();
    made = { index, t, wind, plumeOutline(index, t, wind) };
    return made.plume;
}

// Widens the outline's box by 0.55 + 2.1 + 1 = 3.65 on each side. The stroke and blur it allows
// for have to match how the plume is painted.
QRectF winterScenePlumeBounds(const QPainterPath &plume)
{
    // Its outline's stroke (1.1 wide) and the blur of three sigmas (0.7) beyond it.
    const double reach = 0.55 + 3 * 0.7 + 1;
    return plume.boundingRect().adjusted(-reach, -reach, reach, reach);
}

} // namespace korvane
