#pragma once

#include "admin/viewer_account_admin.h"
#include "admin/viewer_admin_console_page.h"
#include "admin/viewer_admin_console_user.h"
#include "admin/viewer_installation_observation.h"
#include "look/viewer_modal_dialog.h"

#include <QHash>
#include <QPointer>

#include <exception>
#include <optional>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace korvane {

class AdminPager;
class ViewerAccountAdminDialog;
class ViewerAdministrationService;
class ViewerLoadingBar;

// The administrators' console: a searchable list of accounts, 20 a page, each card with its
// installations, its usage on request and its account actions, which run in the account
// administration dialog. It trusts nothing it has shown once the session changes: when the
// account, the administrator right or the session changes it closes itself to the session
// (blocked, for good) and only offers to be closed.
class ViewerAdminConsole : public ViewerModalDialog
{
public:
    static constexpr int kPageSize = 20;
    static constexpr int kMaxQueryLength = 120;

    using UsersPage = ViewerAdminConsolePage<ViewerAdminConsoleUser>;

    // `initialQuery` (trimmed) is the first search, as for a team member's account.
    ViewerAdminConsole(ViewerAdministrationService &service,
        const std::optional<QString> &initialQuery = {}, QWidget *parent = nullptr);
    ~ViewerAdminConsole() override;

    // What tests read.
    bool isBlocked() const { return m_blocked; }
    bool isLoading() const { return m_loading; }
    qint64 offset() const { return m_offset; }
    const QString &query() const { return m_query; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<UsersPage> &usersPage() const { return m_page; }
    const std::optional<QString> &usageUser() const { return m_usageUser; }
    ViewerAccountAdminDialog *accountDialog() const { return m_accountDialog.data(); }

    void load();
    void applySearch();
    void page(int step);
    void toggleUsage(const ViewerAdminConsoleUser &user);
    void manageAccount(const ViewerAdminConsoleUser &user, ViewerAccountAdminAction action);
    void block();

protected:
    void done(int result) override;

private:
    // The usage figures of the one account whose usage is shown: reading, then the review or
    // none.
    struct Usage
    {
        quint64 read = 0;
        bool running = true;
        std::optional<ViewerAccountAdminReview> review;
    };

    bool isCurrent(quint64 generation) const;
    void loadFailed(quint64 generation, const std::exception_ptr &failure);
    void finishLoad(quint64 generation);
    void loadInstallations(quint64 generation, const UsersPage &page);
    void readUsage(const ViewerAdminConsoleUser &user, quint64 generation, quint64 read);
    Options frameOptions() const;
    void render();
    QWidget *userCard(const ViewerAdminConsoleUser &user);
    QWidget *usageFigures(const ViewerAdminConsoleUser &user);
    QWidget *accountSection(const ViewerAdminConsoleUser &user);

    ViewerAdministrationService &m_service;
    std::optional<QString> m_owner;
    quint64 m_generation = 0;
    quint64 m_usageReads = 0;
    bool m_blocked = false;
    bool m_loading = false;
    bool m_shown = true;
    qint64 m_offset = 0;
    QString m_query;
    std::optional<QString> m_error;
    std::optional<UsersPage> m_page;
    QHash<QString, QList<ViewerInstallationObservation>> m_installations;
    bool m_loadingInstallations = false;
    bool m_installationsFailed = false;
    std::optional<QString> m_usageUser;
    std::optional<Usage> m_usage;
    QPointer<ViewerAccountAdminDialog> m_accountDialog;

    QWidget *m_body = nullptr;
    QLabel *m_blockedText = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_refresh = nullptr;
    QLabel *m_errorText = nullptr;
    ViewerLoadingBar *m_loadingBar = nullptr;
    QLabel *m_total = nullptr;
    QLabel *m_note = nullptr;
    QStackedWidget *m_main = nullptr;
    QWidget *m_waiting = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_cards = nullptr;
    QLabel *m_empty = nullptr;
    AdminPager *m_pager = nullptr;
};

// Opens the console over `parent`'s window as a dialog that a press beside it does not close;
// it deletes itself once closed.
ViewerAdminConsole *showViewerAdminConsole(QWidget *parent, ViewerAdministrationService &service,
    const std::optional<QString> &initialQuery = {});

} // namespace korvane
