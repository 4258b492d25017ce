/*
 * Builds all fixed widgets once in the constructor and afterwards refreshes them from m_inputs.
 * setInputs replaces m_inputs, then runs updateHeader and updateBody and passes the projects on to
 * the preview store. updateBody derives m_groups, and through updateGroups and updateCards brings
 * the cards into line with it. Cards live in m_cards by project identity and survive a regrouping,
 * while the team blocks and m_grids are thrown away and rebuilt. Click handlers read m_inputs when
 * they fire, so they need no reconnecting, and they report to the page instead of changing the
 * inputs themselves.
 */
#include "teams/screens/viewer_shared_projects_panel.h"

#include "base/guarded_call.h"
#include "cloud/screens/cloud_screen_parts.h"
#include "home/card_grid_layout.h"
#include "home/library_section_header.h"
#include "library/viewer_library_section_panel.h"
#include "library/viewer_project_sort_button.h"
#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"
#include "shell/viewer_loading_bar.h"
#include "teams/screens/team_glyphs_p.h"
#include "teams/screens/viewer_shared_project_access_sheet.h"
#include "teams/screens/viewer_shared_project_card.h"
#include "teams/viewer_shared_project_previews.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

// A copy of the action, with copies of its arguments: it may give the panel new inputs.
template <typename Signature, typename... Arguments>
void callPanel(const std::function<Signature> &action, Arguments... arguments)
{
    // Arguments taken by value are detached from their source: the project passed by a card's open
    // action is captured in a lambda that updateCards replaces once new inputs arrive.
    guardedCallCopy(logFailure, action, std::move(arguments)...);
}

