#include "seasonal/christmas_sky_painter.h"

#include "seasonal/christmas_sky_painter_p.h"
#include "seasonal/seasonal_discs.h"
#include "seasonal/seasonal_paint.h"
#include "seasonal/seasonal_sprites.h"
#include "seasonal/seasonal_time.h"
#include "seasonal/winter_palette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvane {

namespace {

constexpr double bandHeight = 168;
constexpr double wireSpan = 138;
constexpr double bulbSpacing = 34;
constexpr QRgb bulbColours[] = { 0xD99A42, 0x5D5FEF, 0x6F7A32, 0xB86D58 };

double fraction(double x)
{
    return x - std::floor(x);
}

// How far the sleigh has crossed at the cycle's second `t`: from 0 to 1 while it flies.
double flightProgress(double t, bool preview)
{
    return (t - (preview ? 1.2 : 18)) / 12;
}

double positiveModulo(double x, double m)
{
    const double r = std::fmod(x, m);
    return r < 0 ? r + m : r;
}

struct BulbCharacter
{
    double phase;
    double period;
    double dip;
    double base;
    double low;
};

BulbCharacter bulbCharacter(int i)
{
    const std::uint32_t z = seasonalHash32(std::uint32_t(i + 1));
    return { fraction(0.6180339887498949 * i + (z >> 16) / 65535.0 * 0.33),
        (z & 0xFFFF) / 65535.0 * 5 + 6.5, ((z >> 8) & 0xFF) / 255.0 * 0.65 + 1.05,
        (z >> 24) / 255.0 * 0.11 + 0.86, ((z >> 4) & 0xF) / 15.0 * 0.08 + 0.17 };
}

// A bulb's brightness in a frame, and whether it rests at its steady brightness: neither
// dipping nor the elf's while it is dark or lights up again. A resting bulb looks the same in
// every frame.
struct BulbLight
{
    double brightness;
    bool resting;
};

// The characters of the first bulbs, worked out once: a band's bulbs ask for them every tick.
const BulbCharacter &keptBulbCharacter(int i)
{
    static const std::vector<BulbCharacter> kept = [] {
        std::vector<BulbCharacter> all;
        for (int j = 0; j < 256; ++j) {
            all.push_back(bulbCharacter(j));
        }
        return all;
    }();
    return kept[size_t(i)];
}

BulbLight bulbLight(int i, double t, const ChristmasSkyFrame &frame, int elfBulb)
{
    const BulbCharacter c = i >= 0 && i < 256 ? keptBulbCharacter(i) : bulbCharacter(i);
    if (!frame.animated) {
        return { c.base, true };
    }
    const double q = positiveModulo(c.phase * c.period + t, c.period);
    double dip = 0;
    if (q < c.dip) {
        const double s = std::sin(std::numbers::pi * q / c.dip);
        dip = s * s;
    }
    double relight = 1;
    if (i == elfBulb) {
        const double e = t - christmasElfStoryStart(frame.preview);
        if (e >= 0 && e < 5.4) {
            return { 0.025, false };
        }
        if (e >= 5.4 && e < 6) {
            relight = seasonalEaseInOut((e - 5.4) / 0.6);
        }
    }
    return { (c.base - (c.base - c.low) * dip - 0.025) * relight + 0.025,
        dip == 0 && relight == 1 };
}

// The wire and the bulbs' sockets, the same in every frame.
void paintWire(QPainter &painter, double w, bool dark)
{
    const QColor wire = seasonalColor(winterWireGrey, dark ? 0.35 : 0.24);
    QPainterPath path(QPointF(0, 1));
    for (double x = 0; x < w; x += wireSpan) {
        path.quadTo(QPointF(x + wireSpan / 2, 17), QPointF(x + wireSpan, 1));
    }
    strokePath(painter, path, wire, 0.9);
    // No glow reaches a neighbour's socket, so the sockets can all go before the glows.
    const int n = christmasSkyBulbCount(w);
    for (int i = 0; i < n; ++i) {
        const double x = bulbSpacing * i + bulbSpacing / 2;
        const double wireY = christmasSkyWireY(x);
        strokeLine(painter, QPointF(x, wireY), QPointF(x, wireY + 3.5), wire, 0.9);
    }
}

void putWire(QPainter &painter, double w, bool dark)
{
    // The wire is long: stroked on every frame it costs more than all the bulbs.
    const QRectF wireBounds(-2, -2, w + 4, 20);
    // Its picture's name kept: the band's still bottom is painted again for each bulb that
    // comes to rest or leaves it.
    struct Look
    {
        double w = -1;
        bool dark = false;
        QString name;
    };
    thread_local Look look;
    if (look.w != w || look.dark != dark) {
        look = { w, dark, QStringLiteral("sky-wire|%1|%2").arg(w, 0, 'g', 17).arg(dark) };
    }
    if (!putSeasonalSprite(painter, QPointF(0, 0), wireBounds, 1, look.name,
            [&](QPainter &inner) { paintWire(inner, w, dark); })) {
        paintWire(painter, w, dark);
    }
}

} // namespace

