#pragma once

#include "admin/viewer_account_admin.h"
#include "admin/viewer_admin_console_user.h"
#include "look/viewer_modal_dialog.h"

#include <QPointer>

#include <exception>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace korvane {

class ViewerAdministrationService;
class ViewerLoadingBar;
class ViewerTarnelSurface;

// The dialog in which an administrator blocks, unblocks or deletes one account: a review of the
// account first, what the action does and what protects the account, a confirmation (the exact
// e-mail for a deletion), a fresh review compared with the shown one right before sending, and
// the same request id for every retry while the outcome is uncertain or pending. It closes
// itself to the session (the closed screen) when the account, the session or the
// administrator right changes. Its result is Accepted once a change finished.
class ViewerAccountAdminDialog : public ViewerModalDialog
{
public:
    ViewerAccountAdminDialog(ViewerAdministrationService &service, ViewerAdminConsoleUser user,
        ViewerAccountAdminAction action, QWidget *parent = nullptr);
    ~ViewerAccountAdminDialog() override;

    // What tests read.
    bool isBusy() const { return m_busy; }
    bool isClosedToSession() const { return m_closed; }
    bool isUnfinished() const { return m_unfinished; }
    const std::optional<ViewerAccountAdminReview> &review() const { return m_review; }
    const std::optional<ViewerAccountAdminResult> &result() const { return m_result; }
    const std::optional<QString> &requestId() const { return m_requestId; }
    const std::optional<QString> &message() const { return m_message; }
    bool canConfirm() const;

    // Loss of access: the closed screen, and nothing in flight applies any more.
    void block();

protected:
    void reject() override;
    void done(int result) override;

private:
    void load();
    void change();
    void sendChange(quint64 ticket);
    void handleError(const std::exception_ptr &failure, bool possiblySent);
    bool isCurrent(quint64 ticket) const;
    // Whether the step may go on: the administrator check, or the closed screen.
    void withGateway(quint64 ticket, std::function<void()> next);
    bool allowed(const ViewerAccountAdminReview &review) const;
    QString protectionMessage(const ViewerAccountAdminReview &review) const;
    bool sameUser(const ViewerAccountAdminReview &review) const;
    void adoptPending(const ViewerAccountAdminReview &review);
    void finishStep(quint64 ticket);
    Options frameOptions() const;
    void render();

    ViewerAdministrationService &m_service;
    ViewerAdminConsoleUser m_user;
    ViewerAccountAdminAction m_action;
    std::optional<QString> m_owner;
    std::optional<ViewerAccountAdminReview> m_review;
    std::optional<ViewerAccountAdminResult> m_result;
    std::optional<QString> m_requestId;
    std::optional<QString> m_message;
    bool m_busy = false;
    bool m_closed = false;
    bool m_unfinished = false;
    bool m_submitted = false;
    bool m_shown = true;
    quint64 m_ticket = 0;

    QWidget *m_body = nullptr;
    QLabel *m_closedText = nullptr;
    ViewerLoadingBar *m_loadingBar = nullptr;
    ViewerTarnelSurface *m_panel = nullptr;
    QLabel *m_email = nullptr;
    QLabel *m_status = nullptr;
    QList<QLabel *> m_counts;
    QWidget *m_explanation = nullptr;
    QLabel *m_confirmLabel = nullptr;
    QLineEdit *m_confirmation = nullptr;
    QLabel *m_resultText = nullptr;
    QLabel *m_messageText = nullptr;
    QLabel *m_unfinishedText = nullptr;
    QPushButton *m_close = nullptr;
    QPushButton *m_reviewButton = nullptr;
    QPushButton *m_submit = nullptr;
};

} // namespace korvane
