/*
 * Reads DXF text into primitives and works out how they fit an image. Parsing pairs the lines into
 * groups; the entity reader follows the sections and gathers an entity's groups until the next
 * code 0 group, then hands it to the collector, which checks its values, breaks polylines into
 * segments and widens the drawing's bounds. The collector's finish must come last, as a polyline
 * may still be open. Layout, transform and arc sweep are separate calculations on the finished
 * bounds and arcs.
 */
#include "floorplans/import/dxf_drawing.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace korvane {

namespace {

// Group codes of the values read.
constexpr long long startCode = 0;
// Counts only in the group directly after a SECTION group.
constexpr long long nameCode = 2;
constexpr long long firstXCode = 10;
constexpr long long firstYCode = 20;
constexpr long long secondXCode = 11;
constexpr long long secondYCode = 21;
constexpr long long radiusCode = 40;
constexpr long long startAngleCode = 50;
constexpr long long endAngleCode = 51;
constexpr long long flagsCode = 70;

// Compares characters directly, so the result does not depend on the locale and negative char
// values are no problem.
bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The length of the white space (or byte-order mark) that starts `text`, 0 when none. Covers
// ASCII white space, the byte-order mark and the UTF-8 forms of the Unicode spaces.
size_t leadingSpaceLength(std::string_view text)
{
    if (text.empty()) {
        return 0;
    }
    if (isAsciiSpace(text[0])) {
        return 1;
    }
    static constexpr std::string_view wide[] = { "\xEF\xBB\xBF", "\xC2\xA0", "\xC2\x85",
        "\xE1\x9A\x80", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
        "\xE3\x80\x80" };
    for (std::string_view space : wide) {
        if (text.starts_with(space)) {
            return space.size();
        }
    }
    // U+2000 .. U+200A
    if (text.size() >= 3 && text[0] == '\xE2' && text[1] == '\x80'
        && static_cast<unsigned char>(text[2]) >= 0x80
        && static_cast<unsigned char>(text[2]) <= 0x8A) {
        return 3;
    }
    return 0;
}

// Tests the last two and then three bytes with leadingSpaceLength, which must cover the whole
// tail. Without that equality " 5" would lose its digit: its tail starts with a one-byte space but
// is two bytes long.
size_t trailingSpaceLength(std::string_view text)
{
    if (text.empty()) {
        return 0;
    }
    if (isAsciiSpace(text.back())) {
        return 1;
    }
    for (size_t length : { size_t(2), size_t(3) }) {
        if (text.size() >= length
            && leadingSpaceLength(text.substr(text.size() - length)) == length) {
            return length;
        }
    }
    return 0;
}

// Returns a view into the same bytes. Callers rely on it because from_chars skips no white space
// and section and entity names are compared exactly; it also frees the first group code from a
// byte-order mark.
std::string_view trimmed(std::string_view text)
{
    while (size_t length = leadingSpaceLength(text)) {
        text.remove_prefix(length);
    }
    while (size_t length = trailingSpaceLength(text)) {
        text.remove_suffix(length);
    }
    return text;
}

// The whole text must be one integer that fits: "10.0", an empty text and an overflowing value all
// give none.
std::optional<long long> parseWholeNumber(std::string_view text)
{
    // from_chars takes no plus sign, so it is removed here; "+-5" must then be refused, or it
    // would read as -5.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) {
            return std::nullopt;
        }
    }
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

bool isDecimalCharacter(char c)
{
    return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
}

// The text's lines: split at line feed, carriage return plus line feed, or carriage return.
class LineReader
{
public:
    explicit LineReader(std::string_view text)
        : m_rest(text)
    {
    }

    // Yields views into the text. Text that ends in a line break gives one more, empty line, and
    // empty text gives a single empty line before none.
    std::optional<std::string_view> next()
    {
        if (m_done) {
            return std::nullopt;
        }
        const size_t end = m_rest.find_first_of("\r\n");
        if (end == std::string_view::npos) {
            m_done = true;
            return m_rest;
        }
        const std::string_view line = m_rest.substr(0, end);
        // A carriage return with its line feed counts as one break; as two, it would add an empty
        // line and shift the pairing of codes and values.
        const size_t breakLength =
            m_rest[end] == '\r' && end + 1 < m_rest.size() && m_rest[end + 1] == '\n' ? 2 : 1;
        m_rest.remove_prefix(end + breakLength);
        return line;
    }

private:
    std::string_view m_rest;
    // Tells an empty last line, still to be returned, from the end of the text.
    bool m_done = false;
};

DxfBounds boundsOfPoints(const DxfPoint &a, const DxfPoint &b)
{
    return { std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y) };
}

DxfBounds boundsOfCircle(const DxfPoint &center, double radius)
{
    return { center.x - radius, center.y - radius, center.x + radius, center.y + radius };
}

