/*
 * Lets an administrator write an app invitation, review it, send it and look through earlier ones.
 * preview() checks the address, send() fixes a draft, has the right confirmed and prepares the
 * invitation on the service, and sendPrepared() sends it. load() fetches a page of the history and
 * also settles the state of the invitation at hand. Each load or send takes a new m_ticket and
 * sets m_busy; its handlers act only while isCurrent() holds, and finishStep() frees the dialog
 * again. block() wipes the data and leaves only a closed screen.
 */
#include "admin/screens/viewer_app_invitation_dialog.h"

#include "admin/screens/admin_screen_parts.h"
#include "admin/viewer_administration_service.h"
#include "admin/viewer_app_invitation_exception.h"
#include "cloud/cloud_build_settings.h"
#include "cloud/screens/cloud_screen_async.h"
#include "cloud/screens/cloud_screen_parts.h"
#include "cloud/viewer_admin_console_exception.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace korvane {

namespace {

using Status = ViewerAppInvitationStatus;

constexpr int kInvitationDialogWidth = 780;

} // namespace

ViewerAppInvitationDialog::ViewerAppInvitationDialog(
    ViewerAdministrationService &service, QString sender, QWidget *parent)
    : ViewerModalDialog(Options{}, parent)
    , m_service(service)
    , m_sender(
          sender.isEmpty() ? CloudBuildSettings::current().invitationSender : std::move(sender))
{
    setObjectName(QStringLiteral("viewer-app-invitation-dialog"));
    // The owner is read before anything else because isCurrent() compares the signed-in account
    // with it; load() at the end already depends on that.
    m_owner = adminAccountId(service);
    buildCompose();
    buildReview();
    buildHistory();
    // frameOptions() hands the built widgets to the frame, so the three build steps must come
    // before it.
    setOptions(frameOptions());
    whenAdminAccountLost(this, service, m_owner, [this] { block(); });
    render();
    load();
}

ViewerAppInvitationDialog::~ViewerAppInvitationDialog()
{
    ++m_ticket;
    // The closed screen's parts go to the frame only when block() sets the closed options; until
    // then the dialog must delete them itself.
    if (!m_closed) {
        delete m_closedBody;
        delete m_closeButton;
    }
}

std::optional<ViewerAppInvitationStatus> ViewerAppInvitationDialog::effectiveStatus() const
{
    // The result of a send is newer than the prepared record: after a successful send m_prepared
    // may still say ready while m_sendStatus says sent. load() clears the override once it has the
    // fresh record.
    if (m_sendStatus) {
        return m_sendStatus;
    }
    return m_prepared ? std::optional(m_prepared->status) : std::nullopt;
}

bool ViewerAppInvitationDialog::canSend() const
{
    // m_uncertain bars sending until load() finds the invitation again or another one is chosen or
    // started, so a message that may have gone out is not sent twice.
    if (m_busy || m_closed || !m_loaded || m_uncertain) {
        return false;
    }
    const std::optional<Status> status = effectiveStatus();
    // A fresh invitation has neither record nor status and may be sent; with a status, only ready
    // and failed allow it. Sending, sent and uncertain do not.
    return (!m_prepared && !m_sendStatus) || status == Status::ready || status == Status::failed;
}

QString ViewerAppInvitationDialog::statusText(
    ViewerAppInvitationStatus status, const std::optional<Instant> &sentAt)
{
    switch (status) {
    case Status::ready:
        return QStringLiteral("Pripravljeno za pošiljanje.");
    case Status::sending:
        return QStringLiteral("Pošiljanje je v teku. Osveži stanje za rezultat.");
    case Status::sent:
        return QStringLiteral("Poslano") + (sentAt ? u' ' + formatAdminDate(*sentAt) : QString())
            + QStringLiteral(". Poštni strežnik je sporočilo sprejel; prejem v nabiralnik še ni "
                             "potrjen.");
    case Status::failed:
        return QStringLiteral("Pošiljanje ni uspelo. Isto povabilo lahko pošlješ znova.");
    case Status::uncertain:
        return QStringLiteral(
            "Izid pošiljanja še ni potrjen. Osveži stanje; povabila ne pošiljaj znova.");
    }
    return {};
}

