#pragma once

#include "cloud/screens/viewer_cloud_dialog.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QPromise>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace korvane {

class KorvaneViewerPage;
class ViewerModalDialog;
struct KorvaneWorkspaceSeams;
class WorkspaceLayoutActions;

// The page's ways to the cloud library's dialogs: the account details, with the way on to the
// cloud dialog, and the cloud dialog itself, one at a time. Made once per page, with it.
class CloudLibraryDialogs : public QObject
{
public:
    // Shows the cloud dialog over the page and answers true; `done` then gets what the user
    // opened there, or none. False: nothing shown (no cloud service). None at all: the page has
    // no cloud gateway.
    using CloudDialog = std::function<bool(KorvaneViewerPage &page, ViewerCloudDialog::Done done)>;
    // The administration entry shown under the account's e-mail (it shows itself only to
    // administrators); none: nothing there.
    using AdminEntry = std::function<QWidget *()>;

    CloudLibraryDialogs(KorvaneViewerPage &page, CloudDialog cloudDialog, AdminEntry adminEntry);

    // The page's own, made on first use.
    static CloudLibraryDialogs &of(
        KorvaneViewerPage &page, const CloudDialog &cloudDialog, const AdminEntry &adminEntry);

    // The signed-in account's details; "Upravljaj račun" goes on to the cloud dialog while the
    // same account stays signed in.
    void showAccountDetails();
    // The cloud dialog, unless one is open or the page is busy. An own project opened there
    // opens in a tab as a cloud copy; otherwise, signed in, the projects are refreshed once.
    // Then, with `resumeInvitation`, a pending team invitation is taken up again.
    void showCloudProjects(bool resumeInvitation = true);
    // The home screen's projects shared through teams: the section of teams opens (and is
    // saved open), `teamId` is focused (none: every team), the library is shown through
    // `layout`, and after the next frame the panel of teams scrolls into view. Nothing while the
    // page is off screen or busy.
    void showSharedProjects(WorkspaceLayoutActions &layout, const std::optional<QString> &teamId);

    bool isCloudDialogOpen() const { return m_cloudDialogOpen; }
    // Ends when the cloud dialog has closed and its choice was taken up; at once while none is
    // open.
    QFuture<void> whenCloudDialogClosed();
    ViewerModalDialog *accountDialog() const { return m_accountDialog; }

private:
    void cloudDialogClosed(
        const std::optional<ViewerCloudOpenSelection> &selection, bool resumeInvitation);
    void releaseCloseWaiters();

    QPointer<KorvaneViewerPage> m_page;
    CloudDialog m_cloudDialog;
    AdminEntry m_adminEntry;
    bool m_cloudDialogOpen = false;
    QList<std::shared_ptr<QPromise<void>>> m_closeWaiters;
    QPointer<ViewerModalDialog> m_accountDialog;
};

// Puts the dialogs in the program: the top bar's account, cloud and shared-news buttons and the
// home screen's sign-in open them over the window's page.
void useCloudLibraryDialogs(KorvaneWorkspaceSeams &seams,
    CloudLibraryDialogs::CloudDialog cloudDialog, CloudLibraryDialogs::AdminEntry adminEntry);

} // namespace korvane
