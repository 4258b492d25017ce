/*
 * Takes an administrator through blocking, unblocking or deleting one account. load() fetches a
 * review of the account, the administrator confirms it, and change() reviews it again and sends
 * the request only if nothing relevant has moved; sendChange() then judges the reply. Each step
 * raises m_ticket and sets m_busy, its callbacks go on only while isCurrent() accepts their
 * ticket, and finishStep() ends it. The request id outlives an unclear outcome, so another click
 * continues the same operation. Losing the administrator's account or rights ends in block(),
 * which cannot be undone.
 */
#include "admin/screens/viewer_account_admin_dialog.h"

#include "admin/screens/admin_screen_parts.h"
#include "admin/viewer_account_admin_exception.h"
#include "admin/viewer_administration_service.h"
#include "cloud/screens/cloud_screen_async.h"
#include "cloud/screens/cloud_screen_parts.h"
#include "cloud/viewer_admin_console_exception.h"
#include "look/scaled_font.h"
#include "look/viewer_tarnel_surface.h"
#include "shell/viewer_loading_bar.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

using Action = ViewerAccountAdminAction;

constexpr int kAccountDialogWidth = 600;
constexpr int kClosedWidth = 620;
constexpr char16_t kAdministratorSettingsGlyph = 0xf02e; // "manage_accounts"

// Shown when the second review in change() differs from the one on screen but still permits the
// action.
const QString &changedText()
{
    static const QString text =
        QStringLiteral("Podatki računa so se spremenili. Preglej jih in ponovno potrdi.");
    return text;
}

// `finished` is true once a final result has been stored, which turns the request's title into a
// statement of what happened.
QString titleOf(Action action, bool finished)
{
    switch (action) {
    case Action::block:
        return finished ? QStringLiteral("Račun je blokiran")
                        : QStringLiteral("Blokiraj Korvane račun");
    case Action::unblock:
        return finished ? QStringLiteral("Račun je odblokiran")
                        : QStringLiteral("Odblokiraj Korvane račun");
    case Action::deleteAccount:
        return finished ? QStringLiteral("Račun je trajno izbrisan")
                        : QStringLiteral("Trajno izbriši Korvane račun");
    }
    return {};
}

char16_t iconOf(Action action)
{
    switch (action) {
    case Action::block:
        return adminGlyphs::block;
    case Action::unblock:
        return adminGlyphs::lockOpen;
    case Action::deleteAccount:
        return adminGlyphs::remove;
    }
    return adminGlyphs::administrator;
}

QString explanationOf(Action action)
{
    switch (action) {
    case Action::block:
        return QStringLiteral(
            "Blokada prepreči prijavo in dostop do Korvane Cloud v Viewerju ter "
            "aplikaciji na telefonu. Osebni projekti in dostopi v ekipah ostanejo "
            "shranjeni. Račun lahko pozneje odblokiraš.");
    case Action::unblock:
        return QStringLiteral("Uporabnik bo lahko ponovno dostopal do Korvane Cloud in svojih "
                              "obstoječih projektov ter ekip.");
    case Action::deleteAccount:
        return QStringLiteral(
            "Trajno bodo odstranjeni račun, osebni projekti in datoteke v Korvane "
            "Cloud ter članstva in dostopi v ekipah. Projekti tega uporabnika bodo "
            "odstranjeni tudi iz ekip, s katerimi jih je delil. Izbrisa ni mogoče "
            "razveljaviti.");
    }
    return {};
}

QString resultTextOf(Action action)
{
    switch (action) {
    case Action::block:
        return QStringLiteral("Uporabnik nima dostopa do Korvane Cloud. Njegovi projekti in "
                              "dodeljeni dostopi so ohranjeni.");
    case Action::unblock:
        return QStringLiteral(
            "Uporabnik se lahko ponovno prijavi v Korvane in uporablja dodeljene dostope.");
    case Action::deleteAccount:
        return QStringLiteral("Korvane račun in njegovi podatki v Cloud so odstranjeni.");
    }
    return {};
}

