#pragma once

#include "cloud/screens/viewer_cloud_inbox_sources.h"
#include "sync/page/cloud_sync_parts.h"

#include <QPointer>

#include <functional>

namespace korvane {

class KorvaneViewerPage;

// The page's part of the cloud inbox: after each pass of the cloud refresh the window's inbox
// sources are refreshed against the library the pass installed, and the inbox's own refresh and
// a settled move ask for the same; an account change and the page's end clear them. The sources
// stay the one owner of the inbox's packages. After a photo move settled, the inactive tabs of
// both projects that hold nothing unsent close, through the window's move flow when it has one.
class CloudInboxController : public CloudInboxSync
{
public:
    using Sources = std::function<ViewerCloudInboxSources *()>;

    // Empty `sources`: the page's window's (`viewerCloudInboxSourcesOf`); empty `listing`: the
    // library the page's cloud synchronisation last installed.
    explicit CloudInboxController(KorvaneViewerPage &page, Sources sources = {},
        ViewerCloudInboxSources::Listing listing = {});

    void refreshCloudInbox(const QString &accountId) override;
    void clearCloudInbox() override;
    bool failedForSignIn() const override;
    QFuture<void> closeInactiveCaptureMoveTabs(
        const QString &ownerId, const QSet<QString> &projectIds) override;

private:
    ViewerCloudInboxSources *attachedSources();

    QPointer<KorvaneViewerPage> m_page;
    Sources m_sources;
    ViewerCloudInboxSources::Listing m_listing;
};

} // namespace korvane
