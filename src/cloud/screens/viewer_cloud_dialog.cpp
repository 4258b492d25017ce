/*
 * Shows the cloud account and its projects in a modal frame, and reports a downloaded project, or
 * nothing, to the caller's callback. State changes are written to members first and then drawn by
 * rebuild(), which replaces the whole content. Refreshing, signing in and signing out share
 * m_busy, while a download is tracked by m_openingProjectId. Replies arrive asynchronously, so
 * handlers check m_open, and refreshes and downloads also compare a ticket or generation with the
 * account they started from. Both finish() and a plain close of the frame pass through closed(),
 * which invalidates whatever is still running.
 */
#include "cloud/screens/viewer_cloud_dialog.h"

#include "cloud/screens/cloud_screen_async.h"
#include "cloud/screens/cloud_screen_parts.h"
#include "cloud/screens/viewer_cloud_message.h"
#include "cloud/screens/viewer_cloud_project_card.h"
#include "cloud/screens/viewer_cloud_save_all.h"
#include "cloud/screens/viewer_cloud_screen_service.h"
#include "cloud/screens/viewer_cloud_texts.h"
#include "cloud/screens/viewer_credentials_dialog.h"
#include "look/theme_data.h"
#include "look/viewer_brand.h"
#include "look/viewer_modal_dialog.h"
#include "look/viewer_text_label.h"
#include "look/viewer_theme_scope.h"
#include "shell/viewer_loading_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

constexpr int kCloudDialogSize = 760;
constexpr int kBrandMarkSize = 72;
constexpr int kCardSpacing = 10;

// The equal stretches on both sides keep the child at its own width in the middle. The returned
// holder becomes the child's parent through the layout.
QWidget *centredBlock(QWidget *child)
{
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(child);
    row->addStretch(1);
    return holder;
}

// The projects waiting for a safe synchronisation, bold on a tinted panel.
QWidget *unavailableNotice(const QList<ViewerCloudUnavailableProject> &projects, QWidget *place)
{
    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("viewer-cloud-unavailable-projects"));
    const ColorScheme &scheme = themeOf(place).colorScheme;
    // A child widget does not paint its Window colour unless auto-fill is on. The text label added
    // below takes its colour from this palette, while the glyph is given the same colour
    // explicitly.
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, scheme.tertiaryContainer);
    palette.setColor(QPalette::WindowText, scheme.onTertiaryContainer);
    panel->setPalette(palette);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    row->addWidget(
        cloudGlyphLabel(cloudGlyphs::syncProblem, 20, scheme.onTertiaryContainer), 0, Qt::AlignTop);
    QLabel *text = cloudText(unavailableCloudProjectsText(projects));
    QFont font = text->font();
    font.setWeight(QFont::Bold);
    text->setFont(font);
    row->addWidget(text, 1);
    return panel;
}

} // namespace

ViewerCloudDialog *ViewerCloudDialog::show(
    QWidget *parent, ViewerCloudScreenService &service, Done done, ViewerCloudSaveAll *saveAll)
{
    // The body is built before its frame exists, so its constructor and setSaveAll() already
    // rebuild, and may start a refresh, with no frame to retitle or refit. attach() catches up on
    // the title.
    auto *body = new ViewerCloudDialog(service);
    body->setSaveAll(saveAll);
    ViewerModalDialog::Options options;
    options.title = service.account() ? QStringLiteral("Moji Korvane projekti")
                                      : QStringLiteral("Korvane Cloud");
    options.subtitle = QStringLiteral("Projekti iz telefona, na voljo tudi na računalniku");
    options.icon = cloudGlyphs::cloud;
    options.body = body;
    options.maxWidth = kCloudDialogSize;
    options.maxHeight = kCloudDialogSize;
    options.scrollable = true;
    auto *frame = new ViewerModalDialog(std::move(options), parent);
    frame->setObjectName(QStringLiteral("viewer-lumeral-cloud-dialog"));
    frame->setAttribute(Qt::WA_DeleteOnClose);
    // The callback and the finished connection are in place before the frame opens, so even an
    // immediate close is reported.
    body->attach(frame, std::move(done));
    frame->open();
    return body;
}

