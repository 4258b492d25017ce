#pragma once

#include "admin/viewer_app_invitation.h"
#include "look/viewer_modal_dialog.h"

#include <exception>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace korvane {

class ViewerAdministrationService;
class AdminPager;
class ViewerLoadingBar;

// The dialog in which an administrator invites a person by e-mail to install the Viewer:
// compose, a review with a preview of the e-mail, and the history of invitations (searched,
// 25 a page). One attempt keeps one invitation: the first send freezes the recipient with a new
// invitation id, every retry prepares and sends that same invitation, and a send whose outcome
// is uncertain blocks sending until a load finds the invitation's status. It closes itself to
// the session when the account, the session or the administrator right changes.
class ViewerAppInvitationDialog : public ViewerModalDialog
{
public:
    static constexpr int kPageSize = 25;

    // `sender` is the address the preview names (the build's setting when empty).
    ViewerAppInvitationDialog(
        ViewerAdministrationService &service, QString sender = {}, QWidget *parent = nullptr);
    ~ViewerAppInvitationDialog() override;

    // The recipient frozen at the first send.
    struct Draft
    {
        QString invitationId;
        QString recipientEmail; // trimmed, lower case
        QString recipientName; // trimmed
    };

    // What tests read.
    bool isBusy() const { return m_busy; }
    bool isLoaded() const { return m_loaded; }
    bool isClosedToSession() const { return m_closed; }
    bool isUncertain() const { return m_uncertain; }
    bool showsHistory() const { return m_history; }
    bool showsReview() const { return m_review; }
    qint64 offset() const { return m_offset; }
    const QString &query() const { return m_query; }
    const std::optional<Draft> &draft() const { return m_draft; }
    const std::optional<ViewerAppInvitation> &prepared() const { return m_prepared; }
    const std::optional<ViewerAppInvitationStatus> &sendStatus() const { return m_sendStatus; }
    const std::optional<QString> &message() const { return m_message; }
    std::optional<ViewerAppInvitationStatus> effectiveStatus() const;
    bool canSend() const;

    void load();
    void preview();
    void send();
    void newInvitation();
    void select(const ViewerAppInvitation &invitation);
    void runSearch();
    void showHistory(bool history);
    void block();

    // "Pripravljeno za pošiljanje." and the others, as a status reads with its sent time.
    static QString statusText(
        ViewerAppInvitationStatus status, const std::optional<Instant> &sentAt);

protected:
    void reject() override;
    void done(int result) override;

private:
    enum class SendStage { check, prepare, send };

    bool isCurrent(quint64 ticket) const;
    // Whether the step may go on once the administrator check answered; `next` runs when it
    // may, `failed` with the check's failure.
    void verify(quint64 ticket, std::function<void()> next,
        std::function<void(const std::exception_ptr &)> failed);
    void error(const std::exception_ptr &failure, const QString &fallback);
    void sendFailed(quint64 ticket, SendStage stage, const std::exception_ptr &failure);
    void sendPrepared(quint64 ticket);
    void finishStep(quint64 ticket);
    void resetScroll();
    void page(int step);
    Options frameOptions() const;
    void render();
    void renderReview();
    void renderHistory();

    void buildCompose();
    void buildReview();
    void buildHistory();
    QWidget *historyCard(const ViewerAppInvitation &invitation);

    ViewerAdministrationService &m_service;
    QString m_sender;
    std::optional<QString> m_owner;
    quint64 m_ticket = 0;
    qint64 m_offset = 0;
    QString m_query;
    bool m_closed = false;
    bool m_loaded = false;
    bool m_busy = false;
    bool m_history = false;
    bool m_review = false;
    bool m_uncertain = false;
    bool m_shown = true;
    std::optional<QString> m_message;
    std::optional<Draft> m_draft;
    std::optional<ViewerAppInvitation> m_prepared;
    std::optional<ViewerAppInvitationStatus> m_sendStatus;
    std::optional<Instant> m_sentAt;
    std::optional<ViewerAppInvitationPage> m_page;

    QWidget *m_body = nullptr;
    QWidget *m_closedBody = nullptr;
    QPushButton *m_closeButton = nullptr;
    QPushButton *m_composeChip = nullptr;
    QPushButton *m_historyChip = nullptr;
    ViewerLoadingBar *m_loadingBar = nullptr;
    QLabel *m_messageNotice = nullptr;
    QWidget *m_compose = nullptr;
    QLineEdit *m_email = nullptr;
    QLabel *m_emailError = nullptr;
    QLineEdit *m_name = nullptr;
    QWidget *m_reviewView = nullptr;
    QLabel *m_recipient = nullptr;
    QLabel *m_greeting = nullptr;
    QLabel *m_statusNotice = nullptr;
    QLabel *m_retryNote = nullptr;
    QWidget *m_historyView = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_searchButton = nullptr;
    QVBoxLayout *m_historyCards = nullptr;
    AdminPager *m_historyFooter = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_edit = nullptr;
    QPushButton *m_new = nullptr;
    QPushButton *m_preview = nullptr;
    QPushButton *m_send = nullptr;
};

// Opens the dialog over `parent`'s window as one that a press beside it does not close; it
// deletes itself once closed.
ViewerAppInvitationDialog *showViewerAppInvitationDialog(
    QWidget *parent, ViewerAdministrationService &service);

} // namespace korvane
