/*
 * Edits, checks and measures the areas, markers and text notes of a sketch. Editing works on
 * copies: copyWith() takes over the changes that are present, keeps the rest, including the id,
 * and leaves the original untouched. It does not check the outcome, so validate() has to be called
 * on the copy to learn whether the changes fit together. Measurements are taken in normalized
 * coordinates first and turned into millimetres if the area carries a scale.
 */
#include "model/sketch_elements.h"

#include "model/record_checks_p.h"

#include <cmath>

namespace korvane {

namespace {

// Text limits count UTF-16 code units after white space at both ends is left out.
constexpr qsizetype kMaxAreaLabelLength = 80;
constexpr qsizetype kMinAreaPoints = 3;
constexpr qsizetype kMaxAreaPoints = 50;
constexpr qsizetype kMaxMarkerLabelLength = 50;
constexpr qsizetype kMaxMarkerNoteLength = 800;
constexpr qsizetype kMaxTargetCaptureIdLength = 120;
constexpr qsizetype kMaxTextNoteLength = 120;

} // namespace

SketchArea SketchArea::copyWith(const SketchAreaChanges &changes) const
{
    SketchArea copy = *this;
    copy.label = changes.label.value_or(label);
    copy.points = changes.points.value_or(points);
    copy.layerId = changes.layerId.value_or(layerId);
    // Scale and reference line go together, because validate() refuses one without the other. New
    // points alone leave the calibration in place.
    if (changes.clearCalibration) {
        copy.scaleMmPerNormalizedUnit.reset();
        copy.referenceLineId.reset();
    }
    return copy;
}

void SketchArea::validate() const
{
    using namespace checks;
    const QString message = QStringLiteral("A sketch area is invalid.");
    const auto pointCount = static_cast<qsizetype>(points.size());
    if (isBlankText(id) || !trimmedLengthIn(label, 1, kMaxAreaLabelLength)
        || pointCount < kMinAreaPoints || pointCount > kMaxAreaPoints) {
        fail(message);
    }
    // An absent scale is fine, but a present one must be finite and above zero, as it multiplies
    // lengths and areas.
    if (scaleMmPerNormalizedUnit && !isPositive(*scaleMmPerNormalizedUnit)) {
        fail(message);
    }
    if (scaleMmPerNormalizedUnit.has_value() != referenceLineId.has_value()
        || isBlankText(layerId)) {
        fail(message);
    }
    for (const NormalizedPoint &point : points) {
        point.validate();
    }
}

SketchMarker SketchMarker::copyWith(const SketchMarkerChanges &changes) const
{
    SketchMarker copy = *this;
    copy.position = changes.position.value_or(position);
    copy.label = changes.label.value_or(label);
    copy.note = changes.note.value_or(note);
    copy.kind = changes.kind.value_or(kind);
    copy.symbol = changes.symbol.value_or(symbol);
    // Clearing wins when a new target is given as well. A change of symbol away from photoLink
    // needs the clear flag in the same changes, or the copy fails validate().
    if (changes.clearTargetCaptureId) {
        copy.targetCaptureId.reset();
    } else if (changes.targetCaptureId) {
        copy.targetCaptureId = changes.targetCaptureId;
    }
    copy.layerId = changes.layerId.value_or(layerId);
    return copy;
}

void SketchMarker::validate() const
{
    using namespace checks;
    const QString message = QStringLiteral("A marker is invalid.");
    // Label and note may both be empty here; just their upper limits are checked.
    if (isBlankText(id) || !trimmedLengthIn(label, 0, kMaxMarkerLabelLength)
        || !trimmedLengthIn(note, 0, kMaxMarkerNoteLength)) {
        fail(message);
    }
    // The note symbol is the case where text is required, and white space alone does not count.
    if (symbol == SketchMarkerSymbol::note && isBlankText(note)) {
        fail(message);
    }
    if (targetCaptureId && !trimmedLengthIn(*targetCaptureId, 1, kMaxTargetCaptureIdLength)) {
        fail(message);
    }
    // Holds in both directions: a photo link needs a target capture, and a marker with any other
    // symbol must not carry one.
    if ((symbol == SketchMarkerSymbol::photoLink) != targetCaptureId.has_value()
        || isBlankText(layerId)) {
        fail(message);
    }
    position.validate();
}

SketchTextNote SketchTextNote::copyWith(const SketchTextNoteChanges &changes) const
{
    SketchTextNote copy = *this;
    copy.position = changes.position.value_or(position);
    copy.text = changes.text.value_or(text);
    copy.layerId = changes.layerId.value_or(layerId);
    return copy;
}

void SketchTextNote::validate() const
{
    using namespace checks;
    // Checks the text without trimming it, so 120 letters with blanks around them pass and keep
    // their blanks.
    if (isBlankText(id) || !trimmedLengthIn(text, 1, kMaxTextNoteLength) || isBlankText(layerId)) {
        fail(QStringLiteral("A text note is invalid."));
    }
    position.validate();
}

} // namespace korvane

namespace korvane {

namespace {

// Shoelace area of the closed polygon, as an absolute value.
double polygonArea(const std::vector<NormalizedPoint> &points)
{
    double sum = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const NormalizedPoint &a = points[i];
        // Wraps round to the first point for the closing edge. With no points the loop does not
        // run, so the modulo never divides by zero.
        const NormalizedPoint &b = points[(i + 1) % points.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum == 0 ? 0.0 : std::fabs(sum) / 2;
}

} // namespace

double SketchArea::normalizedPerimeter() const
{
    double perimeter = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const NormalizedPoint &a = points[i];
        const NormalizedPoint &b = points[(i + 1) % points.size()];
        // Includes the side from the last point back to the first: (0,0), (0.3,0), (0,0.4) gives
        // 0.3 + 0.5 + 0.4 = 1.2.
        perimeter += std::hypot(b.x - a.x, b.y - a.y);
    }
    return perimeter;
}

double SketchArea::normalizedArea() const
{
    return polygonArea(points);
}

std::optional<double> SketchArea::perimeterMm() const
{
    if (!scaleMmPerNormalizedUnit) {
        return std::nullopt;
    }
    return normalizedPerimeter() * *scaleMmPerNormalizedUnit;
}

std::optional<double> SketchArea::areaMm2() const
{
    if (!scaleMmPerNormalizedUnit) {
        return std::nullopt;
    }
    // Applied once per dimension. That triangle has area 0.06, so a scale of 5000 gives 0.06 *
    // 5000 * 5000 = 1500000 mm², against a perimeter of 1.2 * 5000 = 6000 mm.
    const double scale = *scaleMmPerNormalizedUnit;
    return normalizedArea() * scale * scale;
}

} // namespace korvane
