/*
 * Sorts the photos of the inbox's source projects into active and archived ones and supplies the
 * texts, keys and actions by which the sources are shown. Both photo lists come from one filter
 * over the opened package, and the label and the combined archive are built on the archived list.
 */
#include "cloud/screens/viewer_cloud_inbox.h"

namespace korvane {

namespace {

QList<ViewerCapture> savedCaptures(const ViewerCloudInboxSource &source, bool archived)
{
    QList<ViewerCapture> captures;
    // Without an opened package both lists are empty, and the source's label counts 0 archived
    // photos.
    if (!source.package) {
        return captures;
    }
    for (const ViewerCapture &capture : source.package->captures) {
        if (capture.capture.document.revision < 1) {
            continue; // never saved from the phone yet
        }
        // One comparison serves both lists: with `archived` true it keeps the excluded ids, with
        // false the others. Each saved photo therefore lands in exactly one list.
        if (source.archive.excludedCaptureIds.contains(capture.capture.id) == archived) {
            captures.append(capture);
        }
    }
    return captures;
}

} // namespace

QList<ViewerCapture> ViewerCloudInboxSource::activeCaptures() const
{
    return savedCaptures(*this, false);
}

QList<ViewerCapture> ViewerCloudInboxSource::archivedCaptures() const
{
    return savedCaptures(*this, true);
}

QString viewerCloudInboxCaptureKey(const ViewerCapture &capture)
{
    // The project id keeps equal capture ids of different projects apart: "p1/c7" and "p2/c7".
    return capture.capture.projectId + u'/' + capture.capture.id;
}

QList<ViewerCapture> viewerCloudInboxArchivedCaptures(const QList<ViewerCloudInboxSource> &sources)
{
    QList<ViewerCapture> captures;
    for (const ViewerCloudInboxSource &source : sources) {
        captures.append(source.archivedCaptures());
    }
    return captures;
}

QString viewerCloudInboxSourceLabel(const ViewerCloudInboxSource &source, int index)
{
    // The archived photos are counted anew on each call by walking the package; photos never saved
    // are not included.
    return source.project.projectName + u' ' + QString::number(index + 1)
        + QStringLiteral(" · arhiv ") + QString::number(source.archivedCaptures().size());
}

QList<ViewerCloudInboxSourceAction> viewerCloudInboxSourceActions(
    const ViewerCloudInboxSource &source, bool showAccess)
{
    QList<ViewerCloudInboxSourceAction> actions{ ViewerCloudInboxSourceAction::open };
    // The appends follow the order of the enum. A source without hidden folders and without access
    // management offers just open and history.
    if (!source.archive.hiddenFolderIds.isEmpty()) {
        actions.append(ViewerCloudInboxSourceAction::folderArchive);
    }
    actions.append(ViewerCloudInboxSourceAction::history);
    if (showAccess) {
        actions.append(ViewerCloudInboxSourceAction::access);
    }
    return actions;
}

QString viewerCloudInboxSourceActionText(ViewerCloudInboxSourceAction action)
{
    switch (action) {
    case ViewerCloudInboxSourceAction::open:
        return QStringLiteral("Odpri izvorni projekt");
    case ViewerCloudInboxSourceAction::folderArchive:
        return QStringLiteral("Arhiv map");
    case ViewerCloudInboxSourceAction::history:
        return QStringLiteral("Zgodovina različic");
    // Access leaves the switch for the return at the end, so the function has a result on every
    // path.
    case ViewerCloudInboxSourceAction::access:
        break;
    }
    return QStringLiteral("Dostop");
}

} // namespace korvane
