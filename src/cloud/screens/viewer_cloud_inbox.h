#pragma once

#include "cloud/library/viewer_cloud_project.h"
#include "cloud/library/viewer_folder_archive.h"
#include "model/viewer_project_package.h"

#include <QList>

#include <memory>

namespace korvane {

// One source project of the cloud inbox: the listed project, the opened package of its latest
// revision and that package's archive projection.
struct ViewerCloudInboxSource
{
    ViewerCloudProject project;
    std::shared_ptr<const ViewerProjectPackage> package;
    ViewerProjectArchiveProjection archive;

    // The saved photos (document revision at least 1) that are not archived, package order.
    QList<ViewerCapture> activeCaptures() const;
    // The saved photos archived by themselves or through an archived folder, package order.
    QList<ViewerCapture> archivedCaptures() const;
};

// What a source project offers, in this order.
enum class ViewerCloudInboxSourceAction { open, folderArchive, history, access };

// Names an inbox photo across all sources: "<project id>/<capture id>".
QString viewerCloudInboxCaptureKey(const ViewerCapture &capture);

// The archived photos of all sources, source after source.
QList<ViewerCapture> viewerCloudInboxArchivedCaptures(const QList<ViewerCloudInboxSource> &sources);

// The source menu's entry of the source at `index`: its name, its position from 1 and its
// archived photos ("Neurejeno 2 · arhiv 3").
QString viewerCloudInboxSourceLabel(const ViewerCloudInboxSource &source, int index);

// The actions the source's dialog offers: folder archives only with archived folders, access
// only when team access can be managed.
QList<ViewerCloudInboxSourceAction> viewerCloudInboxSourceActions(
    const ViewerCloudInboxSource &source, bool showAccess);
QString viewerCloudInboxSourceActionText(ViewerCloudInboxSourceAction action);

} // namespace korvane
