#include "markers/tarnel_floor_plan_door_captions.h"

#include "base/service_failures.h"
#include "markers/tarnel_floor_plan_door_captions_p.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <bit>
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
// Bounds on the search: at most this many places are scored for one marker.
constexpr int kMaxTriesPerMarker = 256;
constexpr int kRingCount = 20;
// Centres closer than this (squared) count as the same place.
constexpr double kSamePlaceSquared = 1e-4;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

double squaredLength(const QPointF &v)
{
    return v.x() * v.x() + v.y() * v.y();
}

// The rectangles a crowded search tries to place a badge around: the glyphs, then the badges
// placed so far, each place once, and the box around them all, kept up to date as badges come
// rather than gathered anew for every marker.
class CaptionObstacles
{
public:
    void add(const QRectF &rect)
    {
        if (!m_seen.insert({ rect.x(), rect.y(), rect.width(), rect.height() }).second) {
            return;
        }
        if (m_rects.empty()) {
            m_united = rect;
        }
        m_rects.push_back(rect);
        m_united = m_united.united(rect);
    }
    const std::vector<QRectF> &rects() const { return m_rects; }
    const QRectF &united() const { return m_united; }

private:
    std::vector<QRectF> m_rects;
    std::set<std::array<double, 4>> m_seen;
    QRectF m_united;
};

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

// The badge places one search has scored, each once: an open-addressed table with room for
// twice the most places a search may score.
class TriedPlaces
{
public:
    // False when the place was scored before.
    bool insert(double left, double top)
    {
        // + 0.0 makes -0.0 the same place as 0.0.
        const std::array<double, 2> place = { left + 0.0, top + 0.0 };
        const quint64 hash = std::bit_cast<quint64>(place[0]) * 0x9E3779B97F4A7C15ull
            ^ std::bit_cast<quint64>(place[1]) * 0xC2B2AE3D27D4EB4Full;
        for (std::size_t slot = (hash >> 32) % kSlots;; slot = (slot + 1) % kSlots) {
            if (!m_used[slot]) {
                m_used[slot] = true;
                m_places[slot] = place;
                return true;
            }
            if (m_places[slot] == place) {
                return false;
            }
        }
    }

private:
    static constexpr std::size_t kSlots = 2 * kMaxTriesPerMarker;
    std::array<std::array<double, 2>, kSlots> m_places;
    std::array<bool, kSlots> m_used{};
};

// The search for one marker's badge: every candidate is scored against the glyphs and the
// badges already placed, and the best one wins.
class BadgeSearch
{
public:
    BadgeSearch(const TarnelFloorPlanDoorCaptionAnchor &anchor, const QRectF &bounds,
        const CaptionRectIndex &glyphs, const CaptionRectIndex &badges,
        const CaptionObstacles &obstacles)
        : m_anchor(anchor)
        , m_bounds(bounds)
        , m_glyphs(glyphs)
        , m_badges(badges)
        , m_obstacles(obstacles)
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

    const TarnelFloorPlanDoorCaptionAnchor &m_anchor;
    const QRectF &m_bounds;
    const CaptionRectIndex &m_glyphs;
    const CaptionRectIndex &m_badges;
    const CaptionObstacles &m_obstacles;
    const double m_width;
    const double m_height;
    const double m_clearance;
    const QPointF m_defaultCenter;

