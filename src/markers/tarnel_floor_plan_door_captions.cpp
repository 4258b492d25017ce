#include "markers/tarnel_floor_plan_door_captions.h"

#include "base/service_failures.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace korvane {

namespace {

// Sizes of a marker drawn at scale 1, in the caller's units.
constexpr double kGlyphSide = 56;
constexpr double kBadgeWidth = 26;
constexpr double kBadgeHeight = 12;
constexpr double kBadgeGap = 4;
constexpr double kDefaultBadgeDrop = 38; // from the glyph's centre to the badge's centre
// Bounds on the search, so a crowded plan costs O(256 n^2) rectangle tests at worst.
constexpr int kMaxTriesPerMarker = 256;
constexpr int kRingCount = 20;
// Centres closer than this (squared) count as the same place.
constexpr double kSamePlaceSquared = 1e-4;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

double squaredLength(const QPointF &v)
{
    return v.x() * v.x() + v.y() * v.y();
}

double overlapArea(const QRectF &a, const QRectF &b)
{
    const double width = std::min(a.right(), b.right()) - std::max(a.left(), b.left());
    const double height = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
    return width > 0 && height > 0 ? width * height : 0;
}

void appendUnique(std::vector<QRectF> &rects, const QRectF &rect)
{
    if (std::find(rects.begin(), rects.end(), rect) == rects.end()) {
        rects.push_back(rect);
    }
}

bool isFinite(double value)
{
    return std::isfinite(value);
}

bool anchorIsValid(const TarnelFloorPlanDoorCaptionAnchor &anchor)
{
    if (!isFinite(anchor.center.x()) || !isFinite(anchor.center.y())) {
        return false;
    }
    // 88 spans the glyph and the farthest badge edge of the first ring.
    if (!isFinite(anchor.scale) || !(anchor.scale > 0) || !isFinite(anchor.scale * 88)) {
        return false;
    }
    const QRectF glyph = anchor.glyphRect();
    const QRectF caption = anchor.defaultCaptionRect();
    return isFinite(glyph.left()) && isFinite(glyph.right()) && isFinite(caption.top())
        && isFinite(caption.bottom());
}

bool boundsAreValid(const QRectF &bounds)
{
    return isFinite(bounds.left()) && isFinite(bounds.top()) && isFinite(bounds.right())
        && isFinite(bounds.bottom()) && bounds.width() > 0 && bounds.height() > 0;
}

// The search for one marker's badge: every candidate is scored against the glyphs and the
// badges already placed, and the best one wins.
class BadgeSearch
{
public:
    BadgeSearch(const TarnelFloorPlanDoorCaptionAnchor &anchor, const QRectF &bounds,
        const std::vector<QRectF> &glyphs, const std::vector<QRectF> &badges)
        : m_anchor(anchor)
        , m_bounds(bounds)
        , m_glyphs(glyphs)
        , m_badges(badges)
        , m_width(kBadgeWidth * anchor.scale)
        , m_height(kBadgeHeight * anchor.scale)
        , m_clearance(std::max(0.25, anchor.scale))
        , m_defaultCenter(anchor.defaultCaptionRect().center())
    {
    }

    QRectF run();

private:
    bool consider(const QPointF &point);
    bool tryRings();
    // Below, above, right of and left of an obstacle, lined up with `middle`.
    bool tryAround(const QRectF &obstacle, const QPointF &middle);
    double fit(double wanted, double size, double low, double high, double middle) const;
    double overlapWith(const std::vector<QRectF> &rects, const QRectF &candidate) const;

    const TarnelFloorPlanDoorCaptionAnchor &m_anchor;
    const QRectF &m_bounds;
    const std::vector<QRectF> &m_glyphs;
    const std::vector<QRectF> &m_badges;
    const double m_width;
    const double m_height;
    const double m_clearance;
    const QPointF m_defaultCenter;