bool ViewerAppInvitationDialog::isCurrent(quint64 ticket) const
{
    // An answer counts only while the dialog is open and not blocked, no later step has taken a
    // ticket, and the same account is still signed in.
    return m_shown && !m_closed && ticket == m_ticket && adminAccountId(m_service) == m_owner;
}

void ViewerAppInvitationDialog::verify(quint64 ticket, std::function<void()> next,
    std::function<void(const std::exception_ptr &)> failed)
{
    whenStillAdministrator(
        this, m_service, m_owner.has_value(), [this, ticket] { return isCurrent(ticket); },
        [this] { block(); }, std::move(next), std::move(failed));
}

void ViewerAppInvitationDialog::finishStep(quint64 ticket)
{
    // Once block() or done() has raised the ticket, a late handler changes nothing here; block()
    // has already cleared m_busy itself.
    if (isCurrent(ticket)) {
        m_busy = false;
        render();
    }
}

void ViewerAppInvitationDialog::error(const std::exception_ptr &failure, const QString &fallback)
{
    // Lost access closes the screen instead of showing a message. The caller's finishStep() then
    // does nothing, as the ticket is no longer current.
    if (endsAdministrationAccess(failure)) {
        block();
        return;
    }
    try {
        // Rethrowing lets the type choose the text: an invitation exception brings its own,
        // anything else gets the caller's fallback. Nothing is drawn here; the callers'
        // finishStep() renders the message.
        std::rethrow_exception(failure);
    } catch (const ViewerAppInvitationException &invitation) {
        m_message = invitation.message();
    } catch (...) {
        m_message = fallback;
    }
}

void ViewerAppInvitationDialog::load()
{
    if (m_closed || m_busy) {
        return;
    }
    const quint64 ticket = ++m_ticket;
    m_busy = true;
    // Stays false if the load fails, which keeps preview(), select() and canSend() shut until a
    // later load succeeds.
    m_loaded = false;
    m_message.reset();
    render();
    const auto failed = [this, ticket](const std::exception_ptr &failure) {
        if (isCurrent(ticket)) {
            error(failure,
                QStringLiteral(
                    "Povabil trenutno ni mogoče preveriti. Osveži podatke in poskusi znova."));
        }
        finishStep(ticket);
    };
    verify(
        ticket,
        [this, ticket, failed] {
            whenCloudStepDone(
                this, m_service.listViewerAppInvitations(kPageSize, m_offset, m_query),
                [this, ticket](const ViewerAppInvitationPage &page) {
                    if (!isCurrent(ticket)) {
                        return;
                    }
                    m_page = page;
                    m_loaded = true;
                    // The draft's id serves when no prepared record came back, for example when
                    // the service stored the invitation but its answer was lost.
                    const std::optional<QString> known = m_prepared
                        ? std::optional(m_prepared->invitationId)
                        : m_draft ? std::optional(m_draft->invitationId)
                                  : std::nullopt;
                    for (const ViewerAppInvitation &invitation : page.items) {
                        // A match replaces what the dialog assumed with the stored state. After an
                        // unconfirmed send, a record marked sent ends the uncertainty and bars
                        // sending, while one marked failed allows another try. If the id is not on
                        // the loaded page, because of the search or offset, the uncertainty stays.
                        if (known == invitation.invitationId) {
                            m_prepared = invitation;
                            m_sendStatus.reset();
                            m_sentAt.reset();
                            m_uncertain = false;
                        }
                    }
                    finishStep(ticket);
                },
                failed);
        },
        failed);
}

void ViewerAppInvitationDialog::preview()
{
    if (m_busy || !m_loaded || m_closed) {
        return;
    }
    const bool valid = isViewerAppInvitationEmail(m_email->text().trimmed());
    m_emailError->setVisible(!valid);
    if (!valid) {
        return;
    }
    if (QWidget *focused = focusWidget()) {
        focused->clearFocus();
    }
    m_review = true;
    m_message.reset();
    render();
    resetScroll();
}

