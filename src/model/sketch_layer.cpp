/*
 * Supplies the default layer, copies layers with changed fields and checks a layer's texts,
 * opacity and custom colour. Copying checks nothing, so a bad name or opacity in a copy shows up
 * only when validate() runs.
 */
#include "model/sketch_layer.h"

#include "model/record_checks_p.h"

#include <QRegularExpression>

namespace korvane {

namespace {

const QString kInvalidColor = QStringLiteral("Sketch layer custom color is invalid.");

} // namespace

std::optional<QString> normalizeSketchColorHex(const std::optional<QString> &text)
{
    if (!text) {
        return std::nullopt;
    }
    const QString normalized = trimmedText(*text).toUpper();
    static const QRegularExpression pattern(QStringLiteral("^#[0-9A-F]{6}$"));
    // Trimming and upper-casing come first, so " #1a2b3c " passes and returns "#1A2B3C", while the
    // short form "#FFF" fails.
    if (!pattern.match(normalized).hasMatch()) {
        checks::fail(kInvalidColor);
    }
    return normalized;
}

SketchLayer defaultSketchLayer()
{
    SketchLayer layer;
    layer.id = defaultSketchLayerId();
    layer.name = QStringLiteral("Dimenzije");
    layer.color = SketchLineColor::blue;
    return layer;
}

SketchLayer SketchLayer::copyWith(const SketchLayerChanges &changes) const
{
    SketchLayer copy = *this;
    copy.name = changes.name.value_or(name);
    copy.color = changes.color.value_or(color);
    copy.isVisible = changes.isVisible.value_or(isVisible);
    copy.isLocked = changes.isLocked.value_or(isLocked);
    copy.opacity = changes.opacity.value_or(opacity);
    return copy;
}

void SketchLayer::validate() const
{
    if (!checks::trimmedLengthIn(id, 1, 80) || !checks::trimmedLengthIn(name, 1, 40)
        || !checks::inRange(opacity, 0.15, 1)) {
        checks::fail(QStringLiteral("A sketch layer is invalid."));
    }
    // Called only for its check: the normalized text is dropped, so a lower-case colour passes and
    // stays as it was.
    normalizeSketchColorHex(customColorHex);
}

} // namespace korvane