// Both coordinates must be present and readable; a missing one is not taken as zero.
std::optional<DxfPoint> pointOf(const DxfEntity &entity, long long xCode, long long yCode)
{
    const std::optional<double> x = entity.firstDouble(xCode);
    const std::optional<double> y = entity.firstDouble(yCode);
    if (!x || !y) {
        return std::nullopt;
    }
    return DxfPoint{ *x, *y };
}

// A polyline is closed when its flags, rounded to a whole number, have bit 0 set.
bool isClosedPolyline(const DxfEntity &entity)
{
    const std::optional<double> flags = entity.firstDouble(flagsCode);
    // fmod keeps the sign, hence the fabs: -1 counts as odd. Flags of 129 give 1, closed; 128
    // gives 0, open; missing flags mean open.
    return flags && std::fabs(std::fmod(std::round(*flags), 2.0)) == 1.0;
}

} // namespace

DxfBounds DxfBounds::united(const DxfBounds &other) const
{
    return { std::min(minX, other.minX), std::min(minY, other.minY), std::max(maxX, other.maxX),
        std::max(maxY, other.maxY) };
}

// The first group with the code decides even when its value is unreadable: "abc" followed by "5"
// under the same code gives none.
std::optional<double> DxfEntity::firstDouble(long long code) const
{
    for (const DxfPair &pair : groups) {
        if (pair.code == code) {
            return parseDxfDecimal(pair.value);
        }
    }
    return std::nullopt;
}

DxfBounds DxfSegment::bounds() const
{
    return boundsOfPoints(start, end);
}

DxfBounds DxfCircle::bounds() const
{
    return boundsOfCircle(center, radius);
}

DxfBounds DxfArc::bounds() const
{
    return boundsOfCircle(center, radius);
}

DxfBounds dxfPrimitiveBounds(const DxfPrimitive &primitive)
{
    return std::visit([](const auto &shape) { return shape.bounds(); }, primitive);
}

