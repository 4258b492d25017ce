/*
 * Plain state that one photo move carries across its waits: the account, tab and package it began
 * with, the chosen target and the prepared result.
 */
#pragma once

#include "cloud/library/viewer_cloud_library.h"
#include "cloud/screens/viewer_cloud_inbox.h"
#include "model/viewer_project_package.h"
#include "transfer/viewer_cloud_project_package.h"
#include "transfer/viewer_prepared_capture_move.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace korvane {

// Everything one move attempt holds; disposed when it ends.
struct CaptureMoveAttempt
{
    quint64 ticket = 0;
    quint64 accountGeneration = 0;
    QString accountId;
    // -1 stands for no tab, as valid indexes start at 0.
    int activeIndex = -1;
    QStringList selection;
    std::optional<ViewerCloudInboxSource> inboxSource; // as registered when the attempt began
    // Shared ownership keeps the package alive, so its address cannot be reused by another while
    // packages are compared by identity.
    std::shared_ptr<const ViewerProjectPackage> sourcePackage;
    ViewerCloudProject pinnedSource;
    QStringList connected;
    QList<ViewerCloudProject> candidates;
    QHash<QString, QString> folderCache; // package SHA-256 -> downloaded file
    std::optional<ViewerCloudProject> pinnedTarget;
    std::optional<QString> newProjectName;
    // Unset is distinct from an empty string.
    std::optional<QString> folderId;
    std::optional<ViewerProjectPackage> targetPackage;
    std::optional<ViewerCloudInitialProjectArtifact> newProject;
    std::optional<ViewerPreparedCaptureMove> prepared;
    QString requestId;
    bool ended = false;
};

} // namespace korvane
