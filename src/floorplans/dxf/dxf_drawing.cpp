#include "floorplans/dxf/dxf_drawing.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace korvane {

namespace {

// Group codes of the values read.
constexpr long long startCode = 0;
constexpr long long nameCode = 2;
constexpr long long firstXCode = 10;
constexpr long long firstYCode = 20;
constexpr long long secondXCode = 11;
constexpr long long secondYCode = 21;
constexpr long long radiusCode = 40;
constexpr long long startAngleCode = 50;
constexpr long long endAngleCode = 51;
constexpr long long flagsCode = 70;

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
    // A byte below 0x80 is a whole character; the wide spaces all begin with a higher one.
    if (static_cast<unsigned char>(text[0]) < 0x80) {
        return isAsciiSpace(text[0]) ? 1 : 0;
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

size_t trailingSpaceLength(std::string_view text)
{
    if (text.empty()) {
        return 0;
    }
    if (static_cast<unsigned char>(text.back()) < 0x80) {
        return isAsciiSpace(text.back()) ? 1 : 0;
    }
    for (size_t length : { size_t(2), size_t(3) }) {
        if (text.size() >= length
            && leadingSpaceLength(text.substr(text.size() - length)) == length) {
            return length;
        }
    }
    return 0;
}

// Whether `c` is a character of its own (ASCII) and not white space.
bool isPlainAscii(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte > ' ' && byte < 0x80;
}

std::string_view trimmedAtEdges(std::string_view text)
{
    while (size_t length = leadingSpaceLength(text)) {
        text.remove_prefix(length);
    }
    while (size_t length = trailingSpaceLength(text)) {
        text.remove_suffix(length);
    }
    return text;
}

inline std::string_view trimmed(std::string_view text)
{
    // Most lines of a drawing begin and end with plain characters.
    if (!text.empty() && isPlainAscii(text.front()) && isPlainAscii(text.back())) {
        return text;
    }
    return trimmedAtEdges(text);
}

std::optional<long long> parseWholeNumber(std::string_view text)
{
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

// The text's lines: split at line feed, carriage return plus line feed, or carriage return.
class LineReader
{
public:
    // Lines up to this long are looked through byte by byte.
    static constexpr size_t shortLine = 32;

    explicit LineReader(std::string_view text)
        : m_rest(text)
    {
    }

    std::optional<std::string_view> next()
    {
        if (m_done) {
            return std::nullopt;
        }
        const char *const begin = m_rest.data();
        const char *const end = begin + m_rest.size();
        // A drawing's lines are mostly a few bytes long: a look at each byte finds their end
        // sooner than two calls of the library's searches. A longer line goes to them: the
        // line feed first, then a carriage return before it.
        const char *const shortEnd = begin + std::min(m_rest.size(), shortLine);
        const char *lineEnd = begin;
        while (lineEnd < shortEnd && *lineEnd != '\n' && *lineEnd != '\r') {
            ++lineEnd;
        }
        if (lineEnd == shortEnd && lineEnd < end) {
            const auto *feed =
                static_cast<const char *>(std::memchr(lineEnd, '\n', size_t(end - lineEnd)));
            const char *const feedAt = feed ? feed : end;
            const auto *carriageReturn =
                static_cast<const char *>(std::memchr(lineEnd, '\r', size_t(feedAt - lineEnd)));
            lineEnd = carriageReturn ? carriageReturn : feedAt;
        }
        if (lineEnd == end) {
            m_done = true;
            return m_rest;
        }
        const std::string_view line(begin, size_t(lineEnd - begin));
        const size_t breakLength =
            *lineEnd == '\r' && lineEnd + 1 < end && lineEnd[1] == '\n' ? 2 : 1;
        m_rest.remove_prefix(line.size() + breakLength);
        return line;
    }

private:
    std::string_view m_rest;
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

// A polyline is closed when its flags, rounded to a whole number, have bit 0 set.
bool closesPolyline(std::optional<double> flags)
{
    return flags && std::fabs(std::fmod(std::round(*flags), 2.0)) == 1.0;
}

} // namespace

// What the collector keeps of the entity it reads. Named, unlike the helpers above, because the
// collector, a friend of the drawing, holds them.
namespace dxf_entities {

// The entity types drawn; all others are read past.
enum class DxfEntityType { other, line, circle, arc, lightweightPolyline, polyline, vertex };

DxfEntityType entityTypeOf(std::string_view name)
{
    static constexpr std::pair<std::string_view, DxfEntityType> types[] = {
        { "LINE", DxfEntityType::line }, { "CIRCLE", DxfEntityType::circle },
        { "ARC", DxfEntityType::arc }, { "LWPOLYLINE", DxfEntityType::lightweightPolyline },
        { "POLYLINE", DxfEntityType::polyline }, { "VERTEX", DxfEntityType::vertex }
    };
    for (const auto &[typeName, type] : types) {
        if (name == typeName) {
            return type;
        }
    }
    return DxfEntityType::other;
}

// The first group of each code an entity's drawing reads, as the text's own views; the
// others are not kept. A value is read as a number only when the entity is complete.
class DxfEntityValues
{
public:
    void clear() { m_seen = 0; }

    void take(long long code, std::string_view value)
    {
        const int slot = slotOf(code);
        if (slot >= 0 && (m_seen & (1u << slot)) == 0) {
            m_seen |= 1u << slot;
            m_values[slot] = value;
        }
    }

    // The first group with `code` read as a decimal number; none when there is no such group
    // or its value is not one.
    std::optional<double> number(long long code) const
    {
        const int slot = slotOf(code);
        if (slot < 0 || (m_seen & (1u << slot)) == 0) {
            return std::nullopt;
        }
        return parseDxfDecimal(m_values[slot]);
    }

    std::optional<DxfPoint> point(long long xCode, long long yCode) const
    {
        const std::optional<double> x = number(xCode);
        const std::optional<double> y = number(yCode);
        if (!x || !y) {
            return std::nullopt;
        }
        return DxfPoint{ *x, *y };
    }

private:
    static int slotOf(long long code)
    {
        switch (code) {
        case firstXCode:
            return 0;
        case firstYCode:
            return 1;
        case secondXCode:
            return 2;
        case secondYCode:
            return 3;
        case radiusCode:
            return 4;
        case startAngleCode:
            return 5;
        case endAngleCode:
            return 6;
        case flagsCode:
            return 7;
        default:
            return -1;
        }
    }

    std::string_view m_values[8];
    unsigned m_seen = 0;
};

// The running bounds of a polyline's vertices.
struct PointBounds
{
    DxfBounds bounds;
    bool empty = true;

    void add(const DxfPoint &point)
    {
        bounds = empty ? DxfBounds{ point.x, point.y, point.x, point.y }
                       : bounds.united({ point.x, point.y, point.x, point.y });
        empty = false;
    }
};

} // namespace dxf_entities

using dxf_entities::DxfEntityType;
using dxf_entities::DxfEntityValues;
using dxf_entities::entityTypeOf;
using dxf_entities::PointBounds;

DxfBounds DxfBounds::united(const DxfBounds &other) const
{
    return { std::min(minX, other.minX), std::min(minY, other.minY), std::max(maxX, other.maxX),
        std::max(maxY, other.maxY) };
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

std::optional<double> parseDxfDecimal(std::string_view text)
{
    text = trimmed(text);
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) {
            return std::nullopt;
        }
    }
    // from_chars reads no hexadecimal form here, and stops at the "x" of "0x10"; what it
    // reads of "inf" and "nan" is no finite number.
    if (text.empty()) {
        return std::nullopt;
    }
    double value = 0;
    const char *const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (stop != end) {
        return std::nullopt;
    }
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

// Follows the sections and the entities of the entities section group by group and turns
// each completed entity into its primitive, in file order. Of an entity it keeps only the
// values its drawing reads; a lightweight polyline's vertices go to the drawing's points as
// they are read. A POLYLINE takes the points of the VERTEX entities that follow it directly,
// so its primitive is made when an entity of another type starts, or its section (or the
// file) ends; the run's points are settled before the next entity adds any.
class DxfPrimitiveCollector
{
public:
    void add(long long code, std::string_view value)
    {
        if (m_sectionNameNext) {
            m_sectionNameNext = false;
            if (code == nameCode && value == "ENTITIES") {
                m_inEntities = true;
                return;
            }
        }
        if (code == startCode) {
            if (value == "SECTION") {
                m_sectionNameNext = true;
                m_inEntities = false;
                dropEntity();
                finishPolyline();
            } else if (value == "ENDSEC") {
                if (m_inEntities) {
                    completeEntity();
                    finishPolyline();
                }
                m_inEntities = false;
            } else if (m_inEntities) {
                completeEntity();
                startEntity(value);
            }
            return;
        }
        if (m_inEntities && m_hasEntity) {
            addValue(code, value);
        }
    }

    std::optional<DxfDrawing> finish()
    {
        dropEntity(); // an entities section left open loses its last entity
        finishPolyline();
        if (m_drawing.m_primitives.empty()) {
            return std::nullopt;
        }
        return std::move(m_drawing);
    }

private:
    void startEntity(std::string_view name)
    {
        m_hasEntity = true;
        m_type = entityTypeOf(name);
        m_values.clear();
        if (m_type != DxfEntityType::vertex) {
            // First, as it may give back the run's points the next polyline would count on.
            finishPolyline();
        }
        if (m_type == DxfEntityType::lightweightPolyline) {
            m_lightweightFirst = m_drawing.m_points.size();
            m_lightweightBounds = {};
            m_hasPendingX = false;
        }
    }

    void addValue(long long code, std::string_view value)
    {
        switch (m_type) {
        case DxfEntityType::other:
            return;
        case DxfEntityType::vertex:
            if (!m_polyline) {
                return; // a stray vertex draws nothing
            }
            break;
        case DxfEntityType::lightweightPolyline:
            addLightweightValue(code, value);
            break;
        default:
            break;
        }
        m_values.take(code, value);
    }

    // A code 10 value replaces the pending X (one that is no number leaves none pending); a
    // code 20 value with an X pending is the vertex's Y when it is a number; either way the
    // X is used up.
    void addLightweightValue(long long code, std::string_view value)
    {
        if (code == firstXCode) {
            const std::optional<double> x = parseDxfDecimal(value);
            m_hasPendingX = x.has_value();
            m_pendingX = x.value_or(0);
        } else if (code == firstYCode) {
            if (m_hasPendingX) {
                if (const std::optional<double> y = parseDxfDecimal(value)) {
                    addPoint(DxfPoint{ m_pendingX, *y }, m_lightweightBounds);
                }
            }
            m_hasPendingX = false;
        }
    }

    // Discards the entity being read, and the vertices it had given.
    void dropEntity()
    {
        if (m_hasEntity && m_type == DxfEntityType::lightweightPolyline) {
            m_drawing.m_points.resize(m_lightweightFirst);
        }
        m_hasEntity = false;
    }

    void completeEntity()
    {
        if (!m_hasEntity) {
            return;
        }
        m_hasEntity = false;
        if (m_type == DxfEntityType::vertex) {
            if (m_polyline) {
                if (const std::optional<DxfPoint> point = m_values.point(firstXCode, firstYCode)) {
                    addPoint(*point, m_polylineBounds);
                }
            }
            return;
        }
        switch (m_type) {
        case DxfEntityType::line:
            addLine();
            break;
        case DxfEntityType::circle:
            addCircle();
            break;
        case DxfEntityType::arc:
            addArc();
            break;
        case DxfEntityType::lightweightPolyline:
            addPolyline(m_lightweightFirst, closesPolyline(m_values.number(flagsCode)),
                m_lightweightBounds);
            break;
        case DxfEntityType::polyline:
            m_polyline = true;
            m_polylineClosed = closesPolyline(m_values.number(flagsCode));
            m_polylineFirst = m_drawing.m_points.size();
            m_polylineBounds = {};
            break;
        default:
            break;
        }
    }

    void addPoint(const DxfPoint &point, PointBounds &bounds)
    {
        m_drawing.m_points.push_back(point);
        bounds.add(point);
    }

    void push(const DxfPrimitive &primitive, const DxfBounds &bounds)
    {
        m_drawing.m_bounds =
            m_drawing.m_primitives.empty() ? bounds : m_drawing.m_bounds.united(bounds);
        m_drawing.m_primitives.push_back(primitive);
    }

    void addLine()
    {
        const std::optional<DxfPoint> start = m_values.point(firstXCode, firstYCode);
        const std::optional<DxfPoint> end = m_values.point(secondXCode, secondYCode);
        if (start && end && *start != *end) {
            const DxfSegment segment{ *start, *end };
            push(segment, segment.bounds());
        }
    }

    void addCircle()
    {
        const std::optional<DxfPoint> center = m_values.point(firstXCode, firstYCode);
        const std::optional<double> radius = m_values.number(radiusCode);
        if (center && radius && *radius > 0) {
            const DxfCircle circle{ *center, *radius };
            push(circle, circle.bounds());
        }
    }

    void addArc()
    {
        const std::optional<DxfPoint> center = m_values.point(firstXCode, firstYCode);
        const std::optional<double> radius = m_values.number(radiusCode);
        const std::optional<double> start = m_values.number(startAngleCode);
        const std::optional<double> end = m_values.number(endAngleCode);
        if (center && radius && start && end && *radius > 0) {
            const DxfArc arc{ *center, *radius, *start, *end };
            push(arc, arc.bounds());
        }
    }

    // Ends the run of a POLYLINE, whose vertices are the last of the drawing's points.
    void finishPolyline()
    {
        if (m_polyline) {
            m_polyline = false;
            addPolyline(m_polylineFirst, m_polylineClosed, m_polylineBounds);
        }
    }

    // The drawing's points from `first` on as a polyline; fewer than two draw nothing and are
    // given back.
    void addPolyline(size_t first, bool closed, const PointBounds &bounds)
    {
        const size_t count = m_drawing.m_points.size() - first;
        if (count >= 2) {
            push(DxfPolyline{ first, count, closed }, bounds.bounds);
        } else {
            m_drawing.m_points.resize(first);
        }
    }

    DxfDrawing m_drawing;
    bool m_sectionNameNext = false;
    bool m_inEntities = false;
    bool m_hasEntity = false;
    DxfEntityType m_type = DxfEntityType::other;
    DxfEntityValues m_values;
    // The lightweight polyline being read.
    size_t m_lightweightFirst = 0;
    PointBounds m_lightweightBounds;
    bool m_hasPendingX = false;
    double m_pendingX = 0;
    // The POLYLINE whose vertices are being read.
    bool m_polyline = false;
    bool m_polylineClosed = false;
    size_t m_polylineFirst = 0;
    PointBounds m_polylineBounds;
};

std::optional<DxfDrawing> DxfDrawing::parse(std::string_view text)
{
    DxfPrimitiveCollector collector;
    LineReader lines(text);
    while (true) {
        const std::optional<std::string_view> codeLine = lines.next();
        const std::optional<std::string_view> valueLine = codeLine ? lines.next() : std::nullopt;
        if (!valueLine) {
            break;
        }
        if (const std::optional<long long> code = parseWholeNumber(trimmed(*codeLine))) {
            collector.add(*code, trimmed(*valueLine));
        }
    }
    return collector.finish();
}

DxfPoint DxfTransform::point(const DxfPoint &drawingPoint) const
{
    return { (drawingPoint.x - bounds.minX) * scale + margin,
        (bounds.maxY - drawingPoint.y) * scale + margin };
}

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
        layout.height = int(std::max<double>(leastShortSide, std::round(longSide / aspect)));
    } else {
        layout.width = int(std::max<double>(leastShortSide, std::round(longSide * aspect)));
        layout.height = longSide;
    }
    const double margins = 2 * DxfTransform::margin;
    const double scale =
        std::min((layout.width - margins) / width, (layout.height - margins) / height);
    if (!std::isfinite(scale) || !(scale > 0)) {
        return std::nullopt;
    }
    layout.transform = { bounds, scale };
    // Thin enough for detail, never a hairline and never a smear.
    layout.strokeWidth = std::clamp(0.012 * scale, 1.4, 4.0);
    return layout;
}

DxfArcSweep DxfArcSweep::of(const DxfArc &arc)
{
    double sweep = arc.endAngle - arc.startAngle;
    if (sweep <= 0) {
        sweep += 360;
    }
    if (!std::isfinite(sweep) || std::fabs(sweep) >= 360) {
        return { 0, 360, true };
    }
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
