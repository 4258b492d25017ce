#pragma once

#include "base/background_outcome.h"
#include "cloud/viewer_cloud_conflicts.h"
#include "workspace/structure/workspace_structure_cloud.h"

#include <QFuture>

#include <exception>
#include <functional>

// Steps both publishing flows of the structure edits share.
namespace korvane::structurePublishSteps {

// The backend refused the revision because the project's head moved meanwhile.
inline bool isHeadConflict(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ViewerCloudHeadConflictException &) {
        return true;
    } catch (...) {
        return false;
    }
}

// Ends when the work ends, whether it failed or not: a refresh that fails still lets the edit
// finish. Told on `context`'s thread.
inline QFuture<bool> settled(QObject *context, const std::function<QFuture<void>()> &work)
{
    try {
        return continueOn(context, work(), [](QFuture<void> done) {
            try {
                done.waitForFinished();
                return true;
            } catch (...) {
                return false;
            }
        });
    } catch (...) {
        return QtFuture::makeReadyFuture(false);
    }
}

// The publish of `artifact` as one outcome, also when the call itself throws; made on
// `context`'s thread.
inline QFuture<BackgroundOutcome<bool>> publishedOutcome(QObject *context,
    WorkspaceStructureCloud &cloud, const ViewerCloudRevisionArtifact &artifact,
    const QString &cloudProjectId)
{
    try {
        return continueOn(
            context, cloud.publishPackage(artifact, cloudProjectId), [](QFuture<void> done) {
                return BackgroundOutcome<bool>::capture([&] {
                    finishedResult(done);
                    return true;
                });
            });
    } catch (...) {
        return QtFuture::makeReadyFuture(
            BackgroundOutcome<bool>::failure(std::current_exception()));
    }
}

} // namespace korvane::structurePublishSteps