    TriedPlaces m_tried;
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

bool BadgeSearch::consider(const QPointF &point)
{
    if (m_tries >= kMaxTriesPerMarker) {
        return false;
    }
    const double left = fit(
        point.x() - m_width / 2, m_width, m_bounds.left(), m_bounds.right(), m_bounds.center().x());
    const double top = fit(point.y() - m_height / 2, m_height, m_bounds.top(), m_bounds.bottom(),
        m_bounds.center().y());
    if (!m_tried.insert(left, top)) {
        return false;
    }
    ++m_tries;
    const QRectF candidate(left, top, m_width, m_height);
    // A place that overlaps the glyphs more than the best one is worse whatever the badges say,
    // and not free: its sums are not worked out to the end.
    const std::optional<double> glyphSum =
        m_glyphs.overlapSum(candidate, m_clearance, m_bestGlyphOverlap);
    if (!glyphSum || *glyphSum > m_bestGlyphOverlap) {
        return false;
    }
    const double glyphOverlap = *glyphSum;
    const double badgeLimit = glyphOverlap < m_bestGlyphOverlap
        ? std::numeric_limits<double>::infinity() // better already; the sum is kept
        : m_bestBadgeOverlap;
    const std::optional<double> badgeSum = m_badges.overlapSum(candidate, m_clearance, badgeLimit);
    if (!badgeSum) {
        return false; // as much on the glyphs, more on the badges; not free either
    }
    const double badgeOverlap = *badgeSum;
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
    if (m_obstacles.rects().empty()) {
        return m_best;
    }
    if (tryAround(m_obstacles.united(), m_anchor.center)) {
        return m_best;
    }
    for (const QRectF &obstacle : m_obstacles.rects()) {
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

// Cells half as wide as the median glyph: a candidate then meets few rectangles it misses.
double cellSideFor(const std::vector<TarnelFloorPlanDoorCaptionAnchor> &anchors)
{
    if (anchors.empty()) {
        return 1;
    }
    std::vector<double> scales;
    scales.reserve(anchors.size());
    for (const TarnelFloorPlanDoorCaptionAnchor &anchor : anchors) {
        scales.push_back(anchor.scale);
    }
    std::nth_element(scales.begin(), scales.begin() + scales.size() / 2, scales.end());
    return kGlyphSide * scales[scales.size() / 2] / 2;
}

} // namespace

CaptionRectIndex::CaptionRectIndex(const QRectF &area, double cellSide)
    : m_area(area)
{
    const auto count = [cellSide](double length) {
        const double cells = cellSide > 0 ? std::ceil(length / cellSide) : 1;
        return int(std::clamp(cells, 1.0, double(maxCellsPerSide)));
    };
    m_columns = count(area.width());
    m_rows = count(area.height());
    m_cellWidth = area.width() / m_columns;
    m_cellHeight = area.height() / m_rows;
    m_cells.resize(std::size_t(m_columns) * std::size_t(m_rows));
}

inline int CaptionRectIndex::columnOf(double x) const
{
    // Clamped in doubles before the cast: far-away places land in the border cells.
    return int(std::clamp(std::floor((x - m_area.left()) / m_cellWidth), 0.0, m_columns - 1.0));
}

inline int CaptionRectIndex::rowOf(double y) const
{
    return int(std::clamp(std::floor((y - m_area.top()) / m_cellHeight), 0.0, m_rows - 1.0));
}

void CaptionRectIndex::insert(const QRectF &rect)
{
    const int index = int(m_rects.size());
    m_rects.push_back(rect);
    if (m_paddedBy) {
        m_padded.push_back(padded(rect, *m_paddedBy));
    }
    if (rect.width() > maxCellsPerRect * m_cellWidth
        || rect.height() > maxCellsPerRect * m_cellHeight) {
        m_everywhere.push_back(index);
        return;
    }
    // Each rectangle in the one cell of its top left corner; a query looks back as far as the
    // widest and tallest rectangle reach.
    m_widest = std::max(m_widest, rect.width());
    m_tallest = std::max(m_tallest, rect.height());
    m_cells[std::size_t(rowOf(rect.top())) * m_columns + columnOf(rect.left())].push_back(index);
}

void CaptionRectIndex::padAll(double padding) const
{
    if (m_paddedBy == padding) {
        return;
    }
    m_padded.clear();
    for (const QRectF &rect : m_rects) {
        m_padded.push_back(padded(rect, padding));
    }
    m_paddedBy = padding;
}

// The edges of the rectangle grown by the padding, worked out as QRectF's adjusted(), right()
// and bottom() work them out.
CaptionRectIndex::Edges CaptionRectIndex::padded(const QRectF &rect, double padding)
{
    const QRectF grown = rect.adjusted(-padding, -padding, padding, padding);
    return { grown.left(), grown.top(), grown.right(), grown.bottom() };
}

std::optional<double> CaptionRectIndex::overlapSum(
    const QRectF &candidate, double padding, double giveUpAbove) const
{
    padAll(padding);
    const double candidateLeft = candidate.left();
    const double candidateTop = candidate.top();
    const double candidateRight = candidate.right();
    const double candidateBottom = candidate.bottom();
    m_hits.clear();
    // The areas added as they come differ from the ordered sum by far less than this part of it,
    // so a running sum above the limit by more than that shows the ordered one is above it too.
    constexpr double kSureBelow = 1 - 1e-9;
    constexpr std::size_t kFewHits = 16;
    double running = 0;
    // The overlap of the candidate and a grown rectangle (none when either side is not positive);
    // the innermost loop of the layout.
    const auto visit = [&](int index) {
        const Edges edges = m_padded[std::size_t(index)];
        const double right = edges.right < candidateRight ? edges.right : candidateRight;
        const double left = candidateLeft < edges.left ? edges.left : candidateLeft;
        const double width = right - left;
        if (!(width > 0)) {
            return;
        }
        const double bottom = edges.bottom < candidateBottom ? edges.bottom : candidateBottom;
        const double top = candidateTop < edges.top ? edges.top : candidateTop;
        const double height = bottom - top;
        if (height > 0) {
            m_hits.push_back({ index, width * height });
            running += width * height;
        }
    };
    // The margin also covers the rounding of a padded rectangle's edges.
    const double extent = std::max({ std::abs(candidateLeft), std::abs(candidateRight),
        std::abs(candidateTop), std::abs(candidateBottom), 1.0 });
    const double margin = padding + extent * 1e-9;
    const int left = columnOf(candidateLeft - margin - m_widest);
    const int right = columnOf(candidateRight + margin);
    const int top = rowOf(candidateTop - margin - m_tallest);
    const int bottom = rowOf(candidateBottom + margin);
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            for (const int index : m_cells[std::size_t(row) * m_columns + column]) {
                visit(index);
            }
        }
        if (running * kSureBelow > giveUpAbove) {
            return std::nullopt;
        }
    }
    for (const int index : m_everywhere) {
        visit(index);
    }
    if (running * kSureBelow > giveUpAbove) {
        return std::nullopt;
    }
    // Added in the order the rectangles came, as a scan of all of them adds them; a few hits
    // (the usual case) are put in that order by insertion.
    const auto byIndex = [](const Hit &a, const Hit &b) { return a.index < b.index; };
    if (m_hits.size() > kFewHits) {
        std::sort(m_hits.begin(), m_hits.end(), byIndex);
    }
    for (std::size_t i = 1; i < m_hits.size(); ++i) {
        for (std::size_t j = i; j > 0 && byIndex(m_hits[j], m_hits[j - 1]); --j) {
            std::swap(m_hits[j - 1], m_hits[j]);
        }
    }
    double sum = 0;
    for (const Hit &hit : m_hits) {
        sum += hit.area;
    }
    return sum;
}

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

    const double cellSide = cellSideFor(sorted);
    CaptionRectIndex glyphs(bounds, cellSide);
    CaptionObstacles obstacles;
    for (const TarnelFloorPlanDoorCaptionAnchor &anchor : sorted) {
        const QRectF glyph = anchor.glyphRect();
        const std::size_t known = obstacles.rects().size();
        obstacles.add(glyph);
        if (obstacles.rects().size() > known) {
            glyphs.insert(glyph); // each place once
        }
    }
    CaptionRectIndex badges(bounds, cellSide);
    QMap<int, TarnelFloorPlanDoorCaptionPlacement> placements;
    for (const TarnelFloorPlanDoorCaptionAnchor &anchor : sorted) {
        const QRectF badge = BadgeSearch(anchor, bounds, glyphs, badges, obstacles).run();
        badges.insert(badge);
        obstacles.add(badge);
        placements.insert(
            anchor.index, TarnelFloorPlanDoorCaptionPlacement::forRect(anchor, badge));
    }
    return placements;
}

} // namespace korvane