    std::set<std::pair<double, double>> m_tried;
    int m_tries = 0;
    QRectF m_best;
    double m_bestGlyphOverlap = kInfinity;
    double m_bestBadgeOverlap = kInfinity;
    double m_bestDistance = kInfinity;
};

double BadgeSearch::fit(double wanted, double size, double low, double high, double middle) const
{
    if (size > high - low) {
        return middle - size / 2;
    }
    return std::clamp(wanted, low, high - size);
}

double BadgeSearch::overlapWith(const std::vector<QRectF> &rects, const QRectF &candidate) const
{
    const double p = m_clearance;
    double sum = 0;
    for (const QRectF &rect : rects) {
        sum += overlapArea(candidate, rect.adjusted(-p, -p, p, p));
    }
    return sum;
}

bool BadgeSearch::consider(const QPointF &point)
{
    if (m_tries >= kMaxTriesPerMarker) {
        return false;
    }
    const double left = fit(
        point.x() - m_width / 2, m_width, m_bounds.left(), m_bounds.right(), m_bounds.center().x());
    const double top = fit(point.y() - m_height / 2, m_height, m_bounds.top(), m_bounds.bottom(),
        m_bounds.center().y());
    if (!m_tried.insert({ left, top }).second) {
        return false;
    }
    ++m_tries;
    const QRectF candidate(left, top, m_width, m_height);
    const double glyphOverlap = overlapWith(m_glyphs, candidate);
    const double badgeOverlap = overlapWith(m_badges, candidate);
    const double distance = squaredLength(candidate.center() - m_defaultCenter);
    const bool better = glyphOverlap < m_bestGlyphOverlap
        || (glyphOverlap == m_bestGlyphOverlap
            && (badgeOverlap < m_bestBadgeOverlap
                || (badgeOverlap == m_bestBadgeOverlap && distance < m_bestDistance)));
    if (better) {
        m_best = candidate;
        m_bestGlyphOverlap = glyphOverlap;
        m_bestBadgeOverlap = badgeOverlap;
        m_bestDistance = distance;
    }
    return glyphOverlap == 0 && badgeOverlap == 0;
}

bool BadgeSearch::tryRings()
{
    const double s = m_anchor.scale;
    const QPointF center = m_anchor.center;
    for (int k = 0; k < kRingCount && m_tries < kMaxTriesPerMarker; ++k) {
        const double dy =
            kGlyphSide / 2 * s + kBadgeGap * s + m_height / 2 + k * (m_height + kBadgeGap * s);
        const double dx =
            kGlyphSide / 2 * s + kBadgeGap * s + m_width / 2 + k * (m_width + kBadgeGap * s);
        const QPointF offsets[] = { { 0, dy }, { dx, 0 }, { -dx, 0 }, { 0, -dy }, { dx, dy },
            { -dx, dy }, { dx, -dy }, { -dx, -dy } };
        for (const QPointF &offset : offsets) {
            if (consider(center + offset)) {
                return true;
            }
        }
    }
    return false;
}

bool BadgeSearch::tryAround(const QRectF &obstacle, const QPointF &middle)
{
    const double gap = kBadgeGap * m_anchor.scale;
    return consider({ middle.x(), obstacle.bottom() + gap + m_height / 2 })
        || consider({ middle.x(), obstacle.top() - gap - m_height / 2 })
        || consider({ obstacle.right() + gap + m_width / 2, middle.y() })
        || consider({ obstacle.left() - gap - m_width / 2, middle.y() });
}

QRectF BadgeSearch::run()
{
    if (consider(m_defaultCenter) || tryRings()) {
        return m_best;
    }
    std::vector<QRectF> obstacles = m_glyphs;
    for (const QRectF &badge : m_badges) {
        appendUnique(obstacles, badge);
    }
    if (obstacles.empty()) {
        return m_best;
    }
    QRectF united = obstacles.front();
    for (const QRectF &obstacle : obstacles) {
        united = united.united(obstacle);
    }
    if (tryAround(united, m_anchor.center)) {
        return m_best;
    }
    for (const QRectF &obstacle : obstacles) {
        if (m_tries >= kMaxTriesPerMarker || tryAround(obstacle, obstacle.center())) {
            break;
        }
    }
    return m_best;
}

[[noreturn]] void failAnchors()
{
    throw ArgumentFailure(ArgumentFailureKind::invalidValue,
        QStringLiteral("Oznake vrat za razporeditev niso veljavne."));
}

} // namespace

QRectF TarnelFloorPlanDoorCaptionAnchor::glyphRect() const
{
    const double side = kGlyphSide * scale;
    return { center.x() - side / 2, center.y() - side / 2, side, side };
}

QRectF TarnelFloorPlanDoorCaptionAnchor::defaultCaptionRect() const
{
    const double width = kBadgeWidth * scale;
    const double height = kBadgeHeight * scale;
    const QPointF middle = center + QPointF(0, kDefaultBadgeDrop * scale);
    return { middle.x() - width / 2, middle.y() - height / 2, width, height };
}

TarnelFloorPlanDoorCaptionPlacement TarnelFloorPlanDoorCaptionPlacement::forRect(
    const TarnelFloorPlanDoorCaptionAnchor &anchor, const QRectF &rect)
{
    TarnelFloorPlanDoorCaptionPlacement placement;
    placement.rect = rect;
    placement.moved =
        squaredLength(rect.center() - anchor.defaultCaptionRect().center()) > kSamePlaceSquared;
    const QPointF v = rect.center() - anchor.center;
    if (!placement.moved || squaredLength(v) <= kSamePlaceSquared) {
        return placement;
    }
    const double m = std::max(std::abs(v.x()), std::abs(v.y()));
    placement.leaderStart = anchor.center + v * (kGlyphSide / 2 * anchor.scale / m);
    const double tx = v.x() == 0 ? kInfinity : (rect.width() / 2) / std::abs(v.x());
    const double ty = v.y() == 0 ? kInfinity : (rect.height() / 2) / std::abs(v.y());
    placement.leaderEnd = rect.center() - v * std::min(tx, ty);
    return placement;
}

QMap<int, TarnelFloorPlanDoorCaptionPlacement> layoutTarnelFloorPlanDoorCaptions(
    std::span<const TarnelFloorPlanDoorCaptionAnchor> anchors, const QRectF &bounds)
{
    std::vector<TarnelFloorPlanDoorCaptionAnchor> sorted(anchors.begin(), anchors.end());
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const auto &a, const auto &b) { return a.index < b.index; });
    QSet<int> seen;
    for (const TarnelFloorPlanDoorCaptionAnchor &anchor : sorted) {
        if (seen.contains(anchor.index) || !anchorIsValid(anchor)) {
            failAnchors();
        }
        seen.insert(anchor.index);
    }
    if (!boundsAreValid(bounds)) {
        throw ArgumentFailure(
            ArgumentFailureKind::invalidValue, QStringLiteral("Meje prikaza vrat niso veljavne."));
    }

    std::vector<QRectF> glyphs;
    for (const TarnelFloorPlanDoorCaptionAnchor &anchor : sorted) {
        appendUnique(glyphs, anchor.glyphRect());
    }
    std::vector<QRectF> badges;
    QMap<int, TarnelFloorPlanDoorCaptionPlacement> placements;
    for (const TarnelFloorPlanDoorCaptionAnchor &anchor : sorted) {
        const QRectF badge = BadgeSearch(anchor, bounds, glyphs, badges).run();
        badges.push_back(badge);
        placements.insert(
            anchor.index, TarnelFloorPlanDoorCaptionPlacement::forRect(anchor, badge));
    }
    return placements;
}

} // namespace korvane
