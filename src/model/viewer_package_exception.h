#pragma once

#include "base/failure.h"

namespace korvane {

// Why a package file was refused; screens turn the kind into a message for the user.
enum class ViewerPackageFailure {
    invalidFile, // missing, unreadable, or breaks a rule of the format
    unsupportedFormat, // another format, schema or capability level, or an unsupported photo type
    unsafeArchive, // unsafe, duplicate, missing, unlisted, encrypted or unsupported entries
    limitsExceeded, // a size or count limit is passed
    integrityMismatch, // a photo's length or SHA-256 differs from its manifest
};

// The one failure of reading packages; the message is English and exact.
class ViewerPackageException : public KindedFailure<ViewerPackageFailure>
{
public:
    using KindedFailure::KindedFailure;
    ViewerPackageFailure failure() const noexcept { return kind(); }
};

} // namespace korvane
