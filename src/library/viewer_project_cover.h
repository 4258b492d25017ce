#pragma once

#include "base/service_failures.h"
#include "shell/page/page_project_cover.h"

#include <QByteArray>
#include <QString>

namespace korvane {

// The card picture's form: a 720 × 405 JPEG of at most 512 KiB.
inline constexpr int kViewerProjectCoverWidth = 720;
inline constexpr int kViewerProjectCoverHeight = 405;
inline constexpr qsizetype kViewerProjectCoverMaximumBytes = 524288;

// An owner, project or capture id that is safe in a file name: not "." or "..", and 1 to 160
// of A–Z, a–z, 0–9, ".", "_" and "-".
bool isSafeViewerProjectCoverId(const QString &id);

// Between 4 bytes and the limit, opened by FF D8 and closed by FF D9, and decoding as a JPEG
// of exactly 720 × 405 pixels.
bool isValidViewerProjectCoverJpeg(const QByteArray &bytes);

// An identifier refused before anything touches the disk; it names the parameter and holds
// the value refused.
class ViewerProjectCoverIdFailure : public ArgumentFailure
{
public:
    ViewerProjectCoverIdFailure(QString name, QString value)
        : ArgumentFailure(
            ArgumentFailureKind::invalidValue, QStringLiteral("Unsafe project cover identifier."))
        , m_name(std::move(name))
        , m_value(std::move(value))
    {
    }

    const QString &name() const noexcept { return m_name; }
    const QString &value() const noexcept { return m_value; }

private:
    QString m_name;
    QString m_value;
};

} // namespace korvane
