#pragma once

#include "shell/page/page_view_state.h"

#include <QFuture>
#include <QSet>
#include <QString>

namespace korvane {

class KorvaneViewerPage;
class ViewerEditController;

// The tabs a settled photo move leaves behind, and the work in progress that keeps a tab open
// and refuses a move: the one rule the move flow, the inbox's part and the refresh cycle share.

// A drawing in progress, a local draft not yet sent, or edits not yet published.
bool hasCaptureMoveEdits(const ViewerEditController &editor);
bool hasCaptureMoveEdits(const PageEditors &editors);

// Closes, in tab order and one after another through the page's own closing, the tabs of
// `projectIds` owned by `ownerId` that are neither team-shared nor active and hold no work in
// progress, each where it stands when its turn comes. Stops when the page goes, is busy or has
// another account. Ends when done, never fails.
QFuture<void> closeInactiveCaptureMoveTabs(
    KorvaneViewerPage &page, const QString &ownerId, const QSet<QString> &projectIds);

} // namespace korvane
