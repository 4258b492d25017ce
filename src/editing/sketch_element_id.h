#pragma once

#include <QString>

namespace korvane {

// A new id for a sketch element or layer: the prefix ("line", "area", "marker", "text" or
// "layer"), "-", the microseconds since the epoch, "-", and a random integer from the
// system's secure source in 0 .. 2^31 - 2. The time keeps ids ordered and readable; the
// random part keeps two ids made in the same microsecond, or on two devices, apart.
QString newSketchElementId(const QString &prefix);

} // namespace korvane