ChristmasSkyCrystals::ChristmasSkyCrystals(double turn)
    : m_turn(turn)
{
}

void ChristmasSkyCrystals::turnTo(double turn)
{
    if (turn == m_turn) {
        return;
    }
    m_turn = turn;
    // Outlined again when next painted, into the memory of the last ones.
    for (Outline &outline : m_outlines) {
        outline.path = QPainterPath();
        outline.flattenedScale = 0;
    }
    for (Rims &rims : m_rims) {
        rims.current = false;
    }
}

QPainterPath ChristmasSkyCrystals::strokes(QPointF centre, double arm, double turn)
{
    QPainterPath crystal;
    for (int j = 0; j < 3; ++j) {
        const double angle = j * std::numbers::pi / 3 + turn;
        const QPointF reach(std::cos(angle) * arm, std::sin(angle) * arm);
        crystal.moveTo(centre - reach);
        crystal.lineTo(centre + reach);
    }
    return crystal;
}

ChristmasSkyCrystals::Outline &ChristmasSkyCrystals::outline(double arm, double width)
{
    auto kept = std::find_if(m_outlines.begin(), m_outlines.end(),
        [&](const Outline &outline) { return outline.arm == arm && outline.width == width; });
    if (kept == m_outlines.end()) {
        m_outlines.push_back({ arm, width, {}, 0, {}, {} });
        kept = m_outlines.end() - 1;
    }
    return *kept;
}

const std::vector<QPointF> &ChristmasSkyCrystals::rims(int pieces)
{
    auto kept = std::find_if(
        m_rims.begin(), m_rims.end(), [&](const Rims &rims) { return rims.pieces == pieces; });
    if (kept == m_rims.end()) {
        m_rims.push_back({ pieces, false, {} });
        kept = m_rims.end() - 1;
    }
    if (kept->current) {
        return kept->corners;
    }
    Rims &made = *kept;
    made.current = true;
    made.corners.clear();
    for (int j = 0; j < 3; ++j) {
        const double angle = j * std::numbers::pi / 3 + m_turn;
        for (const double end : { 1.0, -1.0 }) {
            for (int k = 0; k <= pieces; ++k) {
                const double a = angle - std::numbers::pi / 2 * end + std::numbers::pi * k / pieces;
                made.corners.emplace_back(std::cos(a), std::sin(a));
            }
        }
    }
    return made.corners;
}

