#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace korvane {

// What a verified copy must read back from its written bytes before they replace the target.
struct VerifiedCopyCheck
{
    std::optional<qint64> byteLength; // none: any length
    QString sha256; // lower-case hexadecimal
    QString mismatchMessage; // the FormatException's text when the copy differs
};

// Copies `source` to `target` so that the target changes only to a whole, checked copy: the
// bytes are streamed into a new owner-only file beside the target with a name of its own, read
// back from the disk for their length and SHA-256, and only then renamed over the target. Any
// failure removes that temporary file and leaves a file already at `target` as it was. A copy
// that differs throws FormatException(check.mismatchMessage); file-system failures throw
// FileException. `written`, when given, sees the temporary file once it is written and before it
// is read back (tests spoil it there).
void copyFileVerified(const QString &source, const QString &target, const VerifiedCopyCheck &check,
    const std::function<void(const QString &temporary)> &written = {});

} // namespace korvane
