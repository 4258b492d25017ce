#pragma once

#include "base/failure.h"

namespace korvane {

// Why a floor-plan file was refused. The order is fixed: screens choose the user's text by
// the kind alone.
enum class FloorPlanImportFailure {
    emptyFile,
    fileTooLarge,
    unsupportedFormat,
    unsupportedDwg,
    unsupportedDxf,
    unreadableFile,
};

// The one failure of importing a floor plan; the message is a Slovenian detail of the cause.
class FloorPlanImportException : public KindedFailure<FloorPlanImportFailure>
{
public:
    using KindedFailure::KindedFailure;
    FloorPlanImportFailure failure() const noexcept { return kind(); }
};

} // namespace korvane
