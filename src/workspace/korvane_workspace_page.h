/*
 * Declares the adapter that stands between the workspace and the main page, holding nothing but a
 * reference to that page.
 */
#pragma once

#include "workspace/workspace_page.h"

namespace korvane {

class KorvaneViewerPage;

// The main page as the workspace sees it.
class KorvaneWorkspacePage : public WorkspacePage
{
public:
    explicit KorvaneWorkspacePage(KorvaneViewerPage &page);

    PageViewState &view() override;
    PageStatus &status() override;
    PageLiveness &liveness() override;
    PageCloudSyncHooks &cloudSync() override;
    const ViewerSettings &settings() const override;
    QFuture<void> applySettings(const ViewerSettings &settings) override;
    // The change takes effect at once; a failed write is not reported through the future, which
    // ends when the save does.
    QFuture<void> applySettingsQuietly(const ViewerSettings &settings) override;
    QWidget *dialogParent() const override;
    std::optional<QString> accountId() const override;
    bool hasCloudService() const override;
    bool isShowingHome() const override;
    bool isPresenting() const override;
    PageTab *activeTab() override;
    QList<PageTab *> openTabs() override;
    void saveActiveSession() override;
    void rebuild() override;

private:
    // Not owned; the page must outlive this object.
    KorvaneViewerPage &m_page;
};

} // namespace korvane
