#pragma once

#include "cloud/viewer_cloud_account.h"

#include <QSet>
#include <QString>

#include <optional>

namespace korvane {

class CloudAccountState;
class CloudLibraryState;
class CloudRefreshController;
class KorvaneViewerPage;
struct CloudSyncParts;

// Follows the signed-in account: every tab's unsent edits are saved as drafts before anything
// is cleared and restored afterwards; when the account's id changed, everything of the previous
// account is emptied in the order the parts expect (drafts, home sections, teams and their
// tabs, then in one screen update the busy flag's holder, the account, edit mode, the library,
// the home screen and the inbox), and the refresh cycle starts again for the new account. A
// new report of the same account keeps all cloud, team and home state. Runs without any wait,
// so no other page work interleaves. Owned by the page's cloud synchronisation.
class CloudAccountController
{
public:
    CloudAccountController(KorvaneViewerPage &page, CloudAccountState &account,
        CloudLibraryState &library, CloudRefreshController &refresh, CloudSyncParts &parts);

    void handleCloudAccountChanged(const std::optional<ViewerCloudAccount> &account);
    // After a sign-in, whatever its account: the sections whose last load failed asking for a
    // sign-in (the cloud library, the inbox, the team projects) load again, visibly. An account
    // change has emptied them already, so this loads nothing twice.
    void handleCloudSignIn();
    // Closes every team-shared tab whose identity is not in `allowed`; when the shown tab goes,
    // the home screen shows with the first remaining tab behind it.
    void dropSharedSessions(const QSet<QString> &allowed = {});

private:
    void persistEveryDraft();
    void emptyTeams();
    // Step 7: one screen update.
    void install(const std::optional<ViewerCloudAccount> &account, bool changed);
    void leaveEditMode();
    bool holdsDirtyEdits() const;

    KorvaneViewerPage &m_page;
    CloudAccountState &m_account;
    CloudLibraryState &m_library;
    CloudRefreshController &m_refresh;
    CloudSyncParts &m_parts;
};

} // namespace korvane
