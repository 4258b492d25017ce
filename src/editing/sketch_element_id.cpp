#include "editing/sketch_element_id.h"

#include "base/instant.h"

#include <QRandomGenerator>

namespace korvane {

namespace {

// The random part stays below 2^31 - 1 so that every reader can hold it in a signed int.
constexpr quint32 kRandomPartBound = 2147483647u;

} // namespace

QString newSketchElementId(const QString &prefix)
{
    const qint64 micros = Instant::now().microsecondsSinceEpoch;
    const quint32 random = QRandomGenerator::system()->bounded(kRandomPartBound);
    return prefix + QLatin1Char('-') + QString::number(micros) + QLatin1Char('-')
        + QString::number(random);
}

} // namespace korvane
