#pragma once

#include "base/instant.h"

#include <QString>
#include <QtGlobal>

namespace korvane {

// One entry of an edit controller's change log: what happened, when (local time), and the
// document revision it produced.
struct ViewerEditChange
{
    QString label;
    Instant changedAt;
    qint64 revision = 0;

    bool operator==(const ViewerEditChange &) const = default;
};

} // namespace korvane
