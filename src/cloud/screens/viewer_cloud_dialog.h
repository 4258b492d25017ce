#pragma once

#include "cloud/library/viewer_cloud_library.h"
#include "cloud/viewer_cloud_account.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace korvane {

class ViewerCloudSaveAll;
class ViewerCloudScreenService;
class ViewerLoadingBar;
class ViewerModalDialog;

// What the cloud dialog gives back: the verified local package of the chosen project's latest
// revision and the project as listed.
struct ViewerCloudOpenSelection
{
    QString packagePath;
    ViewerCloudProject project;
};

// The user's door to the cloud from the home screen: signed out it offers sign-in and account
// creation; signed in it lists the owner's cloud projects and downloads the chosen one's latest
// revision. It follows the account: an account change resets it and loads the list again.
// Results are tied to tickets: a refresh counts only for its ticket and account, a download
// only for its account and account generation, and nothing counts after the dialog closed.
class ViewerCloudDialog : public QWidget
{
public:
    using Done = std::function<void(const std::optional<ViewerCloudOpenSelection> &)>;

    // Opens the dialog over `parent`'s window; `done` gets the selection, or none. With
    // `saveAll` the listed projects can also all be saved locally at once.
    static ViewerCloudDialog *show(QWidget *parent, ViewerCloudScreenService &service, Done done,
        ViewerCloudSaveAll *saveAll = nullptr);

    ViewerCloudDialog(ViewerCloudScreenService &service, QWidget *parent = nullptr);
    ~ViewerCloudDialog() override;

    // Binds the dialog to its frame: closing the frame closes the dialog.
    void attach(ViewerModalDialog *frame, Done done);

    const QList<ViewerCloudProject> &projects() const { return m_projects; }
    const QList<ViewerCloudUnavailableProject> &unavailableProjects() const
    {
        return m_unavailable;
    }
    bool isBusy() const { return m_busy; }
    const std::optional<QString> &openingProjectId() const { return m_openingProjectId; }
    const std::optional<QString> &message() const { return m_message; }
    bool isMessageError() const { return m_messageIsError; }
    bool isListLive() const { return m_listIsLive; }
    const std::optional<ViewerCloudLoadIssue> &loadIssue() const { return m_loadIssue; }
    bool isOpen() const { return m_open; }
    ViewerModalDialog *frame() const { return m_frame; }
    // The credentials form while it is open.
    ViewerModalDialog *credentialsDialog() const { return m_credentials; }

    void refresh();
    void authenticate(bool createAccount);
    void signOut();
    void download(const ViewerCloudProject &project);

    // Offers "Shrani vse lokalno" beside the list; none (the default) offers nothing.
    void setSaveAll(ViewerCloudSaveAll *saveAll);
    // Projects are listed and usable, none is being opened, the dialog is not busy and the
    // window's save-all may start.
    bool canSaveAll() const;
    // Closes the dialog and saves the listed projects, in their listed order.
    void saveAllLocally();

private:
    void onAccountChanged(const std::optional<ViewerCloudAccount> &account);
    void finish(const std::optional<ViewerCloudOpenSelection> &selection);
    void closed();
    bool requiresSignIn() const;
    void showMessage(const QString &text, bool error);
    void clearMessage();
    void rebuild();
    void buildSignedOut();
    void buildSignedIn(const ViewerCloudAccount &account);
    void addMessages(bool notice);
    void followTitle(bool signedIn);
    QWidget *saveAllRow();

    ViewerCloudScreenService &m_service;
    ViewerModalDialog *m_frame = nullptr;
    Done m_done;
    bool m_open = true;

    QList<ViewerCloudProject> m_projects;
    QList<ViewerCloudUnavailableProject> m_unavailable;
    bool m_busy = false;
    std::optional<QString> m_openingProjectId;
    std::optional<QString> m_message;
    bool m_messageIsError = false;
    std::optional<QString> m_accountId;
    quint64 m_accountGeneration = 0;
    quint64 m_refreshTicket = 0;
    bool m_listIsLive = false;
    std::optional<ViewerCloudLoadIssue> m_loadIssue;

    ViewerLoadingBar *m_loadingBar = nullptr;
    QVBoxLayout *m_content = nullptr;
    QPointer<ViewerModalDialog> m_credentials;
    QPointer<ViewerCloudSaveAll> m_saveAll;
};

} // namespace korvane
