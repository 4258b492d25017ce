/*
 * Shows the cloud projects of the home screen and keeps its widgets in step with the inputs it is
 * given. The constructor builds the signed-out card and the body's blocks once; the header waits
 * for the first signed-in inputs. Each setInputs() stores the inputs, then updates the header,
 * then the body, while a keystroke in the search reruns only the body. The body is computed into
 * m_body first, and the grid, the archive and the visibility of the blocks are read from it.
 * Callbacks mostly look up their action in m_inputs when they fire, so they follow the latest
 * inputs without being connected again.
 */
#include "home/cloud_library_section.h"

#include "base/guarded_call.h"
#include "cloud/screens/cloud_screen_parts.h"
#include "cloud/screens/viewer_cloud_inbox_card.h"
#include "home/cloud_archive_section.h"
#include "home/cloud_card_grid.h"
#include "home/cloud_library_error.h"
#include "home/home_glyphs.h"
#include "home/home_notice.h"
#include "home/home_tab_order.h"
#include "home/library_section_header.h"
#include "home/signed_out_cloud_card.h"
#include "library/viewer_library_section_panel.h"
#include "library/viewer_project_sort_button.h"
#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"
#include "shell/viewer_loading_bar.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

// Calls a copy of an action of the inputs when it is given: the action may give the section new
// inputs while it runs. Nothing a callback throws leaves the screen.
template <typename Signature, typename... Arguments>
void call(const std::function<Signature> &action, Arguments... arguments)
{
    guardedCallCopy(logFailure, action, std::move(arguments)...);
}

// Ties an action to one project for a card's callback. The lambda holds its own copies, so it does
// not depend on the inputs' lists, which the next setInputs() replaces. An empty action must give
// back an empty function: a lambda around it would test as set, and the card could no longer tell
// that the action is missing.
std::function<void()> bound(
    const CloudLibrarySectionActions::ProjectAction &action, const ViewerCloudProject &project)
{
    if (!action) {
        return {};
    }
    return [action, project] { action(project); };
}

} // namespace