void ChristmasSkyCrystals::flatten(
    std::vector<QPolygonF> &outline, double arm, double width, double scale)
{
    // Each half disc in pieces of at most 3/8 of a pixel along its rim, its corners on the
    // rim, as the raster engine flattens a stroke's round ends: within 1/38 of a pixel of it,
    // and each piece more costs the filler.
    const double half = width / 2 * scale;
    const int pieces = std::clamp(int(std::ceil(std::numbers::pi * half * 8 / 3)), 4, 12);
    // The corners' directions from the ends are those of every crystal of the frame whose
    // ends have as many pieces.
    const QPointF *rim = rims(pieces).data();
    outline.resize(3);
    for (int j = 0; j < 3; ++j) {
        const double angle = j * std::numbers::pi / 3 + m_turn;
        const QPointF along(std::cos(angle), std::sin(angle));
        const QPointF reach = along * (arm * scale);
        QPolygonF &polygon = outline[size_t(j)];
        polygon.clear();
        polygon.reserve(2 * (pieces + 1));
        // Around the far end from one side to the other, then around the near end: all three
        // wind the same way.
        for (const double end : { 1.0, -1.0 }) {
            for (int k = 0; k <= pieces; ++k) {
                polygon.append(reach * end + *rim++ * half);
            }
        }
    }
}

