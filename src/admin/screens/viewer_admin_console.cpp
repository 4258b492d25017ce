/*
 * Shows an administrator the user accounts as a searchable, paged list of cards, with installed
 * versions, usage figures on request and buttons that open the account dialog. Fields hold the
 * state and render() redraws the widgets from them, so a step changes fields first and renders
 * after. load() checks the administrator right, reads one page of users, then starts a separate
 * read of their installations. Page and installation answers carry the generation they were
 * started under, and isCurrent() rejects those outdated by a newer load, a block or closing. Loss
 * of the account or the right ends in block(), which wipes the data and swaps in a notice.
 */
#include "admin/screens/viewer_admin_console.h"

#include "admin/screens/admin_pager.h"
#include "admin/screens/admin_screen_parts.h"
#include "admin/screens/viewer_account_admin_dialog.h"
#include "admin/screens/viewer_user_installations.h"
#include "admin/viewer_administration_service.h"
#include "cloud/screens/cloud_screen_async.h"
#include "cloud/screens/cloud_screen_parts.h"
#include "cloud/viewer_admin_console_exception.h"
#include "look/viewer_tarnel_surface.h"
#include "shell/viewer_loading_bar.h"
#include "shell/viewer_loading_indicator.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace korvane {

namespace {

// Upper limits rather than fixed sizes: frameOptions() passes the widths and the height as
// maxWidth and maxHeight, with the narrower one for the blocked notice.
constexpr int kConsoleWidth = 980;
constexpr int kConsoleHeight = 820;
constexpr int kBlockedWidth = 620;
constexpr int kCardSpacing = 10;

// A missing time becomes a dash, so the line on the card keeps its shape for an account without a
// recorded sign-in.
QString dateOrDash(const std::optional<Instant> &time)
{
    return time ? formatAdminDate(*time) : QStringLiteral("—");
}

// The weight is changed on a copy of the label's font and set back, which keeps the family and
// size that cloudText() chose.
QLabel *boldNumber(qint64 number)
{
    QLabel *label = cloudText(QString::number(number));
    QFont bold = label->font();
    bold.setWeight(QFont::Bold);
    label->setFont(bold);
    return label;
}

} // namespace

