#pragma once

#include "base/json.h"
#include "library/name_order/viewer_project_sort.h"

namespace korvane {

// The home screen's three sections: cloud projects, team-shared projects, local files.
enum class ViewerHomeSection { cloud, teams, local };

// Which home sections are expanded and how each list, and the unorganized photos, are sorted.
// The defaults: everything collapsed, every list newest first.
struct ViewerHomeSectionPreferences
{
    bool cloud = false;
    bool teams = false;
    bool local = false;
    ViewerProjectSort cloudSort = ViewerProjectSort::newestFirst;
    ViewerProjectSort teamsSort = ViewerProjectSort::newestFirst;
    ViewerProjectSort localSort = ViewerProjectSort::newestFirst;
    ViewerProjectSort unorganizedSort = ViewerProjectSort::newestFirst;

    bool isExpanded(ViewerHomeSection section) const;
    ViewerProjectSort sortOf(ViewerHomeSection section) const;
    ViewerHomeSectionPreferences withExpanded(ViewerHomeSection section, bool expanded) const;
    ViewerHomeSectionPreferences withSort(ViewerHomeSection section, ViewerProjectSort sort) const;
    ViewerHomeSectionPreferences withUnorganizedSort(ViewerProjectSort sort) const;

    // The "sections" object: three booleans.
    Json toJson() const;
    // The "sorting" object: the names of the four sorts.
    Json sortingJson() const;

    bool operator==(const ViewerHomeSectionPreferences &) const = default;
};

} // namespace korvane