CloudLibrarySection::CloudLibrarySection(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("home-cloud-section"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_signedOut = new SignedOutCloudCard({}, this);
    layout->addWidget(m_signedOut);
    buildSignedIn();
    layout->addWidget(m_signedIn);
    // Has to come last, since setInputs() uses the search field and both the signed-out and
    // signed-in widgets. With no account it returns before the header, so m_header, m_sort and
    // m_refresh stay null until someone is signed in.
    setInputs({});
}

void CloudLibrarySection::buildSignedIn()
{
    auto *content = new QWidget(this); // the section panel takes it over
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    m_bodyWidget = new QWidget(content);
    buildBody(m_bodyWidget);
    column->addWidget(m_bodyWidget);
    // The content column holds only the body at this point. updateHeader() later inserts the
    // header above it, inside the same panel.
    auto *panel = new ViewerLibrarySectionPanel(
        content, [this] { call(m_inputs.actions.toggle); }, this);
    panel->setObjectName(QStringLiteral("viewer-tarnel-cloud-panel"));
    m_signedIn = panel;
}

// Creates the blocks once, in the order in which they appear from top to bottom. Which of them are
// visible, and the texts that vary, are left to showBody(); a new block needs a line there and, if
// it can take focus, one in tabStops().
void CloudLibrarySection::buildBody(QWidget *body)
{
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    const ColorScheme &colors = themeOf(this).colorScheme;

    m_email = cloudMutedText(QString(), this);
    m_email->setObjectName(QStringLiteral("home-cloud-account-email"));
    m_email->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(m_email);

    m_search = new QLineEdit(body);
    m_search->setObjectName(QStringLiteral("home-cloud-project-search"));
    m_search->setPlaceholderText(QStringLiteral("Išči projekte"));
    m_search->setAccessibleName(QStringLiteral("Išči projekte"));
    m_search->addAction(
        cloudGlyphIcon(homeGlyphs::search, colors.onSurfaceVariant), QLineEdit::LeadingPosition);
    QAction *clear = m_search->addAction(
        cloudGlyphIcon(materialIcons::close, colors.onSurfaceVariant), QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("home-cloud-project-search-clear"));
    clear->setToolTip(QStringLiteral("Počisti iskanje"));
    clear->setVisible(false);
    connect(clear, &QAction::triggered, m_search, &QLineEdit::clear);
    // Filtering needs no new inputs from the page: showBody() runs again on the stored m_inputs
    // with the new text. By the time the signal can fire, the blocks created further down exist.
    connect(m_search, &QLineEdit::textChanged, this, [this, clear](const QString &text) {
        clear->setVisible(!text.isEmpty()); // also for blanks only
        showBody();
    });
    column->addWidget(m_search);

    m_stale = new HomeNotice(cloudGlyphs::cloudOff, QStringLiteral("home-cloud-offline-cache"),
        HomeNotice::Tone::muted, body);
    // This text and those of the empty and no-match notices are fixed, so they are set once here.
    // The unavailable notice names projects and gets its text in showBody().
    m_stale->setText(
        QStringLiteral("Prikazane so zadnje shranjene kopije projektov. Arhiviranje in obnova "
                       "počakata na uspešno osvežitev."));
    column->addWidget(m_stale);
    m_unavailable = new HomeNotice(cloudGlyphs::syncProblem,
        QStringLiteral("home-cloud-unavailable-projects"), HomeNotice::Tone::muted, body);
    column->addWidget(m_unavailable);

    m_loading = new QWidget(body);
    m_loading->setObjectName(QStringLiteral("home-cloud-loading-status"));
    auto *loading = new QVBoxLayout(m_loading);
    loading->setContentsMargins(0, 0, 0, 0);
    loading->setSpacing(6);
    loading->addWidget(cloudMutedText(QStringLiteral("Osvežujem projekte …"), this));
    loading->addWidget(new ViewerLoadingBar(
        std::nullopt, ViewerLoadingBar::defaultBarHeight, QStringLiteral("Nalaganje"), m_loading));
    column->addWidget(m_loading);

    m_loadIssue = new CloudLibraryError(QStringLiteral("home-cloud-load-issue"), body);
    column->addWidget(m_loadIssue);
    m_error = new CloudLibraryError(QStringLiteral("home-cloud-action-error"), body);
    column->addWidget(m_error);

    m_empty = new HomeNotice(
        cloudGlyphs::cloud, QStringLiteral("home-cloud-empty"), HomeNotice::Tone::muted, body);
    m_empty->setText(QStringLiteral("V tem računu še ni varnostno kopiranih projektov. V "
                                    "aplikaciji Korvane na telefonu izberi »Varnostno kopiraj "
                                    "zdaj«."));
    column->addWidget(m_empty);
    m_noMatch = new HomeNotice(
        homeGlyphs::search, QStringLiteral("home-cloud-no-match"), HomeNotice::Tone::muted, body);
    m_noMatch->setText(QStringLiteral("Ni projektov, ki ustrezajo iskanju."));
    m_noMatch->setLiveRegion(true);
    column->addWidget(m_noMatch);

    // The grid is handed the column rule itself instead of a number, because the count depends on
    // a width that is not known here.
    m_grid = new CloudCardGrid(QStringLiteral("home-cloud-projects"), cloudGridColumns, body);
    column->addWidget(m_grid);
    m_archive = new CloudArchiveSection(body);
    column->addWidget(m_archive);
}

QString CloudLibrarySection::searchText() const
{
    return m_search->text();
}

// Takes the inputs by value and moves them into m_inputs before anything else, since the steps
// below and the callbacks read them from there. The header is updated before the body because
// showBody() ends by chaining the tab order, which includes the header's buttons.
void CloudLibrarySection::setInputs(CloudLibrarySectionInputs inputs)
{
    m_inputs = std::move(inputs);
    // Accounts are compared by id alone, so a changed e-mail keeps the search. Signing out counts
    // as a change too: going from account A to none and back to A clears the text.
    const std::optional<QString> accountId =
        m_inputs.account ? std::optional(m_inputs.account->id) : std::nullopt;
    if (accountId != m_accountId) {
        // Another account starts afresh, with an empty search.
        m_accountId = accountId;
        const QSignalBlocker quiet(m_search);
        m_search->clear();
    }
    const bool signedIn = m_inputs.account.has_value();
    m_signedOut->setVisible(!signedIn);
    // Set ahead of the early return below, as the signed-out card is the one in use when there is
    // no account.
    m_signedOut->setOnSignIn([this] { call(m_inputs.actions.signIn); });
    m_signedIn->setVisible(signedIn);
    if (!signedIn) {
        return;
    }
    updateHeader();
    m_email->setText(m_inputs.account->email);
    showBody();
}

// Rebuilds the header only when it must and otherwise adjusts it in place, so that ordinary
// updates do not replace buttons the user may be focused on.
void CloudLibrarySection::updateHeader()
{
    // Whether m_create exists records the canCreate value the header was built with, so no
    // separate flag is kept. A rebuild happens the first time and whenever that value flips, for
    // example from a header with three buttons to one with two.
    const bool rebuild = !m_header || bool(m_create) != m_inputs.canCreate;
    if (rebuild) {
        delete m_header;
        // Cleared because the code below makes a new button only when canCreate is set; the null
        // is then what marks a header without one. m_sort and m_refresh are replaced on each
        // rebuild.
        m_create = nullptr;
        QList<QWidget *> actions;
        m_sort = new ViewerProjectSortButton(
            m_inputs.sort,
            [this](ViewerProjectSort sort) { call(m_inputs.actions.sortChanged, sort); },
            QStringLiteral("cloud"), false);
        actions.append(m_sort);
        if (m_inputs.canCreate) {
            m_create = cloudIconButton(homeGlyphs::add, QStringLiteral("Nov projekt"),
                QStringLiteral("home-cloud-create-project"));
            connect(m_create, &QToolButton::clicked, this, [this] {
                // Asked again at the click, against the inputs of that moment, by the same rule
                // that enables the button below. Refresh does likewise.
                if (canStartCloudCreate(m_inputs)) {
                    call(m_inputs.actions.create);
                }
            });
            actions.append(m_create);
        }
        m_refresh = cloudIconButton(cloudGlyphs::refresh, QStringLiteral("Osveži projekte"),
            QStringLiteral("home-cloud-refresh"));
        connect(m_refresh, &QToolButton::clicked, this, [this] {
            if (canRefreshCloud(m_inputs)) {
                call(m_inputs.actions.refresh);
            }
        });
        actions.append(m_refresh);
        LibrarySectionHeaderInputs header;
        header.icon = cloudGlyphs::cloud;
        header.title = QStringLiteral("Moji projekti iz Korvane Cloud");
        header.actions = actions;
        header.expanded = m_inputs.expanded;
        header.onToggle = [this] { call(m_inputs.actions.toggle); };
        header.toggleKey = QStringLiteral("home-section-cloud-toggle");
        m_header = new LibrarySectionHeader(std::move(header), m_bodyWidget->parentWidget());
        // The cast relies on buildSignedIn() having given this parent a QVBoxLayout; another
        // layout type there would make it invalid. Position 0 puts the header above the body.
        static_cast<QVBoxLayout *>(m_bodyWidget->parentWidget()->layout())
            ->insertWidget(0, m_header);
    }
    // Runs after a rebuild as well as without one, so expansion, sort order and button states
    // follow each set of inputs.
    m_header->setExpanded(m_inputs.expanded);
    m_sort->setSort(m_inputs.sort);
    if (m_create) {
        m_create->setEnabled(canStartCloudCreate(m_inputs));
    }
    m_refresh->setEnabled(canRefreshCloud(m_inputs));
}

// Recomputes the body from the stored inputs and the current search text. Both setInputs() and the
// search field call it, so it must not assume that the inputs are new.
void CloudLibrarySection::showBody()
{
    if (!m_inputs.account) {
        return;
    }
    m_bodyWidget->setVisible(m_inputs.expanded);
    // A collapsed section does no filtering and builds no cards. Expanding arrives through
    // setInputs(), which comes back here and catches up with whatever the search field then holds.
    if (!m_inputs.expanded) {
        return;
    }
    // Must precede everything below, including updateGrid() and updateArchive(), which read m_body
    // and take no arguments.
    m_body = cloudSectionBody(m_inputs, m_search->text());
    m_stale->setVisible(m_body.staleNotice);
    m_unavailable->setVisible(m_body.unavailableNotice);
    m_unavailable->setText(homeUnavailableProjectsText(m_body.shownUnavailableProjects));
    m_loading->setVisible(m_body.loadingLine);
    m_loadIssue->setVisible(m_body.loadIssueCard);
    // The flag is set only when loadIssue holds a value, which is what allows the dereference. The
    // same holds for errorCard and errorText below.
    if (m_body.loadIssueCard) {
        const CloudLoadIssueText text = cloudLoadIssueText(*m_inputs.loadIssue);
        // The callback has to agree with the button's text, so both follow signsIn: an expired
        // sign-in leads to signIn, and any other issue to refresh.
        m_loadIssue->setFailure(text.message, text.button, text.signsIn,
            text.signsIn ? std::function<void()>([this] { call(m_inputs.actions.signIn); })
                         : std::function<void()>([this] { call(m_inputs.actions.refresh); }));
    }
    m_error->setVisible(m_body.errorCard);
    if (m_body.errorCard) {
        m_error->setFailure(*m_inputs.errorText, QStringLiteral("Poskusi znova"), false,
            [this] { call(m_inputs.actions.refresh); });
    }
    m_empty->setVisible(m_body.emptyState);
    m_noMatch->setVisible(m_body.noMatch);
    updateGrid();
    updateArchive();
    // Cards made now join the end of the window's chain; Tab keeps to the order shown.
    chainTabOrder(tabStops());
}

// The order of the calls is the order Tab follows, so a block moved in the layout has to move here
// too. The header's buttons are listed ahead of the header. Depending on the inputs, m_create and
// m_inboxCard can be null.
QList<QWidget *> CloudLibrarySection::tabStops() const
{
    QList<QWidget *> stops;
    appendTabStops(stops, m_signedOut);
    appendTabStops(stops, m_sort);
    appendTabStops(stops, m_create);
    appendTabStops(stops, m_refresh);
    appendTabStops(stops, m_header);
    for (QWidget *block : { static_cast<QWidget *>(m_email), static_cast<QWidget *>(m_search),
             static_cast<QWidget *>(m_stale), static_cast<QWidget *>(m_unavailable),
             static_cast<QWidget *>(m_loadIssue), static_cast<QWidget *>(m_error),
             static_cast<QWidget *>(m_empty), static_cast<QWidget *>(m_noMatch) }) {
        appendTabStops(stops, block);
    }
    appendTabStops(stops, m_inboxCard.data());
    for (CloudProjectCard *card : m_grid->cards()) {
        appendTabStops(stops, card);
    }
    appendTabStops(stops, m_archive);
    return stops;
}

CloudProjectCardInputs CloudLibrarySection::cardInputs(
    const ViewerCloudProject &project, bool archived) const
{
    const CloudLibrarySectionActions &actions = m_inputs.actions;
    const QString &id = project.projectId;
    CloudProjectCardInputs card;
    card.project = project;
    // Looked up only when present, so that a project without a preview leaves the field at its
    // default instead of getting a default-made preview. Covers work the same way.
    if (m_inputs.previews.contains(id)) {
        card.preview = m_inputs.previews.value(id);
    }
    if (m_inputs.covers.contains(id)) {
        card.cover = m_inputs.covers.value(id);
    }
    card.previewLoading = m_inputs.previewLoading.contains(id);
    // An empty optional equals no id, so no card is marked while nothing is opening. Only the card
    // with the matching id shows the activity, whereas cardsEnabled() applies to all cards alike.
    card.opening = m_inputs.openingId == id;
    card.acting = m_inputs.actingId == id;
    card.enabled = m_inputs.cardsEnabled();
    card.archived = archived;
    card.offline = m_inputs.fromCache;
    card.open = bound(actions.open, project);
    card.saveCopy = bound(actions.saveCopy, project);
    card.history = bound(actions.history, project);
    card.chooseCover = bound(actions.chooseCover, project);
    // One callback serves both directions: an archived card restores and an active one archives.
    // Sharing is offered on active cards only.
    card.toggleArchive = bound(archived ? actions.restore : actions.archive, project);
    if (!archived) {
        card.share = bound(actions.share, project);
    }
    return card;
}

void CloudLibrarySection::updateGrid()
{
    m_grid->setVisible(m_body.grid);
    QList<CloudProjectCardInputs> cards;
    for (const ViewerCloudProject &project : std::as_const(m_body.shownProjects)) {
        cards.append(cardInputs(project, false));
    }
    QWidget *leading = nullptr;
    if (m_body.inboxCardShown) {
        const HomeInboxCardInputs &inbox = *m_inputs.inboxCard;
        const bool opens = bool(inbox.onOpen);
        // The inbox card is kept across updates, also while typing in the search, and remade only
        // when its photos or its ability to open change. The pointer is a QPointer, so a card that
        // has been destroyed reads as null and is made again.
        if (!m_inboxCard || m_inboxCaptures != inbox.captures || m_inboxOpens != opens) {
            m_inboxCaptures = inbox.captures;
            m_inboxOpens = opens;
            // Without an open action (the page is busy or opening a project) it is inert.
            std::function<void()> open;
            if (opens) {
                // Looks up onOpen at the click instead of capturing it. That is why comparing
                // m_inboxOpens is enough above: a different function in new inputs is picked up by
                // the existing card.
                open = [this] {
                    // The inputs may have lost the inbox card since this callback was made, so the
                    // optional is checked before use.
                    if (m_inputs.inboxCard) {
                        call(m_inputs.inboxCard->onOpen);
                    }
                };
            }
            m_inboxCard = new ViewerCloudInboxCard(inbox.captures, std::move(open), m_grid);
        }
        leading = m_inboxCard;
    }
    // The inbox card goes in separately from the project cards, as the leading one; null means
    // that there is none.
    m_grid->setCards(cards, leading);
}

void CloudLibrarySection::updateArchive()
{
    // Present whenever the owner has archived projects; hidden while none matches, keeping its
    // state.
    m_archive->setVisible(m_body.archiveVisible);
    // Without archived projects the section has just been hidden, because a visible archive needs
    // at least one match. If there are some but none matches, the code goes on and passes an empty
    // card list.
    if (!m_body.archivePresent) {
        return;
    }
    CloudArchiveSectionInputs archive;
    for (const ViewerCloudProject &project : std::as_const(m_body.shownArchivedProjects)) {
        archive.cards.append(cardInputs(project, true));
    }
    // The page owns the expanded state: it comes in with the inputs, and a toggle is only reported
    // back through the action.
    archive.expanded = m_inputs.archiveExpanded;
    archive.onExpanded = [this](
                             bool expanded) { call(m_inputs.actions.archiveExpanded, expanded); };
    m_archive->setInputs(std::move(archive));
}

} // namespace korvane
