#pragma once

#include "model/korvane_floor_level.h"

#include <QList>
#include <QString>

#include <functional>

namespace korvane {

// The short label of one floor level where space is short (the project tree's floor buttons).
struct ViewerFloorLevelLabel
{
    QString floorId;
    QString label;

    bool operator==(const ViewerFloorLevelLabel &) const = default;
};

// The short labels of a project's floor levels, one per floor id in the order of `floors`:
// "P" for the ground floor, "K" for the basement, "M" for the attic, Roman numerals with a full
// stop for upper floors and initials for anything else. Upper floors without a number of their
// own are counted through the whole list. A floor id listed twice keeps its first place and
// the later label.
QList<ViewerFloorLevelLabel> viewerFloorLevelLabels(const QList<KorvaneFloorLevel> &floors);

// The label of one floor name; `nextOrdinal` yields the next fallback ordinal (1, 2, ...) and
// is called once for every name that is not the ground floor, basement or attic.
QString viewerFloorLabel(const QString &name, const std::function<qint64()> &nextOrdinal);

// The Roman numeral of `number`; numbers above 3999 stay in decimal.
QString viewerRomanNumeral(qint64 number);

} // namespace korvane