void ChristmasSkyCrystals::paint(
    QPainter &painter, QPointF centre, double arm, double width, const QColor &colour)
{
    Outline &kept = outline(arm, width);
    if (kept.path.isEmpty()) {
        QPainterPathStroker stroker(
            QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        kept.path = stroker.createStroke(strokes(QPointF(0, 0), arm, m_turn));
    }
    const QTransform placed = painter.transform();
    painter.translate(centre);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(kept.path);
    painter.setTransform(placed);
}

void ChristmasSkyCrystals::paint(QPainter &painter, SeasonalDiscs &discs, QPointF centre,
    double arm, double width, const QColor &colour)
{
    if (!discs.fillsOutlines()) {
        discs.release();
        paint(painter, centre, arm, width, colour);
        return;
    }
    Outline &kept = outline(arm, width);
    if (kept.flattenedScale != discs.deviceScale()) {
        flatten(kept.flattened, arm, width, discs.deviceScale());
        kept.flattenedScale = discs.deviceScale();
        kept.flattenedBounds = SeasonalDiscs::outlineBounds(kept.flattened);
    }
    discs.fillOutline(kept.flattened, kept.flattenedBounds, centre, colour);
}

namespace {

void paintAurora(QPainter &painter, double w, double tau, double nightAmount)
{
    for (int k = 0; k < 2; ++k) {
        auto edge = [&](double x) {
            return 33 + 23 * k
                + 14
                * std::sin(1.7 * std::numbers::pi * x / std::max(w, 1.0) + 0.025 * tau + 1.6 * k);
        };
        QPainterPath ribbon;
        QPolygonF upper;
        for (int j = 0; j <= 16; ++j) {
            const double x = (w + 40) * j / 16 - 20;
            upper << QPointF(x, edge(x));
        }
        ribbon.moveTo(upper.first());
        for (const QPointF &p : upper) {
            ribbon.lineTo(p);
        }
        for (auto p = upper.crbegin(); p != upper.crend(); ++p) {
            ribbon.lineTo(*p + QPointF(0, 35));
        }
        ribbon.closeSubpath();
        QLinearGradient gradient(QPointF(0, 15 + 23 * k), QPointF(0, 82 + 23 * k));
        gradient.setColorAt(0, seasonalColor(winterIndigo, 0));
        gradient.setColorAt(
            0.48, seasonalColor(winterIndigo, (k == 0 ? 0.075 : 0.038) * nightAmount));
        gradient.setColorAt(1, seasonalColor(winterIndigo, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawPath(ribbon);
    }
}

} // namespace

const SeasonalGlow &christmasSkyBulbGlow(int colourIndex, bool dark)
{
    static const std::vector<SeasonalGlow> glows = [] {
        std::vector<SeasonalGlow> all;
        for (bool darkTheme : { false, true }) {
            for (QRgb colour : bulbColours) {
                const double opacities[2][4] = { { 0.52, 0.25, 0.05, 0 }, { 0.7, 0.35, 0.08, 0 } };
                const double *o = opacities[darkTheme ? 1 : 0];
                all.emplace_back(colour, 15.5,
                    SeasonalGlow::Stops{
                        { 0, o[0] }, { 0.28, o[1] }, { 0.63, o[2] }, { 1, o[3] } });
            }
        }
        return all;
    }();
    return glows[size_t((dark ? 4 : 0) + colourIndex % 4)];
}

double christmasSkyWireY(double x)
{
    const double u = positiveModulo(x, wireSpan) / wireSpan;
    return 1 + 32 * u * (1 - u);
}

double christmasElfStoryStart(bool preview)
{
    return preview ? 5 : 45;
}

int christmasSkyBulbCount(double width)
{
    return width > 0 ? int(std::ceil(width / bulbSpacing)) : 0;
}

int christmasSkyElfBulb(double width)
{
    const int n = christmasSkyBulbCount(width);
    return std::clamp(int(std::floor(0.56 * n)), 0, std::max(0, n - 1));
}

int christmasSkyFlakeCount(double width)
{
    return std::clamp(int(std::round(width / 5.8)), 36, 300);
}

double christmasSkyFlightScale(double width)
{
    return std::clamp(width / 1150, 0.46, 0.8);
}

void paintChristmasSky(QPainter &painter, QSizeF size, const ChristmasSkyFrame &frame)
{
    paintChristmasSky(painter, size, frame, ChristmasSkyLayers::all);
}

void paintChristmasSky(
    QPainter &painter, QSizeF size, const ChristmasSkyFrame &frame, ChristmasSkyLayers layers)
{
    ChristmasSkyScene(size, frame).paint(painter, layers);
}

ChristmasSkyScene::ChristmasSkyScene(QSizeF size, const ChristmasSkyFrame &frame)
    : m_size(size)
    , m_frame(frame)
{
    const double w = size.width();
    const double h = size.height();
    if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) {
        m_size = QSizeF();
        return;
    }
    m_t = std::clamp(frame.clock, 0.0, 1.0) * 180;
    const int bulbs = christmasSkyBulbCount(w);
    const int elfBulb = christmasSkyElfBulb(w);
    m_brightness.reserve(size_t(bulbs));
    m_resting.reserve(size_t(bulbs));
    for (int i = 0; i < bulbs; ++i) {
        const BulbLight light = bulbLight(i, m_t, frame, elfBulb);
        m_brightness.push_back(light.brightness);
        m_resting.push_back(light.resting);
    }
    if (!frame.animated) {
        return;
    }
    const double band = std::min(h, bandHeight);
    const int n = christmasSkyFlakeCount(w);
    const double wind = tarnelChristmasWind(m_t);
    // Each flake sways by the sine of 1.7 i + 0.48 t: the sine and cosine of each flake's
    // 1.7 i are kept, and those of 0.48 t worked out once a frame.
    static const std::vector<std::pair<double, double>> swayPhases = [] {
        std::vector<std::pair<double, double>> all;
        for (int i = 0; i < 300; ++i) {
            all.emplace_back(std::sin(1.7 * i), std::cos(1.7 * i));
        }
        return all;
    }();
    const double swaySin = std::sin(0.48 * m_t);
    const double swayCos = std::cos(0.48 * m_t);
    // Within the band and its margins, x - m ⌊x / m⌋ is the positive remainder to a few
    // billionths of a pixel, without a division's exact remainder for each flake.
    const auto wrap = [](double x, double m) { return x - m * std::floor(x / m); };
    m_flakes.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const double d = ((73 * i + 19) % 997) / 997.0;
        const bool big = i % 9 < 2;
        const double v = big ? (i % 11) + 18 : (i % 8) + 9;
        const double y = wrap(d * (20 + band) + v * m_t, 20 + band) - 8;
        // The fade, (1 - y / band) to the power of 3/4, as two square roots.
        const double u = std::clamp(1 - y / band, 0.0, 1.0);
        if (!(u > 0)) {
            continue;
        }
        const auto &[phaseSin, phaseCos] = swayPhases[size_t(i)];
        const double sway = phaseSin * swayCos + phaseCos * swaySin;
        const double x = wrap((i + 0.5) / n * w + sway * ((i % 13) + 7) + (big ? 20 : 11) * wind
                + (i % 2 ? -0.7 : 1.2) * m_t,
            16 + w);
        const double root = std::sqrt(u);
        const double a = root * std::sqrt(root);
        const double r = big ? (i & 3) * 0.52 + 2.5 : (i % 5) * 0.3 + 1.2;
        m_flakes.push_back({ QPointF(x, y), r, a, big, i % 9 == 0 || i % 13 == 0 });
    }
}

QRectF ChristmasSkyScene::band() const
{
    return QRectF(0, 0, m_size.width(), std::min(m_size.height(), bandHeight));
}

bool ChristmasSkyScene::stillBottom() const
{
    // Under the bulbs, the aurora and the wire stand still unless the aurora drifts.
    return !(m_frame.dark && m_frame.nightAmount > 0 && m_frame.animated);
}

QRectF ChristmasSkyScene::bulbBounds(int index) const
{
    const double x = bulbSpacing * index + bulbSpacing / 2;
    const QPointF centre(x, christmasSkyWireY(x) + 5.5);
    // The glow's disc, with a unit more for its smoothed rim.
    const double reach = christmasSkyBulbGlow(0, m_frame.dark).radius() + 1;
    return QRectF(centre - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach));
}