// Builds both bodies, the console and the blocked notice, before the first load, because render()
// and block() touch these widgets without null checks. The first load already starts here, before
// the dialog is opened.
ViewerAdminConsole::ViewerAdminConsole(ViewerAdministrationService &service,
    const std::optional<QString> &initialQuery, QWidget *parent)
    : ViewerModalDialog(Options{}, parent)
    , m_service(service)
    , m_query(initialQuery ? initialQuery->trimmed() : QString())
{
    setObjectName(QStringLiteral("viewer-admin-console"));
    // The account the console was opened under. isCurrent() compares the live account with it, so
    // a switch to another account makes pending answers stale even if the generation has not
    // moved.
    m_owner = adminAccountId(service);

    m_body = new QWidget;
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *searchRow = new QHBoxLayout;
    searchRow->setSpacing(8);
    m_search = new QLineEdit(m_query);
    m_search->setObjectName(QStringLiteral("viewer-admin-search"));
    m_search->setPlaceholderText(QStringLiteral("Poišči uporabnika po e-pošti"));
    // The field has no label of its own, so a screen reader gets the placeholder text as its name.
    m_search->setAccessibleName(m_search->placeholderText());
    m_search->setMaxLength(kMaxQueryLength);
    QAction *find = m_search->addAction(
        cloudGlyphIcon(adminGlyphs::search, palette().color(QPalette::WindowText)),
        QLineEdit::TrailingPosition);
    find->setObjectName(QStringLiteral("viewer-admin-search-button"));
    find->setToolTip(QStringLiteral("Poišči"));
    connect(find, &QAction::triggered, this, [this] { applySearch(); });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { applySearch(); });
    searchRow->addWidget(m_search, 1);
    m_refresh = cloudIconButton(adminGlyphs::refresh, QStringLiteral("Osveži podatke"),
        QStringLiteral("viewer-admin-refresh"));
    connect(m_refresh, &QToolButton::clicked, this, [this] { load(); });
    searchRow->addWidget(m_refresh);
    column->addLayout(searchRow);
    m_errorText = adminErrorText(QString());
    m_errorText->setObjectName(QStringLiteral("viewer-admin-error"));
    column->addWidget(m_errorText);
    m_loadingBar = new ViewerLoadingBar(std::nullopt, 3, QStringLiteral("Nalaganje"));
    column->addWidget(m_loadingBar);
    m_total = cloudText(QString());
    m_total->setObjectName(QStringLiteral("viewer-admin-total"));
    column->addWidget(m_total);
    m_note = cloudMutedText(QStringLiteral("Različice se zabeležijo ob prijavljeni uporabi "
                                           "posodobljenega Vovirovu. Prikazana je zadnja zaznava "
                                           "posamezne namestitve."),
        m_body);
    column->addWidget(m_note);

    // The stack order matters: waiting is index 0, the scrolling list 1 and the empty text 2.
    // render() picks the list by index, since the scroll area is not kept in a field.
    m_main = new QStackedWidget;
    m_waiting = new QWidget;
    auto *waiting = new QVBoxLayout(m_waiting);
    waiting->addStretch(1);
    waiting->addWidget(
        new ViewerLoadingIndicator(32, std::nullopt, QStringLiteral("Nalagam podatke")), 0,
        Qt::AlignCenter);
    waiting->addStretch(1);
    m_main->addWidget(m_waiting);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("viewer-admin-users"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = new QWidget;
    markTarnelShadowHost(m_list);
    m_cards = new QVBoxLayout(m_list);
    m_cards->setContentsMargins(4, 4, 4, 4);
    m_cards->setSpacing(kCardSpacing);
    scroll->setWidget(m_list);
    m_main->addWidget(scroll);
    m_empty = cloudText(QString(), true);
    m_empty->setObjectName(QStringLiteral("viewer-admin-empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_main->addWidget(m_empty);
    column->addWidget(m_main, 1);

    // The pager reports a direction and page() expects a number of rows, hence the multiplication
    // by the page size.
    m_pager = new AdminPager(QStringLiteral("viewer-admin"), QStringLiteral("0 zadetkov"),
        [this](int direction) { page(direction * kPageSize); });
    column->addWidget(m_pager);

    // Created without a parent and kept aside until block() hands it to the frame. Until then the
    // destructor is responsible for it.
    m_blockedText =
        cloudText(QStringLiteral("Račun ali skrbniški dostop se je spremenil. Zapri okno "
                                 "in ponovno odpri nastavitve."));
    m_blockedText->setObjectName(QStringLiteral("viewer-admin-blocked"));

    setOptions(frameOptions());
    // Registered before load(), so an account change during the first read can already block the
    // console.
    whenAdminAccountLost(this, service, m_owner, [this] { block(); });
    render();
    load();
}

// Raising the generation makes answers still under way stale. While the console was not blocked,
// the notice has no parent that would delete it, so it is deleted here; once blocked, it has been
// handed over as the frame's body and must not be deleted a second time.
ViewerAdminConsole::~ViewerAdminConsole()
{
    ++m_generation;
    if (!m_blocked) {
        delete m_blockedText;
    }
}

// Describes the frame for the current state, so a change of m_blocked takes effect only when the
// result is passed to setOptions() again, as block() does. A change of m_loading does not go
// through here: render() updates the close button directly.
ViewerModalDialog::Options ViewerAdminConsole::frameOptions() const
{
    Options options;
    options.title = QStringLiteral("Upravljanje uporabnikov");
    options.icon = adminGlyphs::administrator;
    options.barrierDismissible = false;
    if (m_blocked) {
        options.body = m_blockedText;
        options.maxWidth = kBlockedWidth;
    } else {
        options.subtitle = QStringLiteral("Uporabniki, različice Vovirovu");
        options.body = m_body;
        options.maxWidth = kConsoleWidth;
        options.maxHeight = kConsoleHeight;
        // The user list scrolls in its own area, which keeps the search row and the pager in place
        // while the cards move.
        options.scrollable = false;
        options.closeEnabled = !m_loading;
    }
    return options;
}

// The test an answer must pass before it may change the page or the installations. An answer
// started under generation 4 fails once a refresh has raised the counter to 5, and it also fails
// after closing, after a block or when the signed-in account is no longer m_owner.
bool ViewerAdminConsole::isCurrent(quint64 generation) const
{
    return m_shown && !m_blocked && generation == m_generation
        && adminAccountId(m_service) == m_owner;
}

// Reads the page given by m_offset and m_query, which stay as they are, so a refresh repeats the
// same page. The old page, usage and installations are dropped before the first render(). A second
// call during a load is ignored, which is why each path has to reach finishLoad().
void ViewerAdminConsole::load()
{
    if (m_blocked || m_loading) {
        return;
    }
    // From here on, an installation read left over from the previous page no longer counts as
    // current, even though m_loading had already been cleared while it was running.
    const quint64 generation = ++m_generation;
    m_loading = true;
    m_error.reset();
    m_page.reset();
    m_usageUser.reset();
    m_usage.reset();
    m_installations.clear();
    m_loadingInstallations = true;
    m_installationsFailed = false;
    render();
    // Without an account both m_owner and the live value are empty and compare equal, so
    // isCurrent() still holds and the console blocks itself without asking the service.
    if (!m_owner) {
        if (isCurrent(generation)) {
            block();
        }
        finishLoad(generation);
        return;
    }
    // The right is checked again for each load, and the user list is requested only after a
    // positive answer. A negative one blocks the console if it is still current; finishLoad() then
    // does nothing, because a blocked console is not current.
    whenCloudStepDone(
        this, m_service.isViewerAdmin(),
        [this, generation](bool isAdmin) {
            if (!isAdmin || !isCurrent(generation)) {
                if (isCurrent(generation)) {
                    block();
                }
                finishLoad(generation);
                return;
            }
            whenCloudStepDone(
                this, m_service.listViewerUsers(kPageSize, m_offset, m_query),
                [this, generation](const UsersPage &page) {
                    if (isCurrent(generation)) {
                        m_page = page;
                        render();
                        // Started before finishLoad(), but not waited for: the cards appear with
                        // their versions marked as loading while this second read goes on.
                        loadInstallations(generation, page);
                    }
                    finishLoad(generation);
                },
                [this, generation](const std::exception_ptr &failure) {
                    loadFailed(generation, failure);
                    finishLoad(generation);
                });
        },
        [this, generation](const std::exception_ptr &failure) {
            loadFailed(generation, failure);
            finishLoad(generation);
        });
}

// Turns a failed check or listing into either a block or an error text. Loss of access is tested
// first, so it closes the console instead of appearing as a message that invites another try.
void ViewerAdminConsole::loadFailed(quint64 generation, const std::exception_ptr &failure)
{
    if (!isCurrent(generation)) {
        return;
    }
    if (endsAdministrationAccess(failure)) {
        block();
        return;
    }
    // An exception_ptr can be examined only by rethrowing it. A console exception brings its own
    // text for the user; anything else gets a general message, so technical details stay off the
    // screen.
    try {
        std::rethrow_exception(failure);
    } catch (const ViewerAdminConsoleException &console) {
        m_error = console.message();
    } catch (...) {
        m_error = QStringLiteral("Podatkov trenutno ni mogoče osvežiti. Poskusi znova.");
    }
    render();
}

// Clears m_loading only for the generation that is still current. Otherwise the late end of an old
// load would enable the controls while a newer one is running.
void ViewerAdminConsole::finishLoad(quint64 generation)
{
    if (isCurrent(generation)) {
        m_loading = false;
        render();
    }
}

// Fills in the versions for the users of one page. A failure here leaves the list itself usable,
// since only the installation fields change, unless the failure means that access has ended.
void ViewerAdminConsole::loadInstallations(quint64 generation, const UsersPage &page)
{
    QStringList ids;
    for (const ViewerAdminConsoleUser &user : page.items) {
        ids.append(user.userId);
    }
    using Rows = QList<ViewerInstallationObservation>;
    // Groups the rows by user and replaces m_installations in one step. A user without rows gets
    // no entry and is later shown with an empty list, which differs from a failed read.
    const auto apply = [this, generation, ids](const Rows &rows) {
        if (!isCurrent(generation)) {
            return;
        }
        QHash<QString, Rows> grouped;
        for (const ViewerInstallationObservation &row : rows) {
            // One row for a user who was not asked about discards the whole answer. If A and B
            // were requested and rows for A, B and C come back, none are shown and the read counts
            // as failed.
            if (!ids.contains(row.userId)) {
                m_installations.clear();
                m_loadingInstallations = false;
                m_installationsFailed = true;
                render();
                return;
            }
            grouped[row.userId].append(row);
        }
        for (Rows &userRows : grouped) {
            // Newest first: times 10, 30 and 20 end up as 30, 20, 10. The stable sort keeps the
            // order received for rows with the same time.
            std::stable_sort(userRows.begin(), userRows.end(), [](const auto &a, const auto &b) {
                return b.lastSeenAt.microsecondsSinceEpoch < a.lastSeenAt.microsecondsSinceEpoch;
            });
        }
        m_installations = grouped;
        m_loadingInstallations = false;
        render();
    };
    // An empty page needs no request, but apply() still has to run, because it clears
    // m_loadingInstallations.
    if (ids.isEmpty()) {
        apply({});
        return;
    }
    whenCloudStepDone(this, m_service.listViewerInstallations(ids), apply,
        [this, generation](const std::exception_ptr &failure) {
            if (!isCurrent(generation)) {
                return;
            }
            if (endsAdministrationAccess(failure)) {
                block();
                return;
            }
            // The list stays; every card says its versions are not available.
            m_installations.clear();
            m_loadingInstallations = false;
            m_installationsFailed = true;
            render();
        });
}

// Takes over the typed text only when a search is actually started, so paging and refreshing keep
// using the last submitted query and not a half-typed one.
void ViewerAdminConsole::applySearch()
{
    if (m_loading || m_blocked) {
        return;
    }
    m_query = m_search->text().trimmed();
    // Back to the first page, because the old offset may lie beyond the end of the new result.
    m_offset = 0;
    render();
    load();
}

// Moves by a signed number of rows. With a page of 20, say, a step of -20 from offset 10 would
// give -10 and is held at 0.
void ViewerAdminConsole::page(int step)
{
    if (m_loading || m_blocked) {
        return;
    }
    m_offset = std::max<qint64>(0, m_offset + step);
    render();
    load();
}

// Shows the figures of one user at a time: a second click on the same user hides them, and a click
// on another replaces them.
void ViewerAdminConsole::toggleUsage(const ViewerAdminConsoleUser &user)
{
    // The generation is compared with itself here, so isCurrent() adds the check that the console
    // is still open under the same account.
    if (m_loading || m_blocked || !isCurrent(m_generation)) {
        return;
    }
    if (m_usageUser == user.userId) {
        m_usageUser.reset();
        m_usage.reset();
        render();
        return;
    }
    // A fresh number for each opening. If a user is opened as read 1, hidden and opened again as
    // read 2, the late answer of read 1 no longer matches and cannot fill the new figures.
    const quint64 read = ++m_usageReads;
    m_usageUser = user.userId;
    m_usage = Usage{ read, true, std::nullopt };
    render();
    readUsage(user, m_generation, read);
}

// Checks the administrator right, then asks for the account review and keeps it only if it belongs
// to the user on the card. Paths that do not block end in settle(), so the loading text does not
// stay up for a read that is still shown.
void ViewerAdminConsole::readUsage(
    const ViewerAdminConsoleUser &user, quint64 generation, quint64 read)
{
    const auto settle = [this, read](std::optional<ViewerAccountAdminReview> review) {
        // load(), block() and hiding the figures reset m_usage, so an answer that comes after them
        // finds nothing to fill in.
        if (m_usage && m_usage->read == read) {
            m_usage->running = false;
            m_usage->review = std::move(review);
            render();
        }
    };
    const auto failed = [this, generation, settle](const std::exception_ptr &failure) {
        // No settle() is needed after block(), which has already dropped m_usage.
        if (isCurrent(generation) && endsAdministrationAccess(failure)) {
            block();
            return;
        }
        settle(std::nullopt);
    };
    whenCloudStepDone(
        this, m_service.isViewerAdmin(),
        [this, user, generation, settle, failed](bool isAdmin) {
            if (!isAdmin) {
                if (isCurrent(generation)) {
                    block();
                }
                settle(std::nullopt);
                return;
            }
            if (!isCurrent(generation) || m_usageUser != user.userId) {
                settle(std::nullopt);
                return;
            }
            whenCloudStepDone(
                this, m_service.reviewViewerAccount(user.userId),
                [this, user, generation, settle](const ViewerAccountAdminReview &review) {
                    // The review's id is compared with the lower-cased id of the user, while the
                    // e-mail must match exactly. A mismatch, or an account being deleted or of
                    // unknown status, is shown as figures not available rather than as numbers
                    // that may belong to something else.
                    const bool fits = isCurrent(generation)
                        && review.userId == user.userId.toLower() && review.email == user.email
                        && review.accountStatus != ViewerAccountStatus::deleting
                        && review.accountStatus != ViewerAccountStatus::unknown;
                    settle(fits ? std::optional(review) : std::nullopt);
                },
                failed);
        },
        failed);
}

// Opens the dialog for one action. The own account and administrators are refused here as well as
// in accountSection(), so the rule does not depend on which buttons were drawn.
void ViewerAdminConsole::manageAccount(
    const ViewerAdminConsoleUser &user, ViewerAccountAdminAction action)
{
    if (m_loading || m_blocked || user.userId == m_owner || user.isAdmin) {
        return;
    }
    auto *dialog = new ViewerAccountAdminDialog(m_service, user, action, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_accountDialog = dialog;
    // The list is read again whatever the result, since a dialog closed without success may still
    // have left a change pending. After closing or blocking the console, no new load is started.
    connect(dialog, &QDialog::finished, this, [this, dialog](int) {
        if (m_accountDialog == dialog) {
            m_accountDialog.clear();
        }
        if (m_shown && !m_blocked) {
            load();
        }
    });
    dialog->open();
}

// Ends the console's work for good: no method here sets m_blocked back. A second call, or one
// after closing, does nothing. The generation is raised and the user data dropped before the frame
// changes, so no late answer can bring them back.
void ViewerAdminConsole::block()
{
    if (!m_shown || m_blocked) {
        return;
    }
    ++m_generation;
    m_search->clear();
    m_blocked = true;
    m_loading = false;
    m_page.reset();
    m_error.reset();
    m_usageUser.reset();
    m_usage.reset();
    m_installations.clear();
    m_loadingInstallations = false;
    m_installationsFailed = false;
    // The account dialog goes too, after the current frame.
    if (QPointer<ViewerAccountAdminDialog> dialog = m_accountDialog) {
        // Cleared at once, while the captured pointer serves the delayed closing. The timer is
        // tied to the dialog, so nothing runs if the dialog is destroyed first.
        m_accountDialog.clear();
        QTimer::singleShot(0, dialog, [dialog] {
            if (dialog && dialog->isVisible()) {
                dialog->block();
                // done() is protected in the account dialog but public in QDialog, hence the cast.
                // The call is virtual and still reaches the dialog's own override.
                static_cast<QDialog *>(dialog.data())->done(QDialog::Rejected);
            }
        });
    }
    // The console becomes the parent of the old body before the notice takes its place, which also
    // ties the body's lifetime to the dialog.
    m_body->setParent(this);
    m_body->hide();
    setOptions(frameOptions());
}

// m_shown is cleared before the base class closes the dialog, so anything triggered by the
// closing, such as the end of an account dialog, finds the console already inactive and starts no
// load.
void ViewerAdminConsole::done(int result)
{
    m_shown = false;
    ++m_generation;
    ViewerModalDialog::done(result);
}

// Brings the widgets in line with the fields and can be called repeatedly. The cards are rebuilt
// each time, so whatever must survive a redraw, such as the opened usage figures, has to live in a
// field and not in a card.
void ViewerAdminConsole::render()
{
    if (m_blocked) {
        return;
    }
    const qsizetype count = m_page ? m_page->items.size() : 0;
    const qint64 total = m_page ? m_page->total : 0;
    m_search->setEnabled(!m_loading);
    for (QAction *action : m_search->actions()) {
        action->setEnabled(!m_loading);
    }
    m_refresh->setEnabled(!m_loading);
    m_errorText->setVisible(m_error.has_value());
    m_errorText->setText(m_error.value_or(QString()));
    m_loadingBar->setVisible(m_loading);
    m_total->setVisible(!m_loading && !m_error);
    m_total->setText(QStringLiteral("Najdenih uporabnikov: ") + QString::number(total));
    m_note->setVisible(!m_loading && count > 0);
    clearCloudLayout(m_cards);
    if (m_loading) {
        m_main->setCurrentWidget(m_waiting);
    } else if (count > 0) {
        for (const ViewerAdminConsoleUser &user : m_page->items) {
            m_cards->addWidget(userCard(user));
        }
        m_cards->addStretch(1);
        m_main->setCurrentIndex(1);
    } else {
        // No rows can mean a failed read or a search without results, and m_error tells them
        // apart.
        m_empty->setText(m_error ? QStringLiteral("Seznam trenutno ni na voljo.")
                                 : QStringLiteral("Ni zadetkov."));
        m_main->setCurrentWidget(m_empty);
    }
    // There is a next page while rows remain after this one: offset 40 with 20 rows out of 61
    // gives 60 < 61, so yes; out of 60 it gives 60 < 60, so no.
    m_pager->showPage(m_offset, count, total, !m_loading, m_offset + count < total);
    if (closeButton()) {
        closeButton()->setEnabled(!m_loading);
    }
}

// Builds one card from the user and the current usage and installation fields. The click handlers
// copy the user, because a later load replaces the page that the reference points into.
QWidget *ViewerAdminConsole::userCard(const ViewerAdminConsoleUser &user)
{
    auto *card = new ViewerTarnelSurface;
    card->setObjectName(QStringLiteral("viewer-admin-user-") + user.userId);
    card->setElevation(ViewerTarnelElevation::relief);
    card->setRadius(18);
    card->setPadding(QMargins(18, 16, 18, 16));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(adminSelectableBold(user.email));
    QStringList chips;
    if (user.isAdmin) {
        chips.append(QStringLiteral("Skrbnik"));
    }
    if (user.accountStatus == ViewerAccountStatus::blocked) {
        chips.append(QStringLiteral("Račun blokiran"));
    }
    if (user.accountStatus == ViewerAccountStatus::deleting) {
        chips.append(QStringLiteral("Izbris v teku"));
    }
    if (!chips.isEmpty()) {
        auto *chipRow = new QHBoxLayout;
        chipRow->setSpacing(6);
        for (const QString &chip : chips) {
            chipRow->addWidget(adminChip(chip));
        }
        chipRow->addStretch(1);
        column->addLayout(chipRow);
    }
    column->addWidget(cloudMutedText(QStringLiteral("Račun ustvarjen ") + dateOrDash(user.createdAt)
            + QStringLiteral(" · Zadnja prijava ") + dateOrDash(user.lastSignInAt),
        content));
    column->addWidget(new ViewerUserInstallations(
        m_installations.value(user.userId), m_loadingInstallations, m_installationsFailed));
    // Usage needs an id in the accepted form and an e-mail, since readUsage() asks by id and then
    // compares the e-mail with the review.
    if (!user.email.isEmpty() && isViewerAccountAdminId(user.userId)) {
        const bool shown = m_usageUser == user.userId;
        QPushButton *usage =
            cloudButton(shown ? QStringLiteral("Skrij uporabo") : QStringLiteral("Uporaba"),
                QStringLiteral("viewer-admin-usage-") + user.userId, ViewerButtonKind::text);
        usage->setEnabled(!m_loading);
        connect(usage, &QPushButton::clicked, this, [this, user] { toggleUsage(user); });
        column->addWidget(usage, 0, Qt::AlignLeft);
        if (shown) {
            column->addWidget(usageFigures(user));
        }
    }
    // With an unknown status there is no telling which action would fit, so the card offers none.
    if (user.accountStatus != ViewerAccountStatus::unknown) {
        column->addWidget(accountSection(user));
    }
    card->setChild(content);
    return card;
}

// Shows one of three states: loading, not available, or the counts. A finished read without a
// review means that it failed or did not fit the user.
QWidget *ViewerAdminConsole::usageFigures(const ViewerAdminConsoleUser &user)
{
    auto *figures = new QWidget;
    figures->setObjectName(QStringLiteral("viewer-admin-usage-figures-") + user.userId);
    auto *column = new QVBoxLayout(figures);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    if (!m_usage || m_usage->running) {
        column->addWidget(cloudMutedText(QStringLiteral("Nalagam podatke o uporabi …"), figures));
        return figures;
    }
    if (!m_usage->review) {
        column->addWidget(
            cloudMutedText(QStringLiteral("Podatki o uporabi trenutno niso dosegljivi."), figures));
        return figures;
    }
    const ViewerAccountAdminReview &review = *m_usage->review;
    const std::pair<QString, qint64> lines[] = {
        { QStringLiteral("Lastni projekti v oblaku"), review.ownedProjectCount },
        { QStringLiteral("Delitve projektov v ekipah"), review.affectedSharedProjectCount },
        { QStringLiteral("Ekipe v lasti"), review.ownedTeamCount },
    };
    for (const auto &[label, number] : lines) {
        auto *line = new QHBoxLayout;
        line->addWidget(cloudText(label));
        line->addStretch(1);
        line->addWidget(boldNumber(number));
        column->addLayout(line);
    }
    return figures;
}

// Explains the state of the account and offers the fitting actions. The protected cases return
// before any button is created.
QWidget *ViewerAdminConsole::accountSection(const ViewerAdminConsoleUser &user)
{
    using Action = ViewerAccountAdminAction;
    auto *section = new QWidget;
    section->setObjectName(QStringLiteral("viewer-admin-account-") + user.userId);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 6, 0, 0);
    column->setSpacing(6);
    column->addWidget(cloudHeading(QStringLiteral("Račun v Korvane")));
    const bool blocked = user.accountStatus == ViewerAccountStatus::blocked;
    column->addWidget(cloudText(blocked
            ? QStringLiteral(
                "Račun je blokiran. Z odblokiranjem obnoviš uporabo ohranjenega računa.")
            : QStringLiteral(
                "Blokiranje ohrani račun in podatke za vrnitev. Trajni izbris odstrani "
                "račun in njegove Cloud podatke; za vrnitev je potreben nov račun.")));
    // Tested before isAdmin, so administrators see the notice about their own account on their own
    // card and not the general one about administrators.
    if (user.userId == m_owner) {
        column->addWidget(cloudMutedText(
            QStringLiteral("Svojega računa tukaj ni mogoče blokirati ali izbrisati."), section));
        return section;
    }
    if (user.isAdmin) {
        column->addWidget(cloudMutedText(
            QStringLiteral("Skrbniški račun je zaščiten pred blokado in izbrisom."), section));
        return section;
    }
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    const auto add = [this, &buttons, &user](QPushButton *button, Action action, bool allowed) {
        button->setEnabled(!m_loading && allowed);
        connect(button, &QPushButton::clicked, this,
            [this, user, action] { manageAccount(user, action); });
        buttons->addWidget(button);
    };
    // Both the action and its request id must be present to count as unfinished. The card then
    // offers only to continue that action, so a different change cannot be started from it in the
    // meantime.
    const bool unfinished = user.pendingAction && user.pendingRequestId;
    if (unfinished) {
        add(cloudButton(QStringLiteral("Preveri in nadaljuj spremembo"),
                QStringLiteral("viewer-admin-continue-") + user.userId, ViewerButtonKind::outlined),
            *user.pendingAction, true);
    } else if (user.accountStatus == ViewerAccountStatus::active) {
        add(cloudButton(QStringLiteral("Blokiraj račun"),
                QStringLiteral("viewer-admin-block-") + user.userId, ViewerButtonKind::outlined,
                adminGlyphs::block),
            Action::block, user.canBlock);
    } else if (blocked) {
        add(cloudButton(QStringLiteral("Odblokiraj račun"),
                QStringLiteral("viewer-admin-unblock-") + user.userId, ViewerButtonKind::outlined,
                adminGlyphs::lockOpen),
            Action::unblock, user.canUnblock);
    }
    // Delete stands beside block or unblock. For an account already being deleted it is the only
    // button, worded as continuing the deletion.
    if (!unfinished) {
        auto *remove = new AdminDangerButton(user.accountStatus == ViewerAccountStatus::deleting
                ? QStringLiteral("Nadaljuj izbris")
                : QStringLiteral("Trajno izbriši račun"),
            false, QStringLiteral("viewer-admin-delete-") + user.userId, adminGlyphs::remove);
        // A known reason explains why the button is disabled; any other value gets the general
        // description. The tooltip only informs, and canDelete alone decides whether deletion is
        // offered.
        remove->setToolTip(user.deleteBlockReason == u"team_ownership"
                ? QStringLiteral(
                    "Izbris je onemogočen, ker je račun lastnik ekipe z drugimi aktivnimi člani.")
                : user.deleteBlockReason == u"storage_ownership_ambiguous"
                ? QStringLiteral(
                    "Izbris je onemogočen, ker lastništva nekaterih datotek v Cloud ni "
                    "mogoče zanesljivo potrditi.")
                : QStringLiteral("Trajno odstrani Korvane račun in njegove podatke v Cloud."));
        add(remove, Action::deleteAccount, user.canDelete);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    return section;
}

// Returns immediately, as open() does not wait for the dialog to end. The console deletes itself
// when closed, so a caller must not use the returned pointer after that.
ViewerAdminConsole *showViewerAdminConsole(QWidget *parent, ViewerAdministrationService &service,
    const std::optional<QString> &initialQuery)
{
    auto *console = new ViewerAdminConsole(service, initialQuery, parent);
    console->setAttribute(Qt::WA_DeleteOnClose);
    console->open();
    return console;
}

} // namespace korvane
