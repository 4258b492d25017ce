// What the photo moves' end-to-end tests share: projects of their own ids, the page's listing as
// its refresh cycle keeps it, and a wait long enough for a move through the real gateway.
#pragma once

#include "../transfer_machine.h"

#include "cloud/cloud_future.h"
#include "cloud/library/viewer_cloud_library_loader.h"
#include "support/package_fixture.h"
#include "transfer/structure/viewer_cloud_library_view.h"
#include "transfer/viewer_cloud_transfers.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>

namespace korvane::testing {

// A project of its own ids: `prefix` names its folder, space and photos apart from others'.
inline PackageFixture moveProjectFixture(
    const QString &projectId, const QString &name, const QString &prefix, int photos)
{
    PackageFixture fixture = PackageFixture::sample(photos);
    fixture.project.id = projectId;
    fixture.project.name = name;
    fixture.folders[0].id = prefix + QStringLiteral("-root");
    fixture.folders[0].projectId = projectId;
    fixture.spaces[0].id = prefix + QStringLiteral("-prostor");
    fixture.spaces[0].projectId = projectId;
    fixture.spaces[0].folderId = fixture.folders[0].id;
    for (size_t i = 0; i < fixture.captures.size(); ++i) {
        fixture.captures[i].capture =
            PackageFixture::makeCapture(prefix + u'-' + QString::number(i), projectId,
                fixture.folders[0].id, fixture.spaces[0].id);
        fixture.captures[i].capture.sortOrder = int(i);
    }
    return fixture;
}

// Runs the event loop until `condition` holds; a move through the real gateway may take long
// under load, the bound only keeps a broken test from hanging.
template <typename Condition>
bool runUntilMoved(Condition condition, int milliseconds = 60000)
{
    QDeadlineTimer limit(milliseconds);
    while (!condition() && !limit.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return condition();
}

// The page's listing as its refresh cycle keeps it: loaded when made and at every refresh the
// page is asked for; a load that fails (signed out, cut off) leaves the listing marked stale.
class RefreshedLibraryView : public ViewerCloudLibraryView
{
public:
    explicit RefreshedLibraryView(ViewerCloudService &service)
        : m_service(service)
    {
        reload();
    }

    ViewerCloudLibrary listing() const override { return m_library; }
    bool isLive() const override { return !m_library.fromCache && !m_library.loadIssue; }
    void reload()
    {
        try {
            m_library = awaitLong(m_service.library().loadLibrary(), 30000);
        } catch (...) {
            m_library.loadIssue = ViewerCloudLoadIssue::unavailable;
        }
    }
    // A refresh pass as the page runs one: the listing is installed when the load ends.
    QFuture<void> refresh() override
    {
        SharedPromise<void> done;
        whenFinished(&m_context, m_service.library().loadLibrary(),
            [this, done](QFuture<ViewerCloudLibrary> loaded) {
                try {
                    m_library = loaded.result();
                } catch (...) {
                    m_library.loadIssue = ViewerCloudLoadIssue::unavailable;
                }
                done.resolve();
            });
        return done.future();
    }

private:
    ViewerCloudService &m_service;
    ViewerCloudLibrary m_library;
    QObject m_context;
};

} // namespace korvane::testing
