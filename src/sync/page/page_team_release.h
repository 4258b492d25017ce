#pragma once

#include "shell/page/page_hooks.h"

#include <memory>

namespace korvane {

class KorvaneViewerPage;

// The page's team hooks: a closing team-shared tab gives back its temporary download (the
// opened project's clean-up runs once, however often it is asked).
class PageTeamRelease : public PageTeamHooks
{
public:
    void releaseSharedProject(PageTab &tab) override;

    static std::unique_ptr<PageTeamHooks> make(KorvaneViewerPage &page);
};

} // namespace korvane
