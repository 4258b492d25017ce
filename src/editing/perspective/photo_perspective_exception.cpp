/*
 * Pairs each kind of warp failure with its fixed message, so the places that throw need to name
 * only the kind.
 */
#include "editing/perspective/photo_perspective_exception.h"

namespace korvane {

PhotoPerspectiveException PhotoPerspectiveException::make(
    PhotoPerspectiveFailure kind, qint64 detail)
{
    switch (kind) {
    case PhotoPerspectiveFailure::emptyPhoto:
        return { kind, QStringLiteral("Fotografija je prazna.") };
    case PhotoPerspectiveFailure::invalidMaximumSide:
        // The only kind that uses `detail`: a side of -5 ends the message with "must be positive:
        // -5".
        return { kind,
            QStringLiteral("Invalid argument (maximumSide): must be positive: %1").arg(detail) };
    case PhotoPerspectiveFailure::outputTooLarge:
        // The editor shows this very text for a failed full-resolution render.
        return { kind,
            QStringLiteral("Fotografije ni mogoče obdelati v izvorni ločljivosti. "
                           "Spremembe niso bile uporabljene.") };
    case PhotoPerspectiveFailure::encodingFailed:
        return { kind, QStringLiteral("The corrected photo could not be encoded as PNG.") };
    }
    // There is no default label, so compilers can warn when a new kind lacks a case; reaching this
    // point is undefined in release builds.
    Q_UNREACHABLE();
}

} // namespace korvane
