#pragma once

#include "workspace/workspace_seams.h"

namespace korvane {

class KorvaneViewerPage;
struct KorvaneWorkspaceSeams;

// The workspace's home sections are those of the page's home library (PageHome), once the
// window is made for its page; before that, and on a page without the home library, the
// workspace's defaults answer.
class PageHomeSections : public WorkspaceHomeSections
{
public:
    void bind(KorvaneViewerPage &page) { m_page = &page; }

    QString unorganizedSort() const override;
    void changeUnorganizedSort(
        const QString &sort, const std::optional<QString> &accountId) override;

private:
    KorvaneViewerPage *m_page = nullptr;
};

// Puts the home screen in each window: the window's home part is the welcome panel over the
// page's home library (the plain stand-in on a page without one), and the workspace's home
// sections are the page's, so the unorganized photos' order is kept per account.
void useViewerHomeScreen(KorvaneWorkspaceSeams &seams);

} // namespace korvane
