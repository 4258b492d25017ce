#pragma once

#include "cloud/screens/viewer_cloud_inbox.h"

#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace korvane {

class KorvaneViewerPage;
class KorvaneWorkspaceController;
class ViewerCloudInboxSources;

// Moving photos out of the cloud inbox into another of the owner's cloud projects, which the
// move code above the cloud screens gives the inbox. It runs the whole move itself (destination,
// checks, commit, the inbox reloaded after it) and reports through the page; the inbox offers
// it while `canMove` holds and the inbox's listing is fresh.
class ViewerCloudInboxMoves
{
public:
    virtual ~ViewerCloudInboxMoves() = default;

    // Signed in, the cloud publishes moves, no move runs and none of the signed-in account
    // waits for its outcome.
    virtual bool canMove() const = 0;
    virtual bool running() const = 0;
    // Moves `captureIds`, all photos of `source`, the source as the inbox holds it now.
    virtual void moveInboxCaptures(
        const ViewerCloudInboxSource &source, const QStringList &captureIds) = 0;

    // A move of the signed-in account whose outcome is not known yet; the inbox's grid shows
    // its notice while it holds.
    virtual bool hasUnconfirmedMove() const = 0;
    // Reads the cloud projects again, which settles the unconfirmed move either way.
    virtual void recheckUnconfirmedMove() = 0;
};

// The inbox moves of one window, made over its page and the inbox's sources.
using ViewerCloudInboxMovesFactory = std::function<std::shared_ptr<ViewerCloudInboxMoves>(
    KorvaneViewerPage &, KorvaneWorkspaceController &, ViewerCloudInboxSources &)>;

// A selection of inbox photos that can move together: all of one source project.
struct ViewerCloudInboxMoveSelection
{
    QString projectId;
    QStringList captureIds; // in the inbox's order

    bool operator==(const ViewerCloudInboxMoveSelection &) const = default;
};

// The photos of `captures` (the inbox's) named by `keys` ("<project id>/<capture id>"), when
// they all belong to one source project and every key names one of them; none otherwise.
std::optional<ViewerCloudInboxMoveSelection> viewerCloudInboxMoveSelection(
    const QList<ViewerCapture> &captures, const QSet<QString> &keys);

// Shown for a few seconds when a selection cannot move together.
QString viewerCloudInboxMixedSelectionText();

} // namespace korvane