void ViewerAppInvitationDialog::send()
{
    // Sending needs the review step, reached through preview() with a checked address or through
    // select(). canSend() is false while busy, so a second press is ignored.
    if (!m_review || m_history || !canSend()) {
        return;
    }
    const quint64 ticket = ++m_ticket;
    if (!m_draft) {
        m_draft = Draft{ generateViewerAppInvitationId(), m_email->text().trimmed().toLower(),
            m_name->text().trimmed() };
    }
    m_busy = true;
    m_message.reset();
    render();
    verify(
        ticket,
        [this, ticket] {
            // An invitation prepared earlier or picked from the history skips preparation and goes
            // out under its existing id.
            if (m_prepared) {
                sendPrepared(ticket);
                return;
            }
            whenCloudStepDone(
                this,
                m_service.prepareViewerAppInvitation(m_draft->invitationId, QString(),
                    m_draft->recipientEmail, m_draft->recipientName),
                [this, ticket](const ViewerAppInvitation &invitation) {
                    if (!isCurrent(ticket)) {
                        return;
                    }
                    // Must be set first: sendPrepared() takes both the status and the id from it.
                    m_prepared = invitation;
                    sendPrepared(ticket);
                },
                [this, ticket](const std::exception_ptr &failure) {
                    sendFailed(ticket, SendStage::prepare, failure);
                });
        },
        [this, ticket](
            const std::exception_ptr &failure) { sendFailed(ticket, SendStage::check, failure); });
}

void ViewerAppInvitationDialog::sendPrepared(quint64 ticket)
{
    const std::optional<Status> status = effectiveStatus();
    // The prepared record can come back in another state, such as sent; then nothing goes out and
    // finishStep() just shows that state.
    if (!isCurrent(ticket) || (status != Status::ready && status != Status::failed)) {
        finishStep(ticket);
        return;
    }
    whenCloudStepDone(
        this, m_service.sendViewerAppInvitation(m_prepared->invitationId),
        [this, ticket](const ViewerAppInvitationReceipt &receipt) {
            if (isCurrent(ticket)) {
                m_sendStatus = receipt.status;
                m_sentAt = receipt.sentAt;
                m_uncertain = false;
            }
            finishStep(ticket);
        },
        [this, ticket](
            const std::exception_ptr &failure) { sendFailed(ticket, SendStage::send, failure); });
}

void ViewerAppInvitationDialog::sendFailed(
    quint64 ticket, SendStage stage, const std::exception_ptr &failure)
{
    if (!isCurrent(ticket)) {
        return;
    }
    // Without a confirmed right the loaded data no longer counts, so a new load is required. A
    // failed preparation leaves m_loaded alone and can be repeated at once.
    if (stage == SendStage::check) {
        m_loaded = false;
    }
    if (stage == SendStage::send) {
        bool definite = false;
        try {
            std::rethrow_exception(failure);
        } catch (const ViewerAppInvitationException &invitation) {
            using F = ViewerAppInvitationFailure;
            // These four failures count as a definite no, so the status becomes failed and the
            // same invitation may be sent again. Any other failure, such as a lost connection,
            // leaves open whether the message went out and sets m_uncertain.
            definite = invitation.failure() == F::sendFailed
                || invitation.failure() == F::senderAuthFailed
                || invitation.failure() == F::senderNotConfigured
                || invitation.failure() == F::rateLimited;
        } catch (...) {
        }
        if (definite) {
            m_sendStatus = Status::failed;
        } else {
            m_uncertain = true;
        }
    }
    error(failure,
        stage == SendStage::send
            ? QStringLiteral(
                "Izida pošiljanja ni mogoče potrditi. Osveži stanje, preden poskusiš znova.")
            : QStringLiteral("Povabila ni mogoče pripraviti. Ponovi isti poskus; podatki "
                             "prejemnika ostanejo shranjeni v tem oknu."));
    finishStep(ticket);
}

void ViewerAppInvitationDialog::newInvitation()
{
    if (m_busy || m_closed) {
        return;
    }
    m_email->clear();
    m_name->clear();
    m_history = false;
    m_review = false;
    // Dropping the draft makes the next send() generate a new id; keeping it would send to the old
    // recipient.
    m_draft.reset();
    m_prepared.reset();
    m_sendStatus.reset();
    m_sentAt.reset();
    m_uncertain = false;
    m_message.reset();
    render();
    resetScroll();
}

void ViewerAppInvitationDialog::select(const ViewerAppInvitation &invitation)
{
    if (m_busy || !m_loaded || m_closed) {
        return;
    }
    m_email->setText(invitation.recipientEmail);
    m_name->setText(invitation.recipientName);
    // Draft and prepared record both take the existing id, so send() continues this invitation,
    // and its stored status decides whether that is allowed.
    m_draft = Draft{ invitation.invitationId, invitation.recipientEmail, invitation.recipientName };
    m_prepared = invitation;
    m_sendStatus.reset();
    m_sentAt.reset();
    m_uncertain = false;
    m_message.reset();
    m_history = false;
    m_review = true;
    render();
    resetScroll();
}

