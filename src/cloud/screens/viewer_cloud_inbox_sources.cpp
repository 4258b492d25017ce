#include "cloud/screens/viewer_cloud_inbox_sources.h"

#include "base/shared_future.h"
#include "cloud/screens/viewer_cloud_screen_service.h"
#include "model/korvane_viewer_package_reader.h"

#include <QCoreApplication>

#include <algorithm>

namespace korvane {

namespace {

void disposeInboxPackages(const QList<ViewerCloudInboxSource> &sources)
{
    for (const ViewerCloudInboxSource &source : sources) {
        if (source.package) {
            source.package->dispose();
        }
    }
}

} // namespace

// One reload: the library it read, the sources still to come and what they gave.
struct ViewerCloudInboxSources::Load
{
    quint64 generation = 0;
    ViewerCloudLibrary library;
    QList<ViewerCloudProject> candidates;
    int pending = 0;
    int failed = 0;
    QList<ViewerCloudInboxSource> sources;
    QHash<QString, QString> packageFiles;

    // A load that no longer counts gives back what it opened.
    void discard()
    {
        disposeInboxPackages(sources);
        sources.clear();
    }
};

ViewerCloudInboxSources::ViewerCloudInboxSources(ViewerCloudScreenService *cloud, QObject *parent)
    : QObject(parent)
    , m_cloud(cloud)
{
    m_state.signedIn = cloud && cloud->account().has_value();
}

ViewerCloudInboxSources::~ViewerCloudInboxSources()
{
    disposeInboxPackages(m_state.sources);
}

QList<ViewerCapture> ViewerCloudInboxSources::activeCapturesOf(
    const QList<ViewerCloudInboxSource> &sources)
{
    QList<ViewerCapture> captures;
    for (const ViewerCloudInboxSource &source : sources) {
        captures.append(source.activeCaptures());
    }
    std::stable_sort(
        captures.begin(), captures.end(), [](const ViewerCapture &a, const ViewerCapture &b) {
            const qint64 aTime = a.capture.createdAt.microsecondsSinceEpoch;
            const qint64 bTime = b.capture.createdAt.microsecondsSinceEpoch;
            if (aTime != bTime) {
                return bTime < aTime;
            }
            return viewerCloudInboxCaptureKey(a) < viewerCloudInboxCaptureKey(b);
        });
    return captures;
}

void ViewerCloudInboxSources::followAccount(const std::optional<QString> &accountId)
{
    if (m_followedAccount == accountId) {
        return;
    }
    m_followedAccount = accountId;
    reload();
}

std::optional<ViewerCloudInboxSource> ViewerCloudInboxSources::sourceOf(
    const QString &projectId) const
{
    for (const ViewerCloudInboxSource &source : m_state.sources) {
        if (source.project.projectId == projectId) {
            return source;
        }
    }
    return std::nullopt;
}

void ViewerCloudInboxSources::reload()
{
    const quint64 generation = ++m_generation;
    const std::optional<ViewerCloudAccount> account = m_cloud ? m_cloud->account() : std::nullopt;
    if (!account) {
        replaceSources(State{}, {});
        return;
    }
    m_state.signedIn = true;
    m_state.loading = true;
    changed();
    auto load = std::make_shared<Load>();
    load->generation = generation;
    whenFinished(this, m_cloud->loadLibrary(), [this, load](QFuture<ViewerCloudLibrary> done) {
        if (load->generation != m_generation) {
            return;
        }
        try {
            load->library = done.result();
        } catch (...) {
            // Without the library no source can be checked; the ones shown stay.
            m_state.loading = false;
            m_state.listingFresh = false;
            changed();
            return;
        }
        for (const ViewerCloudProject &project : load->library.projects) {
            if (ViewerCloudProject::isInboxProjectName(project.projectName)) {
                load->candidates.append(project);
            }
        }
        openSources(load);
    });
}

void ViewerCloudInboxSources::openSources(const std::shared_ptr<Load> &load)
{
    load->pending = int(load->candidates.size());
    if (load->pending == 0 || !m_cloud) {
        load->failed = m_cloud ? 0 : load->pending;
        load->pending = 0;
        finishSource(load);
        return;
    }
    for (const ViewerCloudProject &project : load->candidates) {
        openSource(load, project);
    }
}

// The latest package is downloaded, opened on a worker, then checked for the inbox mark. The
// package is looked after through the application object, so it is disposed even when this
// object has gone meanwhile.
void ViewerCloudInboxSources::openSource(
    const std::shared_ptr<Load> &load, const ViewerCloudProject &project)
{
    const QPointer<ViewerCloudInboxSources> guard(this);
    const auto settle = [guard, load](bool failed) {
        if (!guard || load->generation != guard->m_generation) {
            load->discard();
            return;
        }
        load->failed += failed ? 1 : 0;
        load->pending -= 1;
        guard->finishSource(load);
    };
    whenFinished(qApp, m_cloud->downloadLatest(project),
        [guard, load, project, settle](QFuture<QString> downloaded) {
            QString file;
            try {
                file = downloaded.result();
            } catch (...) {
                settle(true);
                return;
            }
            if (!guard || load->generation != guard->m_generation) {
                settle(false);
                return;
            }
            whenFinished(qApp, KorvaneViewerPackageReader().open(file),
                [guard, load, project, file, settle](QFuture<ViewerProjectPackage> opened) {
                    std::optional<ViewerProjectPackage> package;
                    try {
                        package = opened.result();
                    } catch (...) {
                        settle(true);
                        return;
                    }
                    if (!guard || load->generation != guard->m_generation
                        || !package->project.isInbox) {
                        package->dispose();
                    } else {
                        guard->keepSource(load, project, file, *package);
                    }
                    settle(false);
                });
        });
}

void ViewerCloudInboxSources::keepSource(const std::shared_ptr<Load> &load,
    const ViewerCloudProject &project, const QString &file, const ViewerProjectPackage &package)
{
    QList<KorvaneCapture> captures;
    for (const ViewerCapture &capture : package.captures) {
        captures.append(capture.capture);
    }
    load->sources.append({ project, std::make_shared<const ViewerProjectPackage>(package),
        viewerProjectArchiveProjection(package.folders, captures,
            load->library.archivedFolderIdsByProject.value(project.projectId),
            load->library.archivedPhotoIdsByProject.value(project.projectId)) });
    load->packageFiles.insert(project.projectId, file);
}

void ViewerCloudInboxSources::finishSource(const std::shared_ptr<Load> &load)
{
    if (load->pending > 0) {
        return;
    }
    // The sources in the library's order, whatever order their downloads ended in.
    State state;
    state.signedIn = true;
    state.failedSourceCount = load->failed;
    state.listingFresh = !load->library.fromCache && !load->library.loadIssue;
    for (const ViewerCloudProject &project : load->candidates) {
        for (const ViewerCloudInboxSource &source : load->sources) {
            if (source.project.projectId == project.projectId) {
                state.sources.append(source);
            }
        }
    }
    state.captures = activeCapturesOf(state.sources);
    load->sources.clear(); // handed over
    replaceSources(std::move(state), load->packageFiles);
}

void ViewerCloudInboxSources::replaceSources(State state, QHash<QString, QString> packageFiles)
{
    const QList<ViewerCloudInboxSource> previous = m_state.sources;
    m_state = std::move(state);
    m_packageFiles = std::move(packageFiles);
    changed();
    disposeInboxPackages(previous);
}

void ViewerCloudInboxSources::changed()
{
    if (m_onChanged) {
        m_onChanged();
    }
}

} // namespace korvane
