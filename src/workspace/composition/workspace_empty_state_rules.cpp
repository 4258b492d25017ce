/*
 * Chooses the empty panel's title and hint from plain facts and decides whether its buttons show.
 */
#include "workspace/composition/workspace_empty_state_rules.h"

namespace korvane {

using namespace Qt::StringLiterals;

// The first matching case wins: a selected space's name comes before the request to choose a
// photo, even when the project has captures.
WorkspaceEmptyState workspaceEmptyStateFor(const WorkspaceEmptyFacts &facts)
{
    WorkspaceEmptyState state;
    const QString ready = u"Projekt je pripravljen za fotografije"_s;
    if (facts.selectedSpaceName) {
        state.title = *facts.selectedSpaceName;
        state.hint = u"Ta prostor še nima fotografij ali meritev. V aplikaciji Korvane na telefonu "
                     u"odpri isti projekt in prostor."_s;
    } else if (facts.hasCaptures) {
        state.title = u"Izberi fotografijo"_s;
        state.hint = u"Za ogled izberi fotografijo v levem panelu."_s;
    } else if (facts.editMode && facts.canEdit) {
        state.title = ready;
        state.hint = u"Dodaj prvo fotografijo ali uvozi tloris projekta."_s;
    } else {
        state.title = ready;
        state.hint = u"Ta projekt še nima fotografij ali tlorisov."_s;
    }
    // Decided apart from the texts, so the buttons can also appear under a space's name.
    state.showButtons = facts.editMode && facts.canEdit && facts.canMutateCloudProject;
    return state;
}

} // namespace korvane