QLabel *panelBoldText(const QString &text)
{
    QLabel *label = cloudText(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

ViewerSharedProjectsPanel::ViewerSharedProjectsPanel(std::function<Instant()> now, QWidget *parent)
    : QWidget(parent)
    , m_previews(new ViewerSharedProjectPreviews(std::move(now), this))
{
    setObjectName(QStringLiteral("home-shared-projects"));
    // build() already runs updateHeader and updateBody on the default inputs, so m_previews has to
    // exist before it.
    build();
    // A changed picture alters what cards show but not their grouping, so updateCards is enough
    // and the layouts stay untouched.
    connect(m_previews, &ViewerSharedProjectPreviews::changed, this, [this] { updateCards(); });
}

ViewerSharedProjectsPanel::~ViewerSharedProjectsPanel()
{
    // The store is a child of the panel and would be deleted only in the base destructor, after
    // m_groups and m_cards are gone. Disposing of it here happens while those members still exist.
    m_previews->dispose();
}

void ViewerSharedProjectsPanel::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget; // the section panel takes it over
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    m_manage = cloudButton(viewerTeamManageLabel(0), QStringLiteral("home-team-manage"),
        ViewerButtonKind::outlined, teamGlyphs::manageAccounts);
    connect(m_manage, &QPushButton::clicked, this, [this] { callPanel(m_inputs.onManage); });
    // The section orders by dates and names, never by opening.
    m_sort = new ViewerProjectSortButton(
        m_inputs.sort, [this](ViewerProjectSort sort) { callPanel(m_inputs.onSortChanged, sort); },
        QStringLiteral("teams"), false);
    m_refresh = cloudIconButton(cloudGlyphs::refresh, QStringLiteral("Osveži skupne projekte"),
        QStringLiteral("home-team-refresh"));
    connect(m_refresh, &QToolButton::clicked, this, [this] { refreshClicked(); });
    LibrarySectionHeaderInputs header;
    header.icon = teamGlyphs::groups;
    header.title = QStringLiteral("Ekipe in skupni projekti");
    header.actions = { m_manage, m_sort, m_refresh };
    header.expanded = m_inputs.expanded;
    // Nothing is flipped locally: the body opens or closes when the page answers with a setInputs
    // whose `expanded` has changed. The section panel below reports through the same action.
    header.onToggle = [this] { callPanel(m_inputs.onToggleExpanded); };
    header.toggleKey = QStringLiteral("home-section-teams-toggle");
    m_header = new LibrarySectionHeader(std::move(header), content);
    column->addWidget(m_header);

    m_body = new QWidget(content);
    m_body->setObjectName(QStringLiteral("home-team-body"));
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(14);
    buildBody(body);
    column->addWidget(m_body);

    auto *panel = new ViewerLibrarySectionPanel(
        content, [this] { callPanel(m_inputs.onToggleExpanded); }, this);
    panel->setObjectName(QStringLiteral("viewer-tarnel-teams-panel"));
    outer->addWidget(panel);
    outer->addStretch();
    // Both updates dereference the widgets made above, so they come last. They fill in the texts
    // left blank so far and hide the rows that do not apply.
    updateHeader();
    updateBody();
}

// Creates every optional row up front, in the order shown from top to bottom. updateBody later
// only sets their text and visibility, so a new state needs no change to this layout.
void ViewerSharedProjectsPanel::buildBody(QVBoxLayout *column)
{
    const ColorScheme &colors = themeOf(this).colorScheme;
    column->addWidget(
        cloudMutedText(QStringLiteral("S svojim računom vidiš projekte, ki so ti jih "
                                      "dodelile ekipe. Dostop se preveri ob odprtju."),
            this));

    m_focus = new QWidget(m_body);
    m_focus->setObjectName(QStringLiteral("home-team-focus"));
    auto *focus = new QHBoxLayout(m_focus);
    focus->setContentsMargins(0, 0, 0, 0);
    focus->setSpacing(12);
    m_focusName = panelBoldText(QString());
    focus->addWidget(m_focusName);
    QPushButton *showAll = cloudButton(QStringLiteral("Prikaži vse skupne projekte"),
        QStringLiteral("home-team-clear-focus"), ViewerButtonKind::text, 0, m_focus);
    connect(showAll, &QPushButton::clicked, this, [this] { callPanel(m_inputs.onShowAll); });
    focus->addWidget(showAll);
    focus->addStretch();
    column->addWidget(m_focus);

    m_invitations = cloudButton(QString(), QStringLiteral("home-team-invitations"),
        ViewerButtonKind::outlined, teamGlyphs::mail, m_body);
    connect(m_invitations, &QPushButton::clicked, this, [this] { callPanel(m_inputs.onManage); });
    column->addWidget(m_invitations, 0, Qt::AlignLeft);

    m_news = new QWidget(m_body);
    m_news->setObjectName(QStringLiteral("home-team-notifications"));
    auto *news = new QHBoxLayout(m_news);
    news->setContentsMargins(0, 0, 0, 0);
    news->setSpacing(10);
    news->addWidget(cloudGlyphLabel(teamGlyphs::bell, 20, colors.primary));
    m_newsText = cloudText(QString());
    news->addWidget(m_newsText, 1);
    QPushButton *read = cloudButton(QStringLiteral("Označi kot prebrano"),
        QStringLiteral("home-team-notifications-read"), ViewerButtonKind::text, 0, m_news);
    connect(read, &QPushButton::clicked, this, [this] { callPanel(m_inputs.onMarkRead); });
    news->addWidget(read);
    column->addWidget(m_news);

    m_loading = new ViewerLoadingBar(
        std::nullopt, ViewerLoadingBar::defaultBarHeight, QStringLiteral("Nalaganje"), m_body);
    column->addWidget(m_loading);

    m_error = cloudText(QString());
    m_error->setObjectName(QStringLiteral("home-team-error"));
    QPalette error = m_error->palette();
    error.setColor(QPalette::WindowText, colors.error);
    m_error->setPalette(error);
    column->addWidget(m_error);

    m_empty = cloudMutedText(QString(), this);
    m_empty->setObjectName(QStringLiteral("home-team-empty"));
    column->addWidget(m_empty);

    // This holder stays for the panel's lifetime. updateGroups empties and refills its layout, and
    // also uses it as a temporary parent for cards without a grid.
    m_groupsHolder = new QWidget(m_body);
    m_groupsHolder->setObjectName(QStringLiteral("home-team-groups"));
    auto *groups = new QVBoxLayout(m_groupsHolder);
    groups->setContentsMargins(0, 0, 0, 0);
    groups->setSpacing(20);
    column->addWidget(m_groupsHolder);
}

void ViewerSharedProjectsPanel::setInputs(ViewerSharedProjectsPanelInputs inputs)
{
    m_inputs = std::move(inputs);
    updateHeader();
    updateBody();
    // Comes after updateBody so that a `changed` signal raised during this call finds m_groups and
    // m_cards already matching the new projects. Until then the cards show what the store held
    // before.
    m_previews->setInputs({ m_inputs.projects, m_inputs.accountId, m_inputs.previewGateway,
        m_inputs.expanded, m_inputs.error });
}

void ViewerSharedProjectsPanel::refreshClicked()
{
    if (m_inputs.loading) {
        return;
    }
    // Attempts are forgotten before the page is asked to reload, since onRefresh may call
    // setInputs straight away and so reach the store within the call.
    m_previews->forgetAttempts();
    callPanel(m_inputs.onRefresh);
}

void ViewerSharedProjectsPanel::updateHeader()
{
    m_manage->setText(viewerTeamManageLabel(viewerPendingInvitationCount(m_inputs.overview)));
    m_sort->setSort(m_inputs.sort);
    m_refresh->setEnabled(!m_inputs.loading);
    m_header->setExpanded(m_inputs.expanded);
}

void ViewerSharedProjectsPanel::updateBody()
{
    m_body->setVisible(m_inputs.expanded);
    // Computed even while the body is hidden, so the cards are current when it opens. The count
    // and updateGroups below both read this result.
    m_groups = viewerSharedProjectGroups(m_inputs.projects, m_inputs.focusedTeamId, m_inputs.sort);
    const bool focused = m_inputs.focusedTeamId.has_value();
    m_focus->setVisible(focused);
    if (focused) {
        m_focusName->setText(QStringLiteral("Izbrana ekipa: ")
            + viewerFocusedTeamName(*m_inputs.focusedTeamId, m_inputs.projects, m_inputs.overview));
    }
    const qsizetype pending = viewerPendingInvitationCount(m_inputs.overview);
    m_invitations->setVisible(pending > 0);
    m_invitations->setText(viewerTeamInvitationsLabel(pending));
    m_news->setVisible(m_inputs.notifications.count() > 0);
    m_newsText->setText(viewerSharedNewsText(m_inputs.notifications));
    m_loading->setVisible(m_inputs.loading);
    m_error->setVisible(m_inputs.error.has_value());
    m_error->setText(m_inputs.error.value_or(QString()));
    // Counts the projects in the groups, not m_inputs.projects, so anything the grouping leaves
    // out is not counted. Groups of 3 and 1 projects give 4.
    qsizetype shown = 0;
    for (const ViewerSharedProjectGroup &group : std::as_const(m_groups)) {
        shown += group.projects.size();
    }
    // hasTeams is false both before the overview has loaded and when it lists no teams;
    // overviewKnown tells the two apart.
    const std::optional<QString> empty = viewerSharedEmptyText({ .loading = m_inputs.loading,
        .failed = m_inputs.error.has_value(),
        .overviewKnown = m_inputs.overview.has_value(),
        .hasTeams = m_inputs.overview && !m_inputs.overview->teams.isEmpty(),
        .teamFocused = focused,
        .shown = shown });
    m_empty->setVisible(empty.has_value());
    m_empty->setText(empty.value_or(QString()));
    updateGroups();
}

// Null for a team without a group at present. The pointer is good only until the next regrouping,
// which deletes the grids.
QWidget *ViewerSharedProjectsPanel::groupGrid(const QString &teamId) const
{
    return m_grids.value(teamId);
}

void ViewerSharedProjectsPanel::updateGroups()
{
    QSet<QString> shown;
    for (const ViewerSharedProjectGroup &group : std::as_const(m_groups)) {
        for (const ViewerTeamSharedProject &project : group.projects) {
            shown.insert(project.identity());
        }
    }
    // Cards of projects no longer in a group go first, so the steps below handle only cards that
    // stay. erase returns the next entry, which is why only the other branch advances.
    for (auto card = m_cards.begin(); card != m_cards.end();) {
        if (shown.contains(card.key())) {
            ++card;
        } else {
            delete card.value();
            card = m_cards.erase(card);
        }
    }
    // The groups are laid out anew when teams, names or the order of cards changed; the cards
    // themselves stay, with their pictures.
    QStringList signature;
    // Team t1 named Alfa with projects a and b gives "t1<tab>Alfa", "a", "b". Swapping a and b
    // changes the list and forces a new layout; a new badge or picture does not.
    for (const ViewerSharedProjectGroup &group : std::as_const(m_groups)) {
        signature.append(group.teamId + u'\t' + group.teamName);
        for (const ViewerTeamSharedProject &project : group.projects) {
            signature.append(project.identity());
        }
    }
    if (signature != m_laidOut) {
        // The cards must leave the old blocks before these are deleted: a widget deletes its
        // children, and m_cards would be left with dangling pointers. They stay hidden until they
        // are placed again.
        for (ViewerSharedProjectCard *card : std::as_const(m_cards)) {
            card->setParent(m_groupsHolder);
            card->hide();
        }
        QLayout *holder = m_groupsHolder->layout();
        // takeAt hands over the layout item but leaves its widget alive, so both are deleted here.
        // The entries in m_grids then point to deleted grids and are cleared as well.
        while (QLayoutItem *item = holder->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        m_grids.clear();
        for (const ViewerSharedProjectGroup &group : std::as_const(m_groups)) {
            auto *block = new QWidget(m_groupsHolder);
            block->setObjectName(QStringLiteral("home-team-group-") + group.teamId);
            auto *column = new QVBoxLayout(block);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(12);
            column->addWidget(panelBoldText(group.teamName + QStringLiteral(" – deljeno z mano")));
            auto *grid = new QWidget(block);
            grid->setObjectName(QStringLiteral("home-team-grid-") + group.teamId);
            new CardGridLayout(viewerSharedCardColumns, kViewerSharedCardGap, grid);
            column->addWidget(grid);
            holder->addWidget(block);
            m_grids.insert(group.teamId, grid);
        }
        m_laidOut = signature;
    }
    // Has to run before the placing loop: it creates the cards of new projects, without which the
    // lookup below would return null.
    updateCards();
    for (const ViewerSharedProjectGroup &group : std::as_const(m_groups)) {
        QWidget *grid = m_grids.value(group.teamId);
        for (const ViewerTeamSharedProject &project : group.projects) {
            ViewerSharedProjectCard *card = m_cards.value(project.identity());
            // After a regrouping every card has the holder as parent, so all are added again in
            // group order. With an unchanged signature they already sit in their grids and nothing
            // moves.
            if (card->parentWidget() != grid) {
                grid->layout()->addWidget(card);
                card->show();
            }
        }
    }
}

void ViewerSharedProjectsPanel::updateCards()
{
    // One value for all cards: while a single project is opening, the actions of the others are
    // disabled too.
    const bool enabled = m_inputs.cardActionsEnabled();
    for (const ViewerSharedProjectGroup &group : std::as_const(m_groups)) {
        for (const ViewerTeamSharedProject &project : group.projects) {
            const QString identity = project.identity();
            ViewerSharedProjectCardInputs card;
            card.project = project;
            // While an error is set, the cards get no preview, even if the store still has one.
            if (!m_inputs.error) {
                card.preview = m_previews->preview(identity);
            }
            card.badge = viewerSharedUnreadBadge(project, m_inputs.notifications);
            // An empty openingKey equals no identity, so with nothing opening this is false for
            // every card.
            card.opening = m_inputs.openingKey == identity;
            card.enabled = enabled;
            // The project is captured by copy because the lambda outlives both this loop and the
            // current project list. onOpen itself is looked up at the click.
            card.open = [this, project] { callPanel(m_inputs.onOpen, project); };
            card.showAccess = [this, identity] { showAccess(identity); };
            // A known card gets new inputs and keeps its widget; a new one waits in the holder
            // until updateGroups moves it to its grid.
            if (ViewerSharedProjectCard *shown = m_cards.value(identity)) {
                shown->setInputs(std::move(card));
            } else {
                m_cards.insert(
                    identity, new ViewerSharedProjectCard(std::move(card), m_groupsHolder));
            }
        }
    }
}

// Searches the current inputs by identity, so the sheet gets the project's latest data. If the
// project has gone in the meantime, nothing happens.
void ViewerSharedProjectsPanel::showAccess(const QString &identity)
{
    for (const ViewerTeamSharedProject &project : std::as_const(m_inputs.projects)) {
        if (project.identity() == identity) {
            // m_accessSheet is a QPointer and turns null by itself when the sheet is destroyed.
            m_accessSheet = showViewerSharedProjectAccess(this, project);
            return;
        }
    }
}

} // namespace korvane
