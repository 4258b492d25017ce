/*
 * Holds the positions and styling of review marks as values that are checked when built and
 * convert to and from JSON. Each fromJson runs inside V::decode and ends in the public
 * constructor, so decoded data and values from code meet the same limits. Lines and comment
 * presentations are composed of points and leave the coordinate checks to them or repeat them.
 */
#include "review/review_geometry.h"

#include "review/review_validation.h"

#include <cmath>

namespace korvane {

namespace V = ReviewValidation;

namespace {
constexpr double kMinFontSize = 10;
constexpr double kMaxFontSize = 36;
// The largest value that fits the quint32 in which the colour is kept.
constexpr qint64 kMaxColor = 0xFFFFFFFFLL;
} // namespace

ReviewPoint::ReviewPoint(double x, double y)
    : m_x(V::coordinate(x))
    , m_y(V::coordinate(y))
{
}

ReviewPoint ReviewPoint::fromJson(const Json &value)
{
    return V::decode([&] {
        const Json object = V::object(value);
        return ReviewPoint(
            V::coordinate(V::field(object, "x")), V::coordinate(V::field(object, "y")));
    });
}

Json ReviewPoint::toJson() const
{
    Json json;
    json["x"] = m_x;
    json["y"] = m_y;
    return json;
}

ReviewLineGeometry::ReviewLineGeometry(const ReviewPoint &start, const ReviewPoint &end)
    : m_start(start)
    , m_end(end)
{
    // Points may come default-constructed from a caller; check them again.
    V::coordinate(start.x());
    V::coordinate(start.y());
    V::coordinate(end.x());
    V::coordinate(end.y());
    // A line needs two different points; one of zero length is refused.
    if (start == end) {
        V::invalid();
    }
}

ReviewLineGeometry ReviewLineGeometry::fromJson(const Json &value)
{
    return V::decode([&] {
        const Json object = V::object(value);
        const ReviewPoint start =
            V::decode([&] { return ReviewPoint::fromJson(V::field(object, "start")); });
        const ReviewPoint end =
            V::decode([&] { return ReviewPoint::fromJson(V::field(object, "end")); });
        return ReviewLineGeometry(start, end);
    });
}

Json ReviewLineGeometry::toJson() const
{
    Json json;
    json["start"] = m_start.toJson();
    json["end"] = m_end.toJson();
    return json;
}

ReviewCommentPresentation::ReviewCommentPresentation(
    const ReviewPoint &anchor, const ReviewPoint &label, double fontSize, qint64 color)
    : m_anchor(anchor)
    , m_label(label)
{
    // The finite test is needed because NaN compares false with both bounds and would pass them.
    // 10 and 36 themselves are allowed.
    if (!std::isfinite(fontSize) || fontSize < kMinFontSize || fontSize > kMaxFontSize) {
        V::invalid();
    }
    // Checked while still 64 bits wide: 0x100000000 would otherwise be cut to 0 by the cast below
    // and accepted.
    if (color < 0 || color > kMaxColor) {
        V::invalid();
    }
    m_fontSize = fontSize;
    m_color = static_cast<quint32>(color);
}

ReviewCommentPresentation ReviewCommentPresentation::fromJson(const Json &value)
{
    return V::decode([&] {
        const Json object = V::object(value);
        const Json &fontSize = V::field(object, "font_size");
        const Json &color = V::field(object, "color");
        // The font size may be any JSON number, but the colour must be an integer, so 255.0 is
        // refused.
        if (!fontSize.is_number() || !(color.is_number_integer() || color.is_number_unsigned())) {
            V::invalid();
        }
        // Compared unsigned before the conversion to qint64, which would turn 18446744073709551615
        // into -1. Negative numbers go on to the constructor, which refuses them.
        if (color.is_number_unsigned()
            && color.get<std::uint64_t>() > static_cast<std::uint64_t>(kMaxColor)) {
            V::invalid();
        }
        const Json &anchor = V::field(object, "anchor");
        const Json &label = V::field(object, "label");
        if (anchor.is_null() || label.is_null()) {
            V::invalid();
        }
        return ReviewCommentPresentation(ReviewPoint::fromJson(anchor),
            ReviewPoint::fromJson(label), fontSize.get<double>(), color.get<qint64>());
    });
}

Json ReviewCommentPresentation::toJson() const
{
    Json json;
    json["anchor"] = m_anchor.toJson();
    json["label"] = m_label.toJson();
    json["font_size"] = m_fontSize;
    // Written as a non-negative integer, so 0xFFFFFFFF is stored as 4294967295 and passes fromJson
    // again.
    json["color"] = static_cast<std::int64_t>(m_color);
    return json;
}

// Mixes the same six numbers that toJson writes. Equal values must hash equally, so nothing may be
// added here that equality ignores.
size_t qHash(const ReviewCommentPresentation &presentation, size_t seed)
{
    return qHashMulti(seed, presentation.anchor().x(), presentation.anchor().y(),
        presentation.label().x(), presentation.label().y(), presentation.fontSize(),
        presentation.color());
}

} // namespace korvane
