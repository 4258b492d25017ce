#pragma once

#include "model/measurement_enums.h"

#include <QString>

namespace korvane {

// The Slovenian label of a value of the measurement document's enumerations, as the
// inspector, the photo information and the layer editor show it.
QString viewerEnumLabel(MeasurementUnit value);
QString viewerEnumLabel(MeasurementAuditAction value);
QString viewerEnumLabel(SketchLinePattern value);
QString viewerEnumLabel(SketchMarkerKind value);
QString viewerEnumLabel(SketchMarkerSymbol value);
QString viewerEnumLabel(SketchLineColor value);

// Any other enumeration has no label of its own and shows its value's name.
template <typename Enum>
QString viewerEnumLabel(Enum value)
{
    const std::string_view name = enumName(value);
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

// The line colours and marker symbols in the order the pickers list them.
const QList<SketchLineColor> &viewerLineColorOrder();
const QList<SketchMarkerSymbol> &viewerMarkerSymbolOrder();

} // namespace korvane