QList<QRectF> ChristmasSkyScene::stillBottomChangesFrom(const ChristmasSkyScene &shown) const
{
    const ChristmasSkyFrame &was = shown.m_frame;
    if (m_size != shown.m_size || m_frame.dark != was.dark || m_frame.animated != was.animated
        || !(m_frame.nightAmount == was.nightAmount) || !stillBottom()) {
        QList<QRectF> whole;
        for (const ChristmasSkyScene *scene : { this, &shown }) {
            if (!scene->m_size.isEmpty()) {
                whole.append(scene->band());
            }
        }
        return whole;
    }
    QList<QRectF> changes;
    for (int i = 0; i < int(m_resting.size()); ++i) {
        if (m_resting[size_t(i)] != shown.m_resting[size_t(i)]) {
            changes.append(bulbBounds(i));
        }
    }
    return changes;
}

void ChristmasSkyScene::paintBulbs(QPainter &painter, Bulbs which, const QRectF &needed) const
{
    // The glows, the bulbs and their highlights are blended straight into the pixels from
    // their pictures kept for each place, where they can be: a bulb that changes its
    // brightness costs neither a shape's outline and rasterizer nor the painter's state.
    const SeasonalSpriteTarget target = SeasonalSpriteTarget::of(painter);
    const QRectF oval(-2.9, -3.7, 5.8, 7.4);
    const QRectF light(-1.1, -1.1, 2.2, 2.2);
    for (int i = 0; i < int(m_brightness.size()); ++i) {
        if ((which == Bulbs::resting && !m_resting[size_t(i)])
            || (which == Bulbs::changing && m_resting[size_t(i)])
            || (needed.isValid() && !needed.intersects(bulbBounds(i)))) {
            continue;
        }
        const double x = bulbSpacing * i + bulbSpacing / 2;
        const QPointF centre(x, christmasSkyWireY(x) + 5.5);
        const double beta = m_brightness[size_t(i)];
        const QRgb colour = bulbColours[i % 4];
        paintSeasonalGlow(painter, target, centre, christmasSkyBulbGlow(i % 4, m_frame.dark), beta);
        const QColor body = seasonalColor(colour, 0.96 * beta + 0.04);
        if (!target.fill(painter, centre, oval, body, QStringLiteral("sky-bulb"),
                [&oval](QPainter &inner) { fillOval(inner, oval, Qt::white); })) {
            fillOval(painter, oval.translated(centre), body);
        }
        const QPointF shine = centre + QPointF(-0.65, -1);
        const QColor white = seasonalColor(winterSnowWhite, 0.85 * beta + 0.1);
        if (!target.fill(painter, shine, light, white, QStringLiteral("sky-bulb-light"),
                [](QPainter &inner) { fillDisc(inner, QPointF(0, 0), 1.1, Qt::white); })) {
            fillDisc(painter, shine, 1.1, white);
        }
    }
}

