/*
 * Reads and changes the home sections' expanded flags and sorts, and writes them as JSON. The
 * `with` methods return a changed copy and leave the object as it was, so a caller must keep the
 * result. The unorganized photos have a sort but no section, hence their own method and their key
 * in the sorting object alone.
 */
#include "library/name_order/viewer_home_section_preferences.h"

namespace korvane {

bool ViewerHomeSectionPreferences::isExpanded(ViewerHomeSection section) const
{
    switch (section) {
    case ViewerHomeSection::cloud:
        return cloud;
    case ViewerHomeSection::teams:
        return teams;
    case ViewerHomeSection::local:
        return local;
    }
    // Reached only by a value outside the enum, as the switch covers all three; it then counts as
    // collapsed.
    return false;
}

ViewerProjectSort ViewerHomeSectionPreferences::sortOf(ViewerHomeSection section) const
{
    switch (section) {
    case ViewerHomeSection::cloud:
        return cloudSort;
    case ViewerHomeSection::teams:
        return teamsSort;
    case ViewerHomeSection::local:
        return localSort;
    }
    return ViewerProjectSort::newestFirst;
}

ViewerHomeSectionPreferences ViewerHomeSectionPreferences::withExpanded(
    ViewerHomeSection section, bool expanded) const
{
    // The conditional below yields a reference to one field of the copy, which the assignment then
    // sets: `teams` with true on the defaults gives teams true and leaves cloud and local false.
    ViewerHomeSectionPreferences copy = *this;
    (section == ViewerHomeSection::cloud          ? copy.cloud
            : section == ViewerHomeSection::teams ? copy.teams
                                                  : copy.local) = expanded;
    return copy;
}

ViewerHomeSectionPreferences ViewerHomeSectionPreferences::withSort(
    ViewerHomeSection section, ViewerProjectSort sort) const
{
    ViewerHomeSectionPreferences copy = *this;
    (section == ViewerHomeSection::cloud          ? copy.cloudSort
            : section == ViewerHomeSection::teams ? copy.teamsSort
                                                  : copy.localSort) = sort;
    return copy;
}

ViewerHomeSectionPreferences ViewerHomeSectionPreferences::withUnorganizedSort(
    ViewerProjectSort sort) const
{
    ViewerHomeSectionPreferences copy = *this;
    copy.unorganizedSort = sort;
    return copy;
}

Json ViewerHomeSectionPreferences::toJson() const
{
    return Json{ { "cloud", cloud }, { "teams", teams }, { "local", local } };
}

Json ViewerHomeSectionPreferences::sortingJson() const
{
    // Sorts are written by name rather than number, in the spelling `viewerProjectSortFromName`
    // reads back.
    return Json{ { "cloud", jsonString(viewerProjectSortName(cloudSort)) },
        { "teams", jsonString(viewerProjectSortName(teamsSort)) },
        { "local", jsonString(viewerProjectSortName(localSort)) },
        { "unorganized", jsonString(viewerProjectSortName(unorganizedSort)) } };
}

} // namespace korvane
