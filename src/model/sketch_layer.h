#pragma once

#include "base/json.h"
#include "model/measurement_enums.h"

#include <QString>

#include <optional>

namespace korvane {

// Optional new values for SketchLayer::copyWith; `id` and `customColorHex` always stay.
struct SketchLayerChanges
{
    std::optional<QString> name{};
    std::optional<SketchLineColor> color{};
    std::optional<bool> isVisible{};
    std::optional<bool> isLocked{};
    std::optional<double> opacity{};
};

// A group of document elements drawn and locked together.
struct SketchLayer
{
    QString id;
    QString name;
    SketchLineColor color = SketchLineColor::blue;
    std::optional<QString> customColorHex; // "#RRGGBB"; wins over `color` when set
    bool isVisible = true;
    bool isLocked = false;
    double opacity = 1; // 0.15..1

    bool operator==(const SketchLayer &) const = default;

    void validate() const;
    SketchLayer copyWith(const SketchLayerChanges &changes) const;

    static SketchLayer fromJson(const Json &value);
    Json toJson() const;
};

inline QString defaultSketchLayerId()
{
    return QStringLiteral("layer-korvanes");
}

// "layer-korvanes" named "Dimenzije", blue, visible, unlocked, opaque: the one layer of a
// new document and of every document read from schemas 1 to 6.
SketchLayer defaultSketchLayer();

// Absent stays absent; otherwise the text trimmed and upper-cased, which must then read
// "#" and six hexadecimal digits, else FormatException "Sketch layer custom color is invalid.".
std::optional<QString> normalizeSketchColorHex(const std::optional<QString> &text);

} // namespace korvane
