#pragma once

#include "base/instant.h"
#include "library/name_order/viewer_project_sort.h"
#include "teams/viewer_shared_projects_rules.h"
#include "teams/viewer_team_overview.h"
#include "teams/viewer_team_project_notifications.h"
#include "teams/viewer_team_shared_project.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace korvane {

class LibrarySectionHeader;
class ViewerLoadingBar;
class ViewerModalDialog;
class ViewerProjectSortButton;
class ViewerSharedProjectCard;
class ViewerSharedProjectPreviewGateway;
class ViewerSharedProjectPreviews;

// Everything the panel shows and does, set by the page on every build.
struct ViewerSharedProjectsPanelInputs
{
    std::optional<ViewerTeamOverview> overview; // none until first loaded
    QList<ViewerTeamSharedProject> projects;
    bool loading = false;
    std::optional<QString> error;
    std::optional<QString> openingKey; // the identity of the project being opened
    std::function<void()> onManage;
    std::function<void()> onRefresh;
    // None when the cloud connection cannot download shared projects.
    std::function<void(const ViewerTeamSharedProject &project)> onOpen;
    ViewerTeamProjectNotifications notifications;
    std::function<void()> onMarkRead;
    std::optional<QString> focusedTeamId;
    std::function<void()> onShowAll;
    bool expanded = false;
    std::function<void()> onToggleExpanded;
    ViewerSharedProjectPreviewGateway *previewGateway = nullptr;
    std::optional<QString> accountId;
    ViewerProjectSort sort = ViewerProjectSort::newestFirst;
    std::function<void(ViewerProjectSort sort)> onSortChanged;

    // Opening and "Dostop" are allowed: an open action, nothing opening and nothing loading.
    bool cardActionsEnabled() const { return onOpen && !openingKey && !loading; }
};

// The home screen's section "Ekipe in skupni projekti": the projects teams share with the
// signed-in user, grouped by team in the section's order, as picture cards with their news
// badges; the header leads to the team dialog (with the pending invitations counted), orders
// and reloads; the body tells what is focused, pending, new, loading, failed or empty. The
// panel asks the backend for nothing but the card pictures, through the preview gateway it is
// given (ViewerSharedProjectPreviews); all else comes in with the inputs. UI thread.
class ViewerSharedProjectsPanel : public QWidget
{
public:
    // `now` is the clock of the pictures' attempt times; the system clock when none is given.
    explicit ViewerSharedProjectsPanel(
        std::function<Instant()> now = {}, QWidget *parent = nullptr);
    ~ViewerSharedProjectsPanel() override;

    void setInputs(ViewerSharedProjectsPanelInputs inputs);
    const ViewerSharedProjectsPanelInputs &inputs() const { return m_inputs; }

    ViewerSharedProjectPreviews &previews() const { return *m_previews; }
    // The groups shown now, and the card of a project in the group of its team.
    const QList<ViewerSharedProjectGroup> &groups() const { return m_groups; }
    ViewerSharedProjectCard *card(const QString &identity) const { return m_cards.value(identity); }
    QWidget *groupGrid(const QString &teamId) const;
    QWidget *body() const { return m_body; }
    QPushButton *manageButton() const { return m_manage; }
    QToolButton *refreshButton() const { return m_refresh; }
    // The access sheet shown last, while it is open.
    ViewerModalDialog *accessSheet() const { return m_accessSheet; }

private:
    void build();
    void buildBody(QVBoxLayout *column);
    void updateHeader();
    void updateBody();
    void updateGroups();
    void updateCards();
    void refreshClicked();
    void showAccess(const QString &identity);

    ViewerSharedProjectsPanelInputs m_inputs;
    ViewerSharedProjectPreviews *m_previews;
    QList<ViewerSharedProjectGroup> m_groups;
    QHash<QString, ViewerSharedProjectCard *> m_cards;
    QHash<QString, QWidget *> m_grids; // by team id
    QStringList m_laidOut; // the teams and cards the groups were laid out for
    QPointer<ViewerModalDialog> m_accessSheet;

    LibrarySectionHeader *m_header = nullptr;
    QPushButton *m_manage = nullptr;
    ViewerProjectSortButton *m_sort = nullptr;
    QToolButton *m_refresh = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_focus = nullptr;
    QLabel *m_focusName = nullptr;
    QPushButton *m_invitations = nullptr;
    QWidget *m_news = nullptr;
    QLabel *m_newsText = nullptr;
    ViewerLoadingBar *m_loading = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_empty = nullptr;
    QWidget *m_groupsHolder = nullptr;
};

} // namespace korvane