void ViewerAppInvitationDialog::runSearch()
{
    if (m_busy || m_closed) {
        return;
    }
    m_query = m_search->text().trimmed();
    // An offset from the previous search could lie beyond the new results, so each search starts
    // at the first entry.
    m_offset = 0;
    load();
}

void ViewerAppInvitationDialog::page(int step)
{
    if (m_busy || m_closed) {
        return;
    }
    // The step is added to the offset as it is, with a floor of zero: offset 10 and step -20 give
    // 0, not -10.
    m_offset = std::max<qint64>(0, m_offset + step);
    load();
}

void ViewerAppInvitationDialog::showHistory(bool history)
{
    if (m_busy || m_closed) {
        return;
    }
    m_history = history;
    render();
    resetScroll();
    // Opening the history loads it afresh; going back to the invitation only redraws.
    if (history) {
        load();
    }
}

void ViewerAppInvitationDialog::block()
{
    if (!m_shown || m_closed) {
        return;
    }
    // Raising the ticket first makes the answers of a running step stale, so none can refill the
    // data cleared below.
    ++m_ticket;
    m_email->clear();
    m_name->clear();
    m_search->clear();
    // Has to be set before frameOptions() is called at the end, which then picks the closed body
    // and its single button.
    m_closed = true;
    m_loaded = false;
    m_busy = false;
    m_draft.reset();
    m_prepared.reset();
    m_sendStatus.reset();
    m_sentAt.reset();
    m_page.reset();
    m_message.reset();
    // The normal screen's parts leave the frame but stay with the dialog for its lifetime.
    for (QWidget *part : { m_body, static_cast<QWidget *>(m_refresh),
             static_cast<QWidget *>(m_edit), static_cast<QWidget *>(m_new),
             static_cast<QWidget *>(m_preview), static_cast<QWidget *>(m_send) }) {
        part->setParent(this);
        part->hide();
    }
    setOptions(frameOptions());
}

void ViewerAppInvitationDialog::reject()
{
    // While a step runs the dialog stays: neither Escape nor a close may interrupt it.
    if (m_busy) {
        return;
    }
    ViewerModalDialog::reject();
}

void ViewerAppInvitationDialog::done(int result)
{
    // Set before the base class closes the dialog, so answers arriving later, block() and the
    // delayed scroll leave it alone.
    m_shown = false;
    ++m_ticket;
    ViewerModalDialog::done(result);
}

void ViewerAppInvitationDialog::resetScroll()
{
    // Waits until control is back in the event loop, after the caller has finished redrawing. With
    // the dialog as context, the timer does not fire once it is deleted.
    QTimer::singleShot(0, this, [this] {
        if (m_shown) {
            if (auto *scroll = findChild<QScrollArea *>()) {
                scroll->verticalScrollBar()->setValue(0);
            }
        }
    });
}

ViewerModalDialog::Options ViewerAppInvitationDialog::frameOptions() const
{
    Options options;
    options.title = QStringLiteral("Povabila za Viewer");
    options.subtitle = QStringLiteral("Povabilo po e-pošti. Preprost prvi korak.");
    options.icon = adminGlyphs::unreadMail;
    options.maxWidth = kInvitationDialogWidth;
    options.barrierDismissible = false;
    if (m_closed) {
        options.body = m_closedBody;
        options.actions = { m_closeButton };
    } else {
        options.body = m_body;
        options.actions = { m_refresh, m_edit, m_new, m_preview, m_send };
        // Matches the guard in reject(): the close control is off while a step runs.
        options.closeEnabled = !m_busy;
    }
    return options;
}

ViewerAppInvitationDialog *showViewerAppInvitationDialog(
    QWidget *parent, ViewerAdministrationService &service)
{
    // The empty sender makes the constructor take the one from the build settings.
    auto *dialog = new ViewerAppInvitationDialog(service, QString(), parent);
    // The dialog deletes itself when closed, so the returned pointer is valid only until then;
    // open() returns without waiting for that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

} // namespace korvane