std::optional<double> parseDxfDecimal(std::string_view text)
{
    text = trimmed(text);
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) {
            return std::nullopt;
        }
    }
    // from_chars also reads "inf", "nan" and hexadecimal digits after "0x"'s zero: only the
    // characters of a decimal literal may pass.
    if (text.empty() || !std::all_of(text.begin(), text.end(), isDecimalCharacter)) {
        return std::nullopt;
    }
    double value = 0;
    const char *const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // The character test lets through texts such as "1-2", where reading stops after the 1; such a
    // partial number is refused.
    if (stop != end) {
        return std::nullopt;
    }
    // from_chars reports too large and too small alike and leaves the value untouched, so the
    // exponent's sign tells them apart: "1e999" is none, "-1e-999" is -0.0.
    if (error == std::errc::result_out_of_range) {
        // Too large is no number; too small is zero with its sign.
        const size_t exponent = text.find_first_of("eE");
        if (exponent == std::string_view::npos || exponent + 1 >= text.size()
            || text[exponent + 1] != '-') {
            return std::nullopt;
        }
        return text.starts_with('-') ? -0.0 : 0.0;
    }
    if (error != std::errc() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Turns completed entities into primitives, in file order. A POLYLINE takes the points of the
// VERTEX entities that follow it directly, so its segments are made when the first entity of
// another type (or the end of the file) ends that run.
class DxfPrimitiveCollector
{
public:
    // VERTEX is dealt with first because it must not end the run it belongs to. One outside a run
    // is ignored, and one without a readable point is left out, so its neighbours are joined
    // directly.
    void add(const DxfEntity &entity)
    {
        if (entity.type == "VERTEX") {
            if (m_polyline) {
                if (const std::optional<DxfPoint> point = pointOf(entity, firstXCode, firstYCode)) {
                    m_vertices.push_back(*point);
                }
            }
            return;
        }
        // Any other type ends the run, even one that draws nothing. Doing this before the new
        // entity is added keeps the primitives in file order.
        finishPolyline();
        if (entity.type == "LINE") {
            addLine(entity);
        } else if (entity.type == "CIRCLE") {
            addCircle(entity);
        } else if (entity.type == "ARC") {
            addArc(entity);
        } else if (entity.type == "LWPOLYLINE") {
            addLightweightPolyline(entity);
        } else if (entity.type == "POLYLINE") {
            m_polyline = true;
            m_polylineClosed = isClosedPolyline(entity);
            m_vertices.clear();
        }
    }

    // To be called once, after the last entity: it closes a polyline still open at the end of the
    // text and moves the drawing out, leaving the collector spent.
    std::optional<DxfDrawing> finish()
    {
        finishPolyline();
        if (m_drawing.m_primitives.empty()) {
            return std::nullopt;
        }
        return std::move(m_drawing);
    }

private:
    void push(const DxfPrimitive &primitive)
    {
        const DxfBounds bounds = dxfPrimitiveBounds(primitive);
        // The first primitive's bounds are taken as they are, since uniting them with the default
        // zeros would draw in the origin: a circle of radius 5 at (100, 100) must give 95 to 105,
        // not 0 to 105. The test for empty therefore has to run before the push.
        m_drawing.m_bounds =
            m_drawing.m_primitives.empty() ? bounds : m_drawing.m_bounds.united(bounds);
        m_drawing.m_primitives.push_back(primitive);
    }

    void addLine(const DxfEntity &entity)
    {
        const std::optional<DxfPoint> start = pointOf(entity, firstXCode, firstYCode);
        const std::optional<DxfPoint> end = pointOf(entity, secondXCode, secondYCode);
        // A line of no length is dropped here, whereas polylines keep such segments.
        if (start && end && *start != *end) {
            push(DxfSegment{ *start, *end });
        }
    }

    void addCircle(const DxfEntity &entity)
    {
        const std::optional<DxfPoint> center = pointOf(entity, firstXCode, firstYCode);
        const std::optional<double> radius = entity.firstDouble(radiusCode);
        if (center && radius && *radius > 0) {
            push(DxfCircle{ *center, *radius });
        }
    }

    // All five values are required and none has a default. The angles are stored as read;
    // DxfArcSweep::of brings them into range later.
    void addArc(const DxfEntity &entity)
    {
        const std::optional<DxfPoint> center = pointOf(entity, firstXCode, firstYCode);
        const std::optional<double> radius = entity.firstDouble(radiusCode);
        const std::optional<double> start = entity.firstDouble(startAngleCode);
        const std::optional<double> end = entity.firstDouble(endAngleCode);
        if (center && radius && start && end && *radius > 0) {
            push(DxfArc{ *center, *radius, *start, *end });
        }
    }

    // Walks the groups in order, since codes 10 and 20 repeat for each vertex and firstDouble
    // would see only the first pair. An X waits for the next Y, and a newer X replaces it: X 0, Y
    // 0, X 5, X 7, Y 1 gives (0, 0) and (7, 1).
    void addLightweightPolyline(const DxfEntity &entity)
    {
        std::vector<DxfPoint> vertices;
        bool hasPendingX = false;
        double pendingX = 0;
        for (const DxfPair &pair : entity.groups) {
            if (pair.code == firstXCode) {
                const std::optional<double> x = parseDxfDecimal(pair.value);
                // An unreadable X also cancels a waiting one, so the Y after it makes no vertex.
                hasPendingX = x.has_value();
                pendingX = x.value_or(0);
            } else if (pair.code == firstYCode) {
                if (hasPendingX) {
                    if (const std::optional<double> y = parseDxfDecimal(pair.value)) {
                        vertices.push_back({ pendingX, *y });
                    }
                }
                // Each X serves one Y at most; a second Y without a new X is ignored.
                hasPendingX = false;
            }
        }
        addPolyline(vertices, isClosedPolyline(entity));
    }

    // Does nothing outside a run, so callers need not check. Resetting the flag keeps a run from
    // being added twice.
    void finishPolyline()
    {
        if (m_polyline) {
            addPolyline(m_vertices, m_polylineClosed);
            m_polyline = false;
            m_vertices.clear();
        }
    }

    // A segment between every two consecutive vertices, zero-length ones included, and the
    // closing one when closed with at least three vertices.
    void addPolyline(const std::vector<DxfPoint> &vertices, bool closed)
    {
        // Starting at 1 makes nothing of zero or one vertex. Four closed vertices give three
        // segments here and a fourth below.
        for (size_t i = 1; i < vertices.size(); ++i) {
            push(DxfSegment{ vertices[i - 1], vertices[i] });
        }
        // With two vertices the closing segment would only retrace the first.
        if (closed && vertices.size() >= 3) {
            push(DxfSegment{ vertices.back(), vertices.front() });
        }
    }

    DxfDrawing m_drawing;
    // True from a POLYLINE until the next entity that is not a VERTEX.
    bool m_polyline = false;
    // Kept from the POLYLINE entity, whose groups are no longer at hand when the run ends.
    bool m_polylineClosed = false;
    std::vector<DxfPoint> m_vertices;
};

namespace {

// Follows the sections and hands every completed entity of the entities section on.
class DxfEntityReader
{
public:
    explicit DxfEntityReader(DxfPrimitiveCollector &collector)
        : m_collector(collector)
    {
    }

    void add(const DxfPair &pair)
    {
        // Only one group gets the chance to name the section. If it does not say ENTITIES, it goes
        // on through the tests below, so a SECTION group in that place still opens a section.
        if (m_sectionNameNext) {
            m_sectionNameNext = false;
            if (pair.code == nameCode && pair.value == "ENTITIES") {
                m_inEntities = true;
                return;
            }
        }
        if (pair.code == startCode && pair.value == "SECTION") {
            m_sectionNameNext = true;
            m_inEntities = false;
            m_hasEntity = false;
            return;
        }
        if (pair.code == startCode && pair.value == "ENDSEC") {
            // The last entity has no following entity to complete it, so the section's end does.
            if (m_inEntities) {
                completeEntity();
            }
            m_inEntities = false;
            return;
        }
        if (!m_inEntities) {
            return;
        }
        if (pair.code == startCode) {
            // The previous entity must be handed on before its type and groups are overwritten.
            completeEntity();
            m_entity.type = pair.value;
            m_entity.groups.clear();
            m_hasEntity = true;
        } else if (m_hasEntity) {
            m_entity.groups.push_back(pair);
        }
    }

private:
    void completeEntity()
    {
        if (m_hasEntity) {
            m_collector.add(m_entity);
            m_hasEntity = false;
        }
    }

    // Held by reference, so the collector must outlive the reader; parse declares it first.
    DxfPrimitiveCollector &m_collector;
    bool m_sectionNameNext = false;
    bool m_inEntities = false;
    bool m_hasEntity = false;
    DxfEntity m_entity; // its group list is reused from entity to entity
};

} // namespace

std::optional<DxfDrawing> DxfDrawing::parse(std::string_view text)
{
    DxfPrimitiveCollector collector;
    DxfEntityReader entities(collector);
    LineReader lines(text);
    while (true) {
        const std::optional<std::string_view> codeLine = lines.next();
        // Both lines are taken before the code is checked, so a group with an unreadable code is
        // skipped whole and the next pair stays aligned. A code line without a value line ends the
        // reading.
        const std::optional<std::string_view> valueLine = codeLine ? lines.next() : std::nullopt;
        if (!valueLine) {
            break;
        }
        if (const std::optional<long long> code = parseWholeNumber(trimmed(*codeLine))) {
            entities.add(DxfPair{ *code, trimmed(*valueLine) });
        }
    }
    return collector.finish();
}

// With smallest X 10, largest Y 50 and scale 2, the corner (10, 50) lands on (72, 72) and (15, 40)
// on (82, 92).
DxfPoint DxfTransform::point(const DxfPoint &drawingPoint) const
{
    return { (drawingPoint.x - bounds.minX) * scale + margin,
        (bounds.maxY - drawingPoint.y) * scale + margin };
}

// Bounds of 40 by 10 have aspect 4: the width is 2400, and the height of 600 is raised to 900. The
// scale is the smaller of 2256 / 40 = 56.4 and 756 / 10 = 75.6, so 56.4. A drawing of one
// horizontal line has no height and gets no layout.
std::optional<DxfLayout> DxfLayout::forBounds(const DxfBounds &bounds)
{
    const double width = bounds.width();
    const double height = bounds.height();
    if (!std::isfinite(width) || !std::isfinite(height) || !(width > 0) || !(height > 0)) {
        return std::nullopt;
    }
    const double aspect = width / height;
    DxfLayout layout;
    if (aspect >= 1) {
        layout.width = longSide;
        // Clamped while still a double: the result lies between 900 and 2400 even for an extreme
        // aspect, so the conversion to int fits.
        layout.height = int(std::max<double>(leastShortSide, std::round(longSide / aspect)));
    } else {
        layout.width = int(std::max<double>(leastShortSide, std::round(longSide * aspect)));
        layout.height = longSide;
    }
    const double margins = 2 * DxfTransform::margin;
    const double scale =
        std::min((layout.width - margins) / width, (layout.height - margins) / height);
    // Extents close to zero can make the divisions overflow to infinity.
    if (!std::isfinite(scale) || !(scale > 0)) {
        return std::nullopt;
    }
    layout.transform = { bounds, scale };
    // Thin enough for detail, never a hairline and never a smear.
    layout.strokeWidth = std::clamp(0.012 * scale, 1.4, 4.0);
    return layout;
}

// An arc from 350 to 10 differs by -340, which becomes a sweep of 20 starting at 350. Equal angles
// give 0 and then 360, the whole circle. At most one turn is added, so a difference of -540 leaves
// a sweep of -180.
DxfArcSweep DxfArcSweep::of(const DxfArc &arc)
{
    double sweep = arc.endAngle - arc.startAngle;
    if (sweep <= 0) {
        sweep += 360;
    }
    if (!std::isfinite(sweep) || std::fabs(sweep) >= 360) {
        return { 0, 360, true };
    }
    // fmod keeps the sign of the angle, so -90 stays -90 and needs the added turn to become 270.
    double start = std::fmod(arc.startAngle, 360.0);
    if (start < 0) {
        start += 360;
    }
    if (start >= 360) { // a tiny negative remainder rounds up to 360
        start = 0;
    }
    return { start, sweep, false };
}

} // namespace korvane
