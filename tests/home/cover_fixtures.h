/*
 * Builds the packages, captures and cover selections that the cover tests compare, without a file
 * or a cloud. The pieces fit together through the project handed in: the package takes its digest
 * from the project's latest backup, and images and tombstones take their owner from it.
 * coverCapture() feeds coverPackage(), and coverImage() feeds withImage(), which puts the
 * selection on a copy of the project.
 */
#pragma once

#include "home_fixtures.h"
#include "model/viewer_project_package.h"

#include <QString>

// Packages and selections of the cover tests, built in code.
namespace korvane::home_testing {

// A photo capture of `projectId`; its photo file is `sourcePath`.
inline ViewerCapture coverCapture(const QString &id,
    const QString &mediaType = QStringLiteral("image/jpeg"),
    const QString &folderId = QStringLiteral("root"), const QString &sourcePath = QString())
{
    ViewerCapture capture;
    capture.capture.id = id;
    capture.capture.folderId = folderId;
    // A default room name, so a capture has a caption unless the test replaces it.
    capture.capture.roomName = QStringLiteral("Kuhinja");
    capture.capture.document.revision = 1;
    capture.mediaType = mediaType;
    capture.sourcePath = sourcePath;
    return capture;
}

// The package of `project`'s latest revision with a root folder, a folder "kopalnica" in it
// and `captures`.
inline ViewerProjectPackage coverPackage(
    const ViewerCloudProject &project, const QList<ViewerCapture> &captures)
{
    ViewerProjectPackage package;
    package.sha256 = project.latestBackup.sha256;
    package.project.id = project.projectId;
    package.project.name = project.projectName;
    KorvaneFolder root;
    // The same id as coverCapture()'s default folder, so captures made without a folder lie in the
    // project root.
    root.id = QStringLiteral("root");
    root.projectId = project.projectId;
    root.isProjectRoot = true;
    KorvaneFolder bathroom;
    bathroom.id = QStringLiteral("kopalnica");
    bathroom.projectId = project.projectId;
    bathroom.parentFolderId = root.id;
    package.folders = { root, bathroom };
    package.captures = captures;
    return package;
}

// The selected image of `captureId` at `generation`, its JPEG's digest `sha256`.
inline ViewerCloudProjectCardImageMetadata coverImage(const ViewerCloudProject &project,
    const QString &captureId, const QString &sha256, qint64 generation)
{
    ViewerCloudProjectCardImageMetadata image;
    // For capture "c1" at generation 2 this gives "asset-c1-2", so a newer selection of the same
    // photo still gets its own asset id.
    image.assetId = QStringLiteral("asset-") + captureId + u'-' + QString::number(generation);
    image.userId = project.latestBackup.userId;
    image.projectId = project.projectId;
    image.sourceRevisionKey = project.latestBackup.revisionKey;
    image.captureId = captureId;
    image.sha256 = sha256;
    image.byteLength = 1000;
    // With user "u", project "p", capture "c1" and digest "d" the path is
    // "u/p/card-images/v1/c1-d.jpg". The generation is not part of it, so the same photo and
    // digest give the same path again.
    image.storagePath = image.userId + u'/' + project.projectId + QStringLiteral("/card-images/v1/")
        + captureId + u'-' + sha256 + QStringLiteral(".jpg");
    image.generation = generation;
    return image;
}

inline ViewerCloudProject withImage(
    ViewerCloudProject project, const ViewerCloudProjectCardImageMetadata &image)
{
    // `project` is a by-value copy, so the caller's project keeps its earlier selection and can be
    // compared with the result.
    project.cardImageSelection = ViewerCloudProjectCardImageSelection::fromImage(image);
    return project;
}

inline ViewerCloudProject withTombstone(ViewerCloudProject project, qint64 generation)
{
    // A tombstone carries just owner, project and generation. The image fields stay at their
    // defaults, which is what sets it apart from the selection made by withImage().
    ViewerCloudProjectCardImageSelection tombstone;
    tombstone.userId = project.latestBackup.userId;
    tombstone.projectId = project.projectId;
    tombstone.generation = generation;
    project.cardImageSelection = tombstone;
    return project;
}

} // namespace korvane::home_testing
