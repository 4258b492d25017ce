#pragma once

#include <QByteArray>
#include <QString>

namespace korvane {

// A cloud project's cover as stored: the capture it was made from, the JPEG and its
// lower-case hexadecimal SHA-256. The page's cover store hands it out; the rules of its form
// live with the library's store (library/viewer_project_cover.h).
struct ViewerProjectCover
{
    QString captureId;
    QByteArray jpegBytes;
    QString sha256;

    bool operator==(const ViewerProjectCover &) const = default;
};

} // namespace korvane