QString submitTextOf(Action action)
{
    switch (action) {
    case Action::block:
        return QStringLiteral("Blokiraj račun");
    case Action::unblock:
        return QStringLiteral("Odblokiraj račun");
    case Action::deleteAccount:
        return QStringLiteral("Trajno izbriši račun");
    }
    return {};
}

QString statusLineOf(ViewerAccountStatus status)
{
    switch (status) {
    case ViewerAccountStatus::active:
        return QStringLiteral("Račun je aktiven");
    case ViewerAccountStatus::blocked:
        return QStringLiteral("Račun je blokiran");
    case ViewerAccountStatus::deleting:
        return QStringLiteral("Izbris računa je v teku");
    case ViewerAccountStatus::unknown:
        return QStringLiteral("Stanje računa ni potrjeno");
    }
    return {};
}

} // namespace

// Builds all parts of both screens once; later render() only shows, hides and fills them. The
// parts have to exist before frameOptions() hands them to the frame, and the first load() comes
// last because it renders.
ViewerAccountAdminDialog::ViewerAccountAdminDialog(ViewerAdministrationService &service,
    ViewerAdminConsoleUser user, ViewerAccountAdminAction action, QWidget *parent)
    : ViewerModalDialog(Options{}, parent)
    , m_service(service)
    , m_user(std::move(user))
    , m_action(action)
{
    setObjectName(QStringLiteral("viewer-account-admin-confirmation"));
    // The account the dialog belongs to for its whole life. isCurrent() compares against it, and
    // with none signed in the first step goes straight to block().
    m_owner = adminAccountId(service);

    m_body = new QWidget;
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    m_loadingBar = new ViewerLoadingBar;
    column->addWidget(m_loadingBar);
    m_panel = new ViewerTarnelSurface;
    m_panel->setElevation(ViewerTarnelElevation::inset);
    m_panel->setRadius(16);
    m_panel->setPadding(QMargins(16, 14, 16, 14));
    auto *panel = new QWidget;
    auto *panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(0, 0, 0, 0);
    panelColumn->setSpacing(4);
    m_email = adminSelectableBold(m_user.email);
    m_email->setObjectName(QStringLiteral("viewer-account-target-email"));
    panelColumn->addWidget(m_email);
    m_status = cloudMutedText(QString(), panel);
    panelColumn->addWidget(m_status);
    // Four labels for the four counts in render(), which fills them by position, so the two have
    // to change together.
    for (int count = 0; count < 4; ++count) {
        m_counts.append(cloudText(QString()));
        panelColumn->addWidget(m_counts.last());
    }
    m_panel->setChild(panel);
    column->addWidget(m_panel);
    m_explanation = new QWidget;
    auto *explanation = new QVBoxLayout(m_explanation);
    explanation->setContentsMargins(0, 0, 0, 0);
    explanation->setSpacing(6);
    explanation->addWidget(cloudText(explanationOf(action)));
    QLabel *device = cloudMutedText(QStringLiteral("Datoteke, ki jih je uporabnik že shranil na "
                                                   "svojem računalniku ali telefonu, ostanejo na "
                                                   "njegovi napravi."),
        m_explanation);
    device->setFont(scaledFont(device->font(), 0.9));
    explanation->addWidget(device);
    column->addWidget(m_explanation);
    m_confirmLabel = cloudText(QStringLiteral("Za potrditev vpiši točen e-poštni naslov računa"));
    column->addWidget(m_confirmLabel);
    m_confirmation = new QLineEdit;
    m_confirmation->setObjectName(QStringLiteral("viewer-account-delete-email"));
    m_confirmation->setInputMethodHints(
        Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    m_confirmation->setAccessibleName(m_confirmLabel->text());
    // Every edit runs render() again, which switches the submit button through canConfirm().
    connect(m_confirmation, &QLineEdit::textChanged, this, [this] { render(); });
    column->addWidget(m_confirmation);
    m_resultText = cloudText(resultTextOf(action));
    column->addWidget(m_resultText);
    m_messageText = adminErrorText(QString());
    m_messageText->setObjectName(QStringLiteral("viewer-account-admin-message"));
    column->addWidget(m_messageText);
    m_unfinishedText = cloudText(
        QStringLiteral("Za ta račun že poteka sprememba. Preveri in nadaljuj isti postopek."));
    column->addWidget(m_unfinishedText);
    column->addStretch(1);
    // Has no owner until block() puts it into the frame, so until then the destructor has to free
    // it.
    m_closedText = cloudText(QStringLiteral("Račun ali skrbniški dostop se je spremenil. Zapri "
                                            "okno in ponovno odpri upravljanje uporabnikov."));
    m_closedText->setObjectName(QStringLiteral("viewer-account-admin-closed"));

    m_close = cloudButton(QStringLiteral("Nazaj"), QStringLiteral("viewer-account-admin-close"),
        ViewerButtonKind::text);
    connect(m_close, &QPushButton::clicked, this, [this] { reject(); });
    m_reviewButton = cloudButton(QStringLiteral("Preveri račun"),
        QStringLiteral("viewer-account-admin-review"), ViewerButtonKind::outlined);
    connect(m_reviewButton, &QPushButton::clicked, this, [this] { load(); });
    // Deletion gets the button in error colours, but under the same object name as the ordinary
    // one.
    if (action == Action::deleteAccount) {
        m_submit = new AdminDangerButton(
            submitTextOf(action), true, QStringLiteral("viewer-account-admin-submit"));
    } else {
        m_submit = cloudButton(submitTextOf(action), QStringLiteral("viewer-account-admin-submit"),
            ViewerButtonKind::filled);
    }
    connect(m_submit, &QPushButton::clicked, this, [this] { change(); });

    setOptions(frameOptions());
    whenAdminAccountLost(this, service, m_owner, [this] { block(); });
    render();
    load();
}

ViewerAccountAdminDialog::~ViewerAccountAdminDialog()
{
    // Outdates the callbacks still under way. After block() the pointer below is null, and
    // deleting null does nothing.
    ++m_ticket;
    delete m_closedText; // kept out of the frame while the account can be administered
}

// Describes the frame for the present state. Title, icon and body follow m_closed and m_result, so
// setOptions() has to run again whenever one of these changes; render() does not do that.
ViewerModalDialog::Options ViewerAccountAdminDialog::frameOptions() const
{
    Options options;
    if (m_closed) {
        options.title = QStringLiteral("Sprememba računa ni na voljo");
        options.icon = kAdministratorSettingsGlyph;
        options.body = m_closedText;
        options.maxWidth = kClosedWidth;
    } else {
        options.title = titleOf(m_action, m_result.has_value());
        options.subtitle = QStringLiteral("Korvane Viewer in Korvane Cloud");
        options.icon = iconOf(m_action);
        options.body = m_body;
        options.actions = { m_close, m_reviewButton, m_submit };
        options.maxWidth = kAccountDialogWidth;
        options.closeEnabled = !m_busy;
    }
    options.barrierDismissible = false;
    return options;
}

// Whether a callback of the step with this ticket may still act. A newer step, block() or done()
// raises the ticket, and the comparison with m_owner catches an account change even before its
// signal has been handled.
bool ViewerAccountAdminDialog::isCurrent(quint64 ticket) const
{
    return m_shown && !m_closed && ticket == m_ticket && adminAccountId(m_service) == m_owner;
}

// The id known from the list is lowered first, while the review's id is compared as it comes and
// so has to be in lower case. The address must match exactly, so a different case alone counts as
// another user.
bool ViewerAccountAdminDialog::sameUser(const ViewerAccountAdminReview &review) const
{
    return review.userId == m_user.userId.toLower() && review.email == m_user.email;
}

// The hard refusals come first and hold even for an unfinished operation: another user, the
// administrator's own account, another administrator, or a status that is not known.
bool ViewerAccountAdminDialog::allowed(const ViewerAccountAdminReview &review) const
{
    if (!sameUser(review) || review.userId == m_owner || review.isAdmin
        || review.accountStatus == ViewerAccountStatus::unknown) {
        return false;
    }
    // An operation of the same kind that already has an id may be continued whatever the
    // permission flags below say. A pending block, for example, can be resumed although canBlock
    // is false.
    if (review.pendingAction == m_action && review.pendingRequestId) {
        return true;
    }
    switch (m_action) {
    case Action::block:
        return review.canBlock;
    case Action::unblock:
        return review.canUnblock;
    case Action::deleteAccount:
        return review.canDelete;
    }
    return false;
}

// Explains a review that allowed() refused. Own and administrator accounts come first, then the
// two named reasons against a deletion, and anything else gets the general text.
QString ViewerAccountAdminDialog::protectionMessage(const ViewerAccountAdminReview &review) const
{
    if (review.userId == m_owner || review.isAdmin) {
        return QStringLiteral("Svojega ali drugega skrbniškega računa ni mogoče spremeniti.");
    }
    if (m_action == Action::deleteAccount && review.deleteBlockReason == u"team_ownership") {
        return QStringLiteral(
            "Izbris je onemogočen, ker je račun lastnik ekipe z drugimi aktivnimi člani.");
    }
    if (m_action == Action::deleteAccount
        && review.deleteBlockReason == u"storage_ownership_ambiguous") {
        return QStringLiteral("Izbris je onemogočen, ker lastništva nekaterih datotek v Cloud ni "
                              "mogoče zanesljivo potrditi.");
    }
    return QStringLiteral(
        "Sprememba za ta račun trenutno ni dovoljena. Osveži seznam uporabnikov.");
}

// Decides both whether the submit button is enabled and whether change() starts, so a click that
// arrives too late changes nothing.
bool ViewerAccountAdminDialog::canConfirm() const
{
    if (m_busy || m_closed || !m_review || !allowed(*m_review)) {
        return false;
    }
    // The exact address, letter for letter, before the first submission of a deletion.
    return m_action != Action::deleteAccount || m_submitted
        || m_confirmation->text() == m_review->email;
}

// Takes over the id of an unfinished operation found in the review, so the next change() goes
// straight to sendChange() with it. A review without one leaves the present id alone.
void ViewerAccountAdminDialog::adoptPending(const ViewerAccountAdminReview &review)
{
    if (review.pendingAction == m_action && review.pendingRequestId) {
        m_requestId = review.pendingRequestId;
        m_unfinished = true;
    }
}

// Runs `next` after the backend has confirmed the administrator again, as load() and change() both
// need first. A "no" closes the dialog through block(), which also clears m_busy.
void ViewerAccountAdminDialog::withGateway(quint64 ticket, std::function<void()> next)
{
    whenStillAdministrator(
        this, m_service, m_owner.has_value(), [this, ticket] { return isCurrent(ticket); },
        [this] { block(); }, std::move(next),
        [this, ticket](const std::exception_ptr &failure) {
            // whenStillAdministrator() reports a failure without asking whether the step is
            // current, so it is asked here.
            if (isCurrent(ticket)) {
                handleError(failure, false);
            }
            finishStep(ticket);
        });
}

// The ticket test keeps a late callback from clearing m_busy under a newer step. If the step ended
// in block(), the ticket no longer matches and nothing happens here.
void ViewerAccountAdminDialog::finishStep(quint64 ticket)
{
    if (isCurrent(ticket)) {
        m_busy = false;
        render();
    }
}

void ViewerAccountAdminDialog::load()
{
    // One step at a time: while one is running, a second click starts nothing.
    if (m_busy || m_closed) {
        return;
    }
    const quint64 ticket = ++m_ticket;
    m_busy = true;
    m_message.reset();
    render();
    withGateway(ticket, [this, ticket] {
        whenCloudStepDone(
            this, m_service.reviewViewerAccount(m_user.userId),
            [this, ticket](const ViewerAccountAdminReview &review) {
                if (!isCurrent(ticket)) {
                    return;
                }
                // A review for another id or address is not stored. It is handled as a failure,
                // which clears the earlier review and brings back the button that loads again.
                if (!sameUser(review)) {
                    handleError(std::make_exception_ptr(ViewerAccountAdminException(
                                    ViewerAccountAdminFailure::emailChanged)),
                        false);
                } else {
                    m_review = review;
                    adoptPending(review);
                    // The refused review is kept, so the account's details stay visible beside the
                    // reason while canConfirm() holds the submit button disabled.
                    if (!allowed(review)) {
                        m_message = protectionMessage(review);
                    }
                }
                finishStep(ticket);
            },
            [this, ticket](const std::exception_ptr &failure) {
                if (isCurrent(ticket)) {
                    handleError(failure, false);
                }
                finishStep(ticket);
            });
    });
}

// Sends the confirmed change. The first attempt compares a fresh review with the one on screen,
// because the account may have changed while the administrator was reading.
void ViewerAccountAdminDialog::change()
{
    if (!canConfirm() || m_result) {
        return;
    }
    const quint64 ticket = ++m_ticket;
    m_busy = true;
    m_message.reset();
    render();
    withGateway(ticket, [this, ticket] {
        if (m_requestId) {
            // A retry continues the same operation without a new review.
            sendChange(ticket);
            return;
        }
        whenCloudStepDone(
            this, m_service.reviewViewerAccount(m_user.userId),
            [this, ticket](const ViewerAccountAdminReview &fresh) {
                if (!isCurrent(ticket)) {
                    return;
                }
                if (!sameUser(fresh)) {
                    handleError(std::make_exception_ptr(ViewerAccountAdminException(
                                    ViewerAccountAdminFailure::emailChanged)),
                        false);
                    finishStep(ticket);
                    return;
                }
                // Still set, because block(), which could drop it meanwhile, also raises the
                // ticket and the test above would have returned. It refers into m_review, so the
                // comparisons have to come before m_review is replaced below.
                const ViewerAccountAdminReview &shown = *m_review;
                // The counts matter for a deletion alone, the one action that shows them. If 3
                // projects were shown and the fresh review has 4, nothing is sent and the new
                // number has to be confirmed.
                const bool countsKept = m_action != Action::deleteAccount
                    || (fresh.ownedProjectCount == shown.ownedProjectCount
                        && fresh.ownedTeamCount == shown.ownedTeamCount
                        && fresh.affectedSharedProjectCount == shown.affectedSharedProjectCount
                        && fresh.ownedStorageObjectCount == shown.ownedStorageObjectCount);
                if (allowed(fresh) && fresh.accountStatus == shown.accountStatus
                    && fresh.pendingRequestId == shown.pendingRequestId && countsKept) {
                    // Made once per operation and kept, so that a retry after an unclear outcome
                    // carries the same id.
                    m_requestId = newViewerAccountAdminRequestId();
                    sendChange(ticket);
                    return;
                }
                // Something changed since it was shown: nothing is sent, the administrator
                // confirms again.
                m_review = fresh;
                // The address was typed for the old details, so a deletion needs it typed again.
                m_confirmation->clear();
                adoptPending(fresh);
                m_message = allowed(fresh) ? changedText() : protectionMessage(fresh);
                finishStep(ticket);
            },
            [this, ticket](const std::exception_ptr &failure) {
                if (isCurrent(ticket)) {
                    handleError(failure, false);
                }
                finishStep(ticket);
            });
    });
}

void ViewerAccountAdminDialog::sendChange(quint64 ticket)
{
    if (!isCurrent(ticket)) {
        return;
    }
    // Set before the outcome is known. From here the address field is locked and canConfirm() no
    // longer compares it, so a retry needs no retyping.
    m_submitted = true;
    // A copy for the callback, so the reply is compared with the id that was sent and not with
    // whatever the member holds by then.
    const QString requestId = *m_requestId;
    whenCloudStepDone(
        this, m_service.changeViewerAccount(m_action, m_user.email, requestId, m_user.userId),
        [this, ticket, requestId](const ViewerAccountAdminResult &result) {
            if (!isCurrent(ticket)) {
                return;
            }
            // The reply has to name this request, user and action, and its status has to be
            // pending or the final one of this action. The ids are compared with the sent ones in
            // lower case.
            const bool matches = result.requestId == requestId.toLower()
                && result.userId == m_user.userId.toLower() && result.action == m_action
                && (result.status == ViewerAccountAdminResultStatus::pending
                    || result.status == viewerAccountAdminFinalStatus(m_action));
            // The change may have taken effect although the reply does not fit, so this counts as
            // possibly sent and the id is kept for another try.
            if (!matches) {
                handleError(std::make_exception_ptr(ViewerAccountAdminException(
                                ViewerAccountAdminFailure::invalidResponse)),
                    true);
            } else if (result.status == ViewerAccountAdminResultStatus::pending) {
                // Neither a failure nor a result: the id and the review stay, so the submit button
                // works again, now with the text for continuing.
                m_unfinished = true;
                m_message = QStringLiteral("Postopek še ni končan. Račun ostaja omejen. Z gumbom "
                                           "spodaj preveri in nadaljuj isti postopek.");
            } else {
                m_result = result;
                m_unfinished = false;
                m_confirmation->clear();
                // The title depends on m_result, so the frame has to be described anew.
                setOptions(frameOptions());
            }
            finishStep(ticket);
        },
        [this, ticket](const std::exception_ptr &failure) {
            if (isCurrent(ticket)) {
                handleError(failure, true);
            }
            finishStep(ticket);
        });
}

// Sorts a failure three ways: lost access closes the dialog, an unclear outcome keeps the
// operation for a retry, and anything else throws it away. `possiblySent` says whether the failing
// step had handed the change over. The caller runs finishStep() afterwards.
void ViewerAccountAdminDialog::handleError(const std::exception_ptr &failure, bool possiblySent)
{
    if (endsAdministrationAccess(failure)) {
        block();
        return;
    }
    const ViewerAccountAdminException *admin = nullptr;
    try {
        std::rethrow_exception(failure);
    } catch (const ViewerAccountAdminException &typed) {
        admin = &typed;
    } catch (...) {
    }
    using F = ViewerAccountAdminFailure;
    // Failures that leave open whether the change was made: ones of another type, such as a
    // timeout, and the three typed kinds named here. A different typed failure counts as a
    // definite refusal even after sending.
    const bool uncertain = possiblySent
        && (!admin || admin->failure() == F::unavailable || admin->failure() == F::uncertain
            || admin->failure() == F::invalidResponse);
    m_unfinished = uncertain;
    if (uncertain) {
        m_message = QStringLiteral("Izida spremembe še ni mogoče potrditi. Ponovni klik preveri in "
                                   "nadaljuje isti postopek.");
        // Leaves m_requestId, m_review and m_submitted as they are, which is what lets the next
        // click repeat the same request.
        return;
    }
    m_message = admin
        ? admin->message()
        : QStringLiteral("Podatkov računa trenutno ni mogoče preveriti. Poskusi znova.");
    // Starts over: without a review, render() offers the button that loads one, and the next
    // change gets a new id and, for a deletion, a newly typed address.
    m_requestId.reset();
    m_review.reset();
    m_submitted = false;
    m_confirmation->clear();
}

// Replaces the dialog's content for good once the session may no longer administer this account.
// It can be reached from a signal and from a running step, so a second call returns at once. The
// raised ticket makes answers still on their way be dropped.
void ViewerAccountAdminDialog::block()
{
    if (!m_shown || m_closed) {
        return;
    }
    ++m_ticket;
    m_confirmation->clear();
    m_closed = true;
    m_busy = false;
    m_review.reset();
    m_result.reset();
    m_requestId.reset();
    m_message.reset();
    m_unfinished = false;
    m_submitted = false;
    // The normal screen's parts leave the frame but stay with the dialog for its lifetime.
    for (QWidget *part : { m_body, static_cast<QWidget *>(m_close),
             static_cast<QWidget *>(m_reviewButton), static_cast<QWidget *>(m_submit) }) {
        part->setParent(this);
        part->hide();
    }
    setOptions(frameOptions());
    m_closedText = nullptr; // the frame's now
}

void ViewerAccountAdminDialog::reject()
{
    // While a step runs the dialog stays: neither Escape nor a close may interrupt it.
    if (m_busy) {
        return;
    }
    // Accepted tells the caller that the change reached its final state. Closing after a pending
    // or unclear outcome counts as rejected.
    done(m_result ? Accepted : Rejected);
}

// The flag and the ticket change before the base class closes the dialog, so an account change or
// a late answer during or after the closing finds nothing to act on.
void ViewerAccountAdminDialog::done(int result)
{
    m_shown = false;
    ++m_ticket;
    ViewerModalDialog::done(result);
}

// Brings the widgets in line with the state fields, so a step changes the fields and then calls
// this. Once closed there is nothing to update, as the normal parts have left the frame.
void ViewerAccountAdminDialog::render()
{
    if (m_closed) {
        return;
    }
    // The review is kept after a final result but no longer shown; the result text takes its
    // place.
    const bool showReview = !m_result && m_review;
    m_loadingBar->setVisible(m_busy);
    m_panel->setVisible(showReview);
    m_explanation->setVisible(showReview);
    if (m_review) {
        m_email->setText(m_review->email);
        m_status->setText(statusLineOf(m_review->accountStatus));
        const bool deletion = m_action == Action::deleteAccount;
        const QStringList counts = {
            QStringLiteral("Osebni projekti v Cloud: ")
                + QString::number(m_review->ownedProjectCount),
            QStringLiteral("Datoteke v Cloud: ")
                + QString::number(m_review->ownedStorageObjectCount),
            QStringLiteral("Deljeni projekti, ki bodo odstranjeni iz ekip: ")
                + QString::number(m_review->affectedSharedProjectCount),
            QStringLiteral("Ekipe v lasti uporabnika: ")
                + QString::number(m_review->ownedTeamCount),
        };
        for (qsizetype i = 0; i < m_counts.size(); ++i) {
            m_counts[i]->setText(counts.at(i));
            m_counts[i]->setVisible(deletion);
        }
    }
    // The address is asked for when a deletion is actually permitted, not beside a refusal.
    const bool confirming = showReview && m_action == Action::deleteAccount && allowed(*m_review);
    m_confirmLabel->setVisible(confirming);
    m_confirmation->setVisible(confirming);
    m_confirmation->setEnabled(!m_busy && !m_submitted);
    m_resultText->setVisible(m_result.has_value());
    m_messageText->setVisible(m_message.has_value());
    m_messageText->setText(m_message.value_or(QString()));
    // The hint for an operation taken over from a review. A message, which is more specific, takes
    // its place.
    m_unfinishedText->setVisible(m_unfinished && !m_message);

    m_close->setText(m_result ? QStringLiteral("Končano") : QStringLiteral("Nazaj"));
    m_close->setEnabled(!m_busy);
    // Offered while there is neither a review nor a result: during the first load, where it is
    // disabled, and after a failure that dropped the review.
    m_reviewButton->setVisible(!m_result && !m_review);
    m_reviewButton->setEnabled(!m_busy);
    m_submit->setVisible(!m_result && m_review);
    m_submit->setEnabled(canConfirm());
    m_submit->setText(
        m_unfinished ? QStringLiteral("Preveri in nadaljuj") : submitTextOf(m_action));
    m_submit->updateGeometry();
    // The frame may have no close button, so it is tested first.
    if (closeButton()) {
        closeButton()->setEnabled(!m_busy);
    }
    refitCloudFrame(this);
}

} // namespace korvane
