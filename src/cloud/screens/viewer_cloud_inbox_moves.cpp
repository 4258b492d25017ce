#include "cloud/screens/viewer_cloud_inbox_moves.h"

namespace korvane {

std::optional<ViewerCloudInboxMoveSelection> viewerCloudInboxMoveSelection(
    const QList<ViewerCapture> &captures, const QSet<QString> &keys)
{
    ViewerCloudInboxMoveSelection selection;
    for (const ViewerCapture &capture : captures) {
        if (!keys.contains(viewerCloudInboxCaptureKey(capture))) {
            continue;
        }
        if (!selection.captureIds.isEmpty() && capture.capture.projectId != selection.projectId) {
            return std::nullopt; // photos of two sources
        }
        selection.projectId = capture.capture.projectId;
        selection.captureIds.append(capture.capture.id);
    }
    // A key that names no photo shown any more makes the selection stale as a whole.
    if (selection.captureIds.isEmpty() || selection.captureIds.size() != keys.size()) {
        return std::nullopt;
    }
    return selection;
}

QString viewerCloudInboxMixedSelectionText()
{
    return QStringLiteral("Za skupinski premik izberi fotografije iz enega izvornega projekta.");
}

} // namespace korvane
