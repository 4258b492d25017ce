#pragma once

#include "base/failure.h"

namespace korvane {

// Failures of the photo warp that are not format violations of the photo or the corners.
enum class PhotoPerspectiveFailure {
    emptyPhoto, // no photo bytes at all
    invalidMaximumSide, // a longest side that is zero or negative (a caller's mistake)
    outputTooLarge, // the corrected photo would exceed the capture or memory limits
    encodingFailed, // the PNG writer gave up
};

class PhotoPerspectiveException : public KindedFailure<PhotoPerspectiveFailure>
{
public:
    using KindedFailure::KindedFailure;

    // The failure with its fixed message; `detail` fills the message where it takes one.
    static PhotoPerspectiveException make(PhotoPerspectiveFailure kind, qint64 detail = 0);
};

} // namespace korvane
