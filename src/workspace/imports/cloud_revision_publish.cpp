/*
 * Chains building, publishing and refreshing through callbacks that share one Run. Both the build
 * and the publish outcome arrive in finish, where a null exception pointer means success. Failures
 * go on to fail, which imports also call directly when they stop before a package exists.
 */
#include "workspace/imports/cloud_revision_publish.h"

#include "base/async.h"
#include "base/when_finished.h"
#include "cloud/viewer_cloud_conflicts.h"
#include "shell/error_message.h"
#include "workspace/imports/cloud_import_page.h"

namespace korvane {

struct CloudRevisionPublish::Run
{
    QString projectId;
    CloudPublishTexts texts;
    Published published;
    std::function<void()> cleanup;
    // Null until the build succeeds, which tells finish whether there is anything to dispose.
    std::shared_ptr<CloudRevisionPackage> package;
};

CloudRevisionPublish::CloudRevisionPublish(
    CloudImportPage &page, CloudImportGateway &gateway, QObject *parent)
    : QObject(parent)
    , m_page(page)
    , m_gateway(gateway)
{
}

void CloudRevisionPublish::run(const PagePackage &displayed, const CloudRevisionCapture &capture,
    const QString &projectId, const CloudPublishTexts &texts, Published published,
    std::function<void()> cleanup)
{
    auto run = std::make_shared<Run>(
        Run{ projectId, texts, std::move(published), std::move(cleanup), nullptr });
    deliverTo(this, m_gateway.createPackage(displayed, capture),
        [this, run](const BackgroundOutcome<std::shared_ptr<CloudRevisionPackage>> &built) {
            if (!built.isSuccess()) {
                finish(run, built.failure());
                return;
            }
            run->package = built.value();
            publish(run);
        });
}

void CloudRevisionPublish::publish(const std::shared_ptr<Run> &run)
{
    deliverTo(this, m_gateway.publish(run->package, run->projectId),
        [this, run](const BackgroundOutcome<bool> &published) {
            finish(run, published.isSuccess() ? std::exception_ptr() : published.failure());
        });
}

void CloudRevisionPublish::finish(
    const std::shared_ptr<Run> &run, const std::exception_ptr &failure)
{
    // Disposal comes before the branch so that success and failure both remove the temporary
    // files.
    if (run->package) {
        run->package->dispose();
    }
    if (failure) {
        fail(failure, run->texts, run->cleanup);
        return;
    }
    // Cleanup and the busy flag come before the activity check, so they also happen when the page
    // has gone.
    if (run->cleanup) {
        run->cleanup();
    }
    m_page.setBusy(false);
    if (!m_page.isActive()) {
        return;
    }
    m_page.setStatus(run->texts.success, false);
    const QString newCaptureId = run->package->newCaptureId();
    // The new id is handed on only after the refresh, because the page reaches the new revision
    // through it. A cancelled refresh or a closed page drops the callback.
    whenFinished(
        this, m_gateway.refreshProjects(false), [this, run, newCaptureId](QFuture<void> refreshed) {
            if (!refreshed.isCanceled() && m_page.isActive() && run->published) {
                run->published(newCaptureId);
            }
        });
}

void CloudRevisionPublish::fail(const std::exception_ptr &failure, const CloudPublishTexts &texts,
    const std::function<void()> &cleanup)
{
    if (cleanup) {
        cleanup();
    }
    m_page.setBusy(false);
    if (!m_page.isActive()) {
        return;
    }
    bool conflict = false;
    try {
        // Rethrowing is how the type inside an exception pointer is learned. The pointer must not
        // be null, and the catch-all keeps other failures from escaping.
        std::rethrow_exception(failure);
    } catch (const ViewerCloudHeadConflictException &) {
        conflict = true;
    } catch (...) {
    }
    if (conflict) {
        m_page.setStatus(viewerErrorMessage(failure) + texts.conflictSuffix, true);
        // Fetches the head that won, so a retry can start from it; the result is not awaited.
        m_gateway.refreshProjects(true);
    } else {
        m_page.setStatus(texts.failurePrefix + viewerErrorMessage(failure), true);
    }
}

} // namespace korvane