void ChristmasSkyScene::paintSnow(QPainter &painter) const
{
    const bool dark = m_frame.dark;
    // All crystals of a frame turn by the same angle: each size's strokes are outlined once,
    // into the memory of the last frame's outlines.
    thread_local ChristmasSkyCrystals crystals(0);
    crystals.turnTo(0.12 * m_t);
    // Hundreds of small discs: put down from their kept coverage.
    SeasonalDiscs discs(painter);
    for (size_t i = 0; i < m_flakes.size(); ++i) {
        const Flake &flake = m_flakes[i];
        const double a = flake.fade;
        const double r = flake.radius;
        // The next flake's discs are fetched while this one is put down.
        if (i + 1 < m_flakes.size()) {
            const Flake &next = m_flakes[i + 1];
            if (!dark) {
                discs.prefetchDisc(next.centre + QPointF(0.2, 0.8), next.radius + 0.65);
            }
            if (!next.crystal) {
                discs.prefetchDisc(next.centre, next.radius);
            }
        }
        if (!dark) {
            discs.fill(
                flake.centre + QPointF(0.2, 0.8), r + 0.65, seasonalColor(winterSlate, 0.24 * a));
        }
        const QColor colour =
            seasonalColor(winterSnowWhite, (dark ? 0.84 : 0.96) * a * (flake.big ? 0.96 : 0.8));
        if (flake.crystal) {
            crystals.paint(painter, discs, flake.centre, r + 1.7, flake.big ? 1.3 : 1.05, colour);
        } else {
            discs.fill(flake.centre, r, colour);
        }
    }
}

void ChristmasSkyScene::paint(
    QPainter &painter, ChristmasSkyLayers layers, const QRectF &needed) const
{
    if (m_size.isEmpty()) {
        return;
    }
    const double w = m_size.width();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(band(), Qt::IntersectClip);
    const bool aurora = m_frame.dark && m_frame.nightAmount > 0;
    const bool bottomIsStill = stillBottom();
    if (layers == ChristmasSkyLayers::all
        || (layers == ChristmasSkyLayers::stillBottom) == bottomIsStill) {
        if (aurora) {
            paintAurora(painter, w, m_frame.animated ? m_t : 0, m_frame.nightAmount);
        }
        putWire(painter, w, m_frame.dark);
    }
    // No glow reaches another bulb: those resting at their steady brightness can lie in the
    // still bottom, below the snow as all of them do.
    if (layers == ChristmasSkyLayers::stillBottom) {
        if (bottomIsStill) {
            paintBulbs(painter, Bulbs::resting, needed);
        }
        painter.restore();
        return;
    }
    paintBulbs(painter,
        layers == ChristmasSkyLayers::all || !bottomIsStill ? Bulbs::all : Bulbs::changing, needed);
    if (m_frame.animated) {
        paintSnow(painter);
        paintChristmasElfStory(painter, w, m_t - christmasElfStoryStart(m_frame.preview));
        const double p = flightProgress(m_t, m_frame.preview);
        if (p >= 0 && p <= 1) {
            paintChristmasSkyFlight(painter, m_size, p, m_t);
        }
    }
    painter.restore();
}

} // namespace korvane
