#pragma once

#include <QString>

namespace korvane {

// The private MIME type of a capture dragged out of the project tree; the data is the capture
// id. Only drags started in the same window carry it to the photo area.
inline QString workspaceTreeCaptureMimeType()
{
    return QStringLiteral("application/x-korvane-tree-capture");
}

} // namespace korvane