ViewerCloudDialog::ViewerCloudDialog(ViewerCloudScreenService &service, QWidget *parent)
    : QWidget(parent)
    , m_service(service)
{
    setObjectName(QStringLiteral("viewer-cloud-dialog-body"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_loadingBar = new ViewerLoadingBar(std::nullopt, 2, QStringLiteral("Nalaganje"));
    m_loadingBar->hide();
    // The bar sits outside m_content, so rebuild() shows or hides it without deleting it along
    // with the content.
    column->addWidget(m_loadingBar);
    m_content = new QVBoxLayout;
    m_content->setSpacing(12);
    column->addLayout(m_content);
    column->addStretch(1);

    const std::optional<ViewerCloudAccount> account = m_service.account();
    if (account) {
        // Recorded before listening to the service, so a later signal for the same account is not
        // taken for a change that wipes the list.
        m_accountId = account->id;
    }
    connect(&m_service, &ViewerCloudScreenService::accountChanged, this,
        [this](const std::optional<ViewerCloudAccount> &changed) { onAccountChanged(changed); });
    rebuild();
    if (account) {
        refresh();
    }
}

ViewerCloudDialog::~ViewerCloudDialog()
{
    m_open = false;
}

void ViewerCloudDialog::attach(ViewerModalDialog *frame, Done done)
{
    m_frame = frame;
    m_done = std::move(done);
    // Earlier rebuilds had no frame, so the title and subtitle are brought in line with the
    // account here.
    followTitle(m_service.account().has_value());
    connect(frame, &QDialog::finished, this, [this] { closed(); });
}

// Every close (close button, Escape, a selection, a sign-in) ends the dialog's tickets.
void ViewerCloudDialog::closed()
{
    // finish() calls this and then closes the frame, whose finished signal calls it again; the
    // second call stops here.
    if (!m_open) {
        return;
    }
    m_open = false;
    // Moving both counters on makes the answers of a running refresh or download out of date, in
    // addition to the m_open check.
    m_refreshTicket += 1;
    m_accountGeneration += 1;
    disconnect(&m_service, nullptr, this, nullptr);
    if (m_credentials) {
        // The credentials form must not outlive the dialog it reports to. If rejecting it runs its
        // callback, that callback returns at once because m_open is already false.
        m_credentials->reject();
    }
    if (m_done) {
        // Moved to a local first, so the callback is no longer held by the dialog while it runs.
        // Closing without a choice reports nullopt.
        Done done = std::move(m_done);
        done(std::nullopt);
    }
}

// Ends the dialog from the code's side with a selection, or with nullopt when there is nothing to
// open, as after a sign-in. The callback runs before the frame is closed.
void ViewerCloudDialog::finish(const std::optional<ViewerCloudOpenSelection> &selection)
{
    if (!m_open) {
        return;
    }
    // Taken out before closed(), which would otherwise answer the callback with nullopt and lose
    // the selection.
    Done done = std::move(m_done);
    closed();
    if (done) {
        done(selection);
    }
    if (m_frame) {
        m_frame->done(selection ? QDialog::Accepted : QDialog::Rejected);
    }
}

bool ViewerCloudDialog::requiresSignIn() const
{
    return m_loadIssue == ViewerCloudLoadIssue::signInRequired;
}

// Stores the text only; it appears at the next rebuild(), so callers set the message first and
// rebuild afterwards.
void ViewerCloudDialog::showMessage(const QString &text, bool error)
{
    m_message = text;
    m_messageIsError = error;
}

void ViewerCloudDialog::clearMessage()
{
    m_message.reset();
    m_messageIsError = false;
}

// Compares ids, so a signal for the same account only redraws. A different id, including going
// from or to none, drops everything that belonged to the previous account.
void ViewerCloudDialog::onAccountChanged(const std::optional<ViewerCloudAccount> &account)
{
    if (!m_open) {
        return;
    }
    const std::optional<QString> id = account ? std::optional<QString>(account->id) : std::nullopt;
    const bool changed = id != m_accountId;
    if (changed) {
        m_accountId = id;
        m_accountGeneration += 1;
        m_refreshTicket += 1;
        // Must be reset here: the old refresh no longer matches the ticket and will leave m_busy
        // alone, and refresh() below returns early while it is set. With ticket 4 running, this
        // change makes it 5 and the new refresh takes 6, so the answer to 4 touches neither the
        // list nor the flag.
        m_busy = false;
        m_openingProjectId.reset();
        m_projects.clear();
        m_unavailable.clear();
        clearMessage();
        m_loadIssue.reset();
        m_listIsLive = false;
    }
    rebuild();
    if (changed && account) {
        refresh();
    }
}

// Reloads the project list for the signed-in account. The known projects and the last load issue
// stay in place while loading, so the list does not vanish and a request to sign in again remains
// visible.
void ViewerCloudDialog::refresh()
{
    const std::optional<ViewerCloudAccount> account = m_service.account();
    if (!m_open || m_busy || !account) {
        return;
    }
    const QString accountId = account->id;
    const quint64 ticket = ++m_refreshTicket;
    m_busy = true;
    clearMessage();
    rebuild();
    // An answer counts only if the dialog is open, no newer refresh or account change has taken a
    // ticket, and the same account is still signed in.
    const auto current = [this, ticket, accountId] {
        const std::optional<ViewerCloudAccount> now = m_service.account();
        return m_open && ticket == m_refreshTicket && now && now->id == accountId;
    };
    // Runs after success and failure alike. Only the latest ticket may clear m_busy, since an
    // older one would end the busy state of the refresh that replaced it.
    const auto settle = [this, ticket] {
        if (m_open && ticket == m_refreshTicket) {
            m_busy = false;
        }
        if (m_open) {
            rebuild();
        }
    };
    whenCloudStepDone(
        this, m_service.loadLibrary(),
        [this, current, settle](const ViewerCloudLibrary &library) {
            if (current()) {
                m_projects = library.projects;
                m_unavailable = library.unavailableProjects;
                m_listIsLive = !library.fromCache;
                m_loadIssue = library.loadIssue;
                // A cached list without a stated reason still means that the service was not
                // reached, so it is shown as unavailable and not as up to date.
                if (!m_loadIssue && library.fromCache) {
                    m_loadIssue = ViewerCloudLoadIssue::unavailable;
                }
                if (m_loadIssue) {
                    showMessage(viewerCloudLoadIssueMessage(*m_loadIssue), true);
                } else {
                    clearMessage();
                }
            }
            settle();
        },
        [this, current, settle](const std::exception_ptr &failure) {
            if (current()) {
                // The projects already listed are kept; they only stop counting as confirmed.
                m_listIsLive = false;
                m_loadIssue = classifyViewerCloudLoadIssue(failure);
                showMessage(viewerCloudLoadIssueMessage(*m_loadIssue), true);
            }
            settle();
        });
}

void ViewerCloudDialog::authenticate(bool createAccount)
{
    // Besides a closed or busy dialog, a credentials form that is still open blocks a second one.
    if (!m_open || m_busy || m_credentials) {
        return;
    }
    const std::optional<ViewerCloudAccount> account = m_service.account();
    // The address is filled in only when signing in again with an account still known, as after an
    // expired session. Creating an account starts with an empty field.
    ViewerCredentialsRequest request{ .createAccount = createAccount,
        .initialEmail = createAccount || !account ? QString() : account->email };
    m_credentials = openViewerCredentialsDialog(m_frame ? static_cast<QWidget *>(m_frame) : this,
        std::move(request),
        [this, guard = QPointer<ViewerCloudDialog>(this), createAccount](
            const std::optional<ViewerCredentials> &credentials) {
            // The guard comes first because the form can answer after this dialog is gone, and
            // `this` may be used only once it has passed. Cancelling the form gives no credentials
            // and changes nothing.
            if (!guard || !credentials || !m_open) {
                return;
            }
            m_busy = true;
            clearMessage();
            rebuild();
            const auto finishSignIn = [this](bool signedIn) {
                if (!m_open) {
                    return;
                }
                m_busy = false;
                // Success needs both the step's result and an account in the service. The dialog
                // then closes and reports nullopt, as there is no project to open yet; otherwise
                // it stays open and shows the stored message.
                if (signedIn && m_service.account()) {
                    finish(std::nullopt);
                    return;
                }
                rebuild();
            };
            const auto failed = [this, finishSignIn](const std::exception_ptr &failure) {
                if (m_open) {
                    showMessage(friendlyCloudError(failure), true);
                }
                finishSignIn(false);
            };
            if (createAccount) {
                whenCloudStepDone(
                    this, m_service.signUp(credentials->email, credentials->password),
                    [this, finishSignIn](bool hasSession) {
                        // No session means that the account exists but its address must be
                        // confirmed first. The message is set before finishSignIn(), whose rebuild
                        // draws it.
                        if (!hasSession && m_open) {
                            showMessage(QStringLiteral("Račun je ustvarjen. Potrdi e-poštni naslov "
                                                       "in se nato prijavi."),
                                false);
                        }
                        finishSignIn(hasSession);
                    },
                    failed);
            } else {
                whenCloudStepDone(
                    this, m_service.signIn(credentials->email, credentials->password),
                    [finishSignIn] { finishSignIn(true); }, failed);
            }
        });
}

void ViewerCloudDialog::signOut()
{
    if (!m_open || m_busy) {
        return;
    }
    m_busy = true;
    rebuild();
    whenCloudStepDone(
        this, m_service.signOut(),
        [this] {
            if (!m_open) {
                return;
            }
            // The projects go only after the sign-out has succeeded. On failure the list stays and
            // the error is shown above it.
            m_projects.clear();
            m_unavailable.clear();
            showMessage(
                QStringLiteral("Odjavljen. Lokalni Viewer ostaja v celoti uporaben."), false);
            m_busy = false;
            rebuild();
        },
        [this](const std::exception_ptr &failure) {
            if (!m_open) {
                return;
            }
            showMessage(friendlyCloudError(failure), true);
            m_busy = false;
            rebuild();
        });
}

// Fetches one project at a time and closes the dialog with the resulting path. It does not set
// m_busy, so a refresh or sign-out can still run beside it.
void ViewerCloudDialog::download(const ViewerCloudProject &project)
{
    if (!m_open || m_openingProjectId) {
        return;
    }
    const std::optional<ViewerCloudAccount> account = m_service.account();
    const std::optional<QString> accountId =
        account ? std::optional<QString>(account->id) : std::nullopt;
    const quint64 generation = m_accountGeneration;
    m_openingProjectId = project.projectId;
    showMessage(QStringLiteral("Preverjam in prenašam varnostno kopijo …"), false);
    // `project` can refer into the callback of a card that this rebuild discards. It stays
    // readable below because clearCloudLayout() defers the deletion of widgets.
    rebuild();
    // The id alone would miss a sign-out followed by a sign-in to the same account. If the
    // generation was 3 at the start, those two changes make it 5, and the download is ignored
    // although the ids match. m_openingProjectId has been reset by onAccountChanged() in that
    // case.
    const auto current = [this, accountId, generation] {
        const std::optional<ViewerCloudAccount> now = m_service.account();
        const std::optional<QString> nowId = now ? std::optional<QString>(now->id) : std::nullopt;
        return m_open && nowId == accountId && generation == m_accountGeneration;
    };
    whenCloudStepDone(
        this, m_service.downloadLatest(project),
        [this, current, project](const QString &path) {
            if (current()) {
                finish(ViewerCloudOpenSelection{ path, project });
            }
        },
        [this, current](const std::exception_ptr &failure) {
            if (current()) {
                showMessage(friendlyCloudError(failure), true);
                m_openingProjectId.reset();
                rebuild();
            }
        });
}

// Replaces the bulk-save helper. Null is allowed and leaves its button out of the list. The
// previous helper is disconnected so that its signals no longer redraw this dialog.
void ViewerCloudDialog::setSaveAll(ViewerCloudSaveAll *saveAll)
{
    if (m_saveAll) {
        disconnect(m_saveAll, nullptr, this, nullptr);
    }
    m_saveAll = saveAll;
    if (saveAll) {
        connect(saveAll, &ViewerCloudSaveAll::availabilityChanged, this, [this] {
            if (m_open) {
                rebuild();
            }
        });
    }
    rebuild();
}

// Decides both whether the button is enabled and whether a click is carried out. A cached list is
// accepted, as m_listIsLive is not asked for, unless the service requires a new sign-in.
bool ViewerCloudDialog::canSaveAll() const
{
    return m_open && m_saveAll && m_service.account() && !m_projects.isEmpty()
        && !m_openingProjectId && !m_busy && !requiresSignIn() && m_saveAll->isAvailable();
}

void ViewerCloudDialog::saveAllLocally()
{
    // Checked again because the button's state dates from the last rebuild.
    if (!canSaveAll()) {
        return;
    }
    // The dialog goes with its frame: keep what the run needs before closing it.
    const QList<ViewerCloudProject> listed = m_projects;
    // finish() runs the caller's callback, which could delete the helper, so it is held by a
    // guarded pointer and tested again afterwards.
    const QPointer<ViewerCloudSaveAll> saveAll = m_saveAll;
    finish(std::nullopt);
    if (saveAll) {
        saveAll->saveAll(listed);
    }
}

QWidget *ViewerCloudDialog::saveAllRow()
{
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    QPushButton *save =
        cloudButton(QStringLiteral("Shrani vse lokalno"), QStringLiteral("viewer-cloud-save-all"),
            ViewerButtonKind::text, cloudGlyphs::download, this);
    save->setEnabled(canSaveAll());
    connect(save, &QPushButton::clicked, this, [this] { saveAllLocally(); });
    row->addWidget(save);
    return holder;
}

void ViewerCloudDialog::followTitle(bool signedIn)
{
    if (!m_frame) {
        return;
    }
    // The frame's title label, found by its key (the label class has no meta-object of its own).
    if (auto *title = dynamic_cast<ViewerTextLabel *>(
            m_frame->findChild<QWidget *>(QStringLiteral("viewer-modal-title")))) {
        title->setText(
            signedIn ? QStringLiteral("Moji Korvane projekti") : QStringLiteral("Korvane Cloud"));
    }
    // The subtitle introduces the service to someone who is signed out, so it is hidden once there
    // is an account.
    if (auto *subtitle = m_frame->findChild<QWidget *>(QStringLiteral("viewer-modal-subtitle"))) {
        subtitle->setVisible(!signedIn);
    }
}

// Redraws everything below the loading bar from the current members. It may be called from a click
// on a button it removes, because the old widgets are deleted later. The frame is refitted last,
// when the new content is in the layout.
void ViewerCloudDialog::rebuild()
{
    clearCloudLayout(m_content);
    m_loadingBar->setVisible(m_busy);
    const std::optional<ViewerCloudAccount> account = m_service.account();
    followTitle(account.has_value());
    if (account) {
        buildSignedIn(*account);
    } else {
        buildSignedOut();
    }
    refitCloudFrame(m_frame);
}

void ViewerCloudDialog::addMessages(bool notice)
{
    // The signed-out view passes false because it has already put the session notice at its top;
    // the signed-in view has it added here, ahead of the message.
    if (notice) {
        if (const std::optional<QString> text =
                viewerCloudSessionNotice(m_service.sessionStorageMode())) {
            m_content->addWidget(new ViewerCloudMessage(*text, false, this));
        }
    }
    if (m_message) {
        m_content->addWidget(new ViewerCloudMessage(*m_message, m_messageIsError, this));
    }
}

void ViewerCloudDialog::buildSignedOut()
{
    if (const std::optional<QString> text =
            viewerCloudSessionNotice(m_service.sessionStorageMode())) {
        m_content->addWidget(new ViewerCloudMessage(*text, false, this));
    }
    auto *mark = new ViewerBrandMark(kBrandMarkSize);
    mark->setObjectName(QStringLiteral("viewer-cloud-brand-mark"));
    m_content->addWidget(centredBlock(mark));
    m_content->addWidget(cloudHeading(QStringLiteral("Tvoji projekti na računalniku"), true));
    m_content->addWidget(cloudText(
        QStringLiteral("Prijavi se z računom iz aplikacije Korvane na telefonu. Brez prijave lahko "
                       "odpreš lokalne datoteke in izvoziš fotografije."),
        true));
    QPushButton *signIn = cloudButton(QStringLiteral("Prijava"),
        QStringLiteral("viewer-cloud-sign-in"), ViewerButtonKind::filled, cloudGlyphs::login, this);
    signIn->setEnabled(!m_busy);
    connect(signIn, &QPushButton::clicked, this, [this] { authenticate(false); });
    QPushButton *create = cloudButton(QStringLiteral("Ustvari Korvane račun"),
        QStringLiteral("viewer-cloud-create-account"), ViewerButtonKind::outlined);
    create->setEnabled(!m_busy);
    connect(create, &QPushButton::clicked, this, [this] { authenticate(true); });
    m_content->addWidget(centredBlock(signIn));
    m_content->addWidget(centredBlock(create));
    addMessages(false);
}

void ViewerCloudDialog::buildSignedIn(const ViewerCloudAccount &account)
{
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("viewer-cloud-account"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(cloudGlyphLabel(cloudGlyphs::person, 28));
    QLabel *email = cloudText(account.email);
    QFont bold = email->font();
    bold.setWeight(QFont::Bold);
    email->setFont(bold);
    email->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(email, 1);
    QToolButton *reload = cloudIconButton(cloudGlyphs::refresh, QStringLiteral("Osveži projekte"),
        QStringLiteral("viewer-cloud-refresh"));
    reload->setEnabled(!m_busy);
    connect(reload, &QToolButton::clicked, this, [this] { refresh(); });
    row->addWidget(reload);
    QPushButton *leave = cloudButton(
        QStringLiteral("Odjava"), QStringLiteral("viewer-cloud-sign-out"), ViewerButtonKind::text);
    leave->setEnabled(!m_busy);
    connect(leave, &QPushButton::clicked, this, [this] { signOut(); });
    row->addWidget(leave);
    m_content->addWidget(header);
    m_content->addWidget(cloudDivider());
    addMessages(true);

    // The account can still be known when its session is no longer accepted, so the sign-in button
    // also appears in this view.
    if (requiresSignIn()) {
        QPushButton *again = cloudButton(QStringLiteral("Ponovna prijava"),
            QStringLiteral("viewer-cloud-sign-in-again"), ViewerButtonKind::filled,
            cloudGlyphs::login, this);
        again->setEnabled(!m_busy);
        connect(again, &QPushButton::clicked, this, [this] { authenticate(false); });
        m_content->addWidget(again, 0, Qt::AlignLeft);
    }
    if (!m_unavailable.isEmpty()) {
        m_content->addWidget(unavailableNotice(m_unavailable, this));
    }
    // With nothing to list there are three cases: still loading shows no text, an unconfirmed list
    // says so, and a confirmed empty list explains how to make a first backup. Unavailable
    // projects alone skip this block, as their notice above already fills the view.
    if (m_projects.isEmpty() && m_unavailable.isEmpty()) {
        if (m_busy) {
            return;
        }
        // An empty list proves that there are no backups only when it came live from the service.
        // After a failed first load, for example, it merely means that nothing is known.
        if (!m_listIsLive || requiresSignIn()) {
            QLabel *unconfirmed =
                cloudText(QStringLiteral("Seznam projektov še ni potrjen. Ponovno "
                                         "se prijavi ali osveži seznam."),
                    true);
            unconfirmed->setObjectName(QStringLiteral("viewer-cloud-list-unconfirmed"));
            m_content->addWidget(unconfirmed);
            return;
        }
        auto *empty = new QWidget;
        empty->setObjectName(QStringLiteral("viewer-cloud-empty-projects"));
        auto *column = new QVBoxLayout(empty);
        column->setSpacing(8);
        column->addWidget(centredBlock(cloudGlyphLabel(cloudGlyphs::cloudOff, 40)));
        column->addWidget(
            cloudText(QStringLiteral("V tem računu še ni varnostnih kopij projektov."), true));
        QLabel *hint = cloudMutedText(
            QStringLiteral("V telefonu odpri Korvane Cloud in zaženi varnostno kopiranje."), this);
        hint->setAlignment(Qt::AlignHCenter);
        column->addWidget(hint);
        m_content->addWidget(empty);
        return;
    }
    if (m_saveAll && !m_projects.isEmpty()) {
        m_content->addWidget(saveAllRow());
    }
    auto *cards = new QVBoxLayout;
    cards->setSpacing(kCardSpacing);
    // While one project is being opened the cards are all disabled, matching the check in
    // download(). A refresh in progress does not disable them.
    const bool enabled = !m_openingProjectId && !requiresSignIn();
    for (const ViewerCloudProject &project : std::as_const(m_projects)) {
        // An empty m_openingProjectId equals no project id, so no card is marked as opening when
        // nothing is. The callback copies the project, since a refresh can replace m_projects
        // while the card exists.
        cards->addWidget(new ViewerCloudProjectCard(
            project, m_openingProjectId == project.projectId, enabled,
            [this, project] { download(project); }, this));
    }
    m_content->addLayout(cards);
}

} // namespace korvane
