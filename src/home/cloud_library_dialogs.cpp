/*
 * Opens the account details and the cloud dialog over a page and carries out what the user decided
 * there. The account dialog leads on to showCloudProjects, whose callback ends in
 * cloudDialogClosed, where a chosen project is opened or the list refreshed. One flag keeps a
 * second cloud dialog from opening, and each path that clears it must also release the futures
 * handed out by whenCloudDialogClosed. useCloudLibraryDialogs ties the workspace's entry points to
 * the page's single instance.
 */
#include "home/cloud_library_dialogs.h"

#include "base/guarded_call.h"
#include "cloud/screens/cloud_screen_parts.h"
#include "cloud/screens/window/viewer_cloud_screens_window.h"
#include "home/home_glyphs.h"
#include "home/home_sections_controller.h"
#include "home/page_home.h"
#include "look/viewer_modal_dialog.h"
#include "shell/error_message.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_cloud_opening.h"
#include "shell/page/page_hooks.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "workspace/korvane_workspace_controller.h"

#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace korvane {

namespace {

const QString kDialogsKey = QStringLiteral("viewer-cloud-library-dialogs");

// The pointer is tested first because callbacks and frames may arrive after the page is destroyed.
bool onScreen(const QPointer<KorvaneViewerPage> &page)
{
    return page && page->liveness().isActive();
}

// Scrolls `panel`'s scroll area so that the panel stands a tenth of the view below its top, in
// 220 ms; nothing without a panel on screen inside a scroll area.
void scrollIntoView(QWidget *panel)
{
    QScrollArea *area = nullptr;
    // Stops at the nearest enclosing scroll area. A null panel leaves `area` null, so the check
    // below returns before the panel is touched.
    for (QWidget *up = panel ? panel->parentWidget() : nullptr; up && !area;
         up = up->parentWidget()) {
        area = qobject_cast<QScrollArea *>(up);
    }
    if (!area || !area->widget() || !panel->isVisible()) {
        return;
    }
    QScrollBar *bar = area->verticalScrollBar();
    // Measured within the scrolled content, so the result does not depend on how far the area is
    // scrolled now.
    const int top = panel->mapTo(area->widget(), QPoint(0, 0)).y();
    // With a top of 900 and a view 600 high the target is 840; a bar that ends at 700 stops it
    // there. A top of 30 would give -30 and is held at the bar's minimum.
    const int target =
        std::clamp(top - area->viewport()->height() / 10, bar->minimum(), bar->maximum());
    // Without a start value the animation begins at the bar's current position. The bar owns it,
    // so it cannot outlive the bar, and it deletes itself when it stops.
    auto *animation = new QPropertyAnimation(bar, "value", bar);
    animation->setDuration(220);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    animation->setEndValue(target);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

CloudLibraryDialogs::CloudLibraryDialogs(
    KorvaneViewerPage &page, CloudDialog cloudDialog, AdminEntry adminEntry)
    : QObject(&page)
    , m_page(&page)
    , m_cloudDialog(std::move(cloudDialog))
    , m_adminEntry(std::move(adminEntry))
{
    // of() finds the instance by this name; without it each call would make another one with its
    // own open flag.
    setObjectName(kDialogsKey);
}

CloudLibraryDialogs &CloudLibraryDialogs::of(
    KorvaneViewerPage &page, const CloudDialog &cloudDialog, const AdminEntry &adminEntry)
{
    // Once an instance exists, the functions passed here are ignored and those of the first call
    // stay in use.
    auto *dialogs = page.findChild<CloudLibraryDialogs *>(kDialogsKey, Qt::FindDirectChildrenOnly);
    return dialogs ? *dialogs : *new CloudLibraryDialogs(page, cloudDialog, adminEntry);
}

void CloudLibraryDialogs::showAccountDetails()
{
    if (!m_page || !m_page->account() || m_page->status().isBusy() || m_accountDialog) {
        return;
    }
    // Copied now, since the account may change while the dialog is open; the finished handler
    // compares against it.
    const QString accountId = m_page->account()->id;
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto *email = new QLabel(m_page->account()->email, body);
    email->setObjectName(QStringLiteral("viewer-header-account-email"));
    email->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont bold = email->font();
    bold.setBold(true);
    email->setFont(bold);
    column->addWidget(email);
    if (m_adminEntry) {
        // A null entry is skipped, so the dialog still opens with just the e-mail.
        if (QWidget *entry =
                guardedCall(logFailure, static_cast<QWidget *>(nullptr), m_adminEntry)) {
            column->addWidget(entry);
        }
    }
    auto *done = cloudButton(
        QStringLiteral("Končano"), QStringLiteral("viewer-account-done"), ViewerButtonKind::text);
    auto *manage =
        cloudButton(QStringLiteral("Upravljaj račun"), QStringLiteral("viewer-account-manage"),
            ViewerButtonKind::filled, homeGlyphs::accountCircle);
    ViewerModalDialog::Options frame;
    frame.title = QStringLiteral("Moj Korvane račun");
    frame.icon = cloudGlyphs::person;
    frame.body = body;
    frame.actions = { done, manage };
    auto *dialog = new ViewerModalDialog(std::move(frame), m_page);
    dialog->setObjectName(QStringLiteral("viewer-account-dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // A QPointer: it turns null when the closed dialog deletes itself, and that lets
    // showAccountDetails open a new one.
    m_accountDialog = dialog;
    connect(done, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(manage, &QPushButton::clicked, dialog, &QDialog::accept);
    connect(dialog, &QDialog::finished, this, [this, accountId](int result) {
        // Another account signed in meanwhile: its cloud dialog is not this one's to open.
        if (result != QDialog::Accepted || !onScreen(m_page) || !m_page->account()
            || m_page->account()->id != accountId) {
            return;
        }
        showCloudProjects();
    });
    dialog->open();
}

void CloudLibraryDialogs::showCloudProjects(bool resumeInvitation)
{
    if (!m_page || !m_cloudDialog || m_page->status().isBusy() || m_cloudDialogOpen) {
        return;
    }
    // Set before the call, because a callback that runs inside it clears the flag; setting it
    // afterwards would leave it stuck at true.
    m_cloudDialogOpen = true;
    // The callback may run after this object has gone with its page, so it holds a guarded pointer
    // instead of `this`.
    QPointer<CloudLibraryDialogs> self(this);
    try {
        const bool shown = m_cloudDialog(*m_page,
            [self, resumeInvitation](const std::optional<ViewerCloudOpenSelection> &selection) {
                if (self) {
                    // The choice is taken up first and the waiters are released after it, outside
                    // the guarded call, so a failure while opening the project does not leave
                    // their futures pending.
                    guardedCall(
                        logFailure, [&] { self->cloudDialogClosed(selection, resumeInvitation); });
                    self->releaseCloseWaiters();
                }
            });
        // With nothing shown there is no closing to wait for, so the flag and the waiters are
        // settled here.
        if (!shown) {
            m_cloudDialogOpen = false;
            releaseCloseWaiters();
        }
    } catch (...) {
        // Callers are buttons and cards: the failure stops here, in the status line, and the
        // next attempt may open the dialog again.
        m_cloudDialogOpen = false;
        releaseCloseWaiters();
        m_page->status().setStatus(viewerErrorMessage(std::current_exception()), true);
    }
}

QFuture<void> CloudLibraryDialogs::whenCloudDialogClosed()
{
    if (!m_cloudDialogOpen) {
        return QtFuture::makeReadyFuture();
    }
    // QPromise can only be moved; the shared pointer lets the list and its loop hold it.
    auto waiter = std::make_shared<QPromise<void>>();
    waiter->start();
    m_closeWaiters.append(waiter);
    return waiter->future();
}

void CloudLibraryDialogs::releaseCloseWaiters()
{
    // The list is emptied before the first finish(): a continuation that opens the dialog again
    // and waits anew lands in the new list, not in the one being walked.
    for (const std::shared_ptr<QPromise<void>> &waiter : std::exchange(m_closeWaiters, {})) {
        waiter->finish();
    }
}

void CloudLibraryDialogs::cloudDialogClosed(
    const std::optional<ViewerCloudOpenSelection> &selection, bool resumeInvitation)
{
    // Cleared before the check for an inactive page, which would otherwise return with the dialog
    // still counted as open.
    m_cloudDialogOpen = false;
    if (!onScreen(m_page)) {
        return;
    }
    KorvaneViewerPage &page = *m_page;
    const std::optional<ViewerCloudAccount> &account = page.account();
    // A selection from another account's project is not opened; it falls through to the refresh,
    // like closing without a choice. Signed out, neither happens.
    if (selection && account && selection->project.latestBackup.userId == account->id) {
        // The dialog's download lies in the package cache: the opening finds it there.
        if (PageCloudOpening *opening = PageCloudOpening::of(page)) {
            opening->openCloudBackup(selection->project, selection->project.latestBackup);
        }
    } else if (account) {
        page.cloudSync().refreshCloudProjects(false);
    }
    if (resumeInvitation && page.account() && page.pendingInvitationId()) {
        page.cloudSync().openPendingTeamInvitation();
    }
}

void CloudLibraryDialogs::showSharedProjects(
    WorkspaceLayoutActions &layout, const std::optional<QString> &teamId)
{
    if (!onScreen(m_page) || m_page->status().isBusy()) {
        return;
    }
    if (PageHome *home = PageHome::of(*m_page)) {
        home->sections().setHomeSectionExpanded(ViewerHomeSection::teams, true);
        home->setFocusedTeamId(teamId);
    }
    layout.showProjectLibrary();
    QPointer<KorvaneViewerPage> page(m_page);
    // The panel's place is known only once the library has been laid out, so the lookup and the
    // scroll wait for the next frame and check the page again.
    m_page->liveness().afterFrame([page] {
        if (onScreen(page)) {
            scrollIntoView(page->findChild<QWidget *>(QStringLiteral("home-team-panel")));
        }
    });
}

void useCloudLibraryDialogs(KorvaneWorkspaceSeams &seams,
    CloudLibraryDialogs::CloudDialog cloudDialog, CloudLibraryDialogs::AdminEntry adminEntry)
{
    // The functions are captured by value because the seams call this long after the setup has
    // returned. The page's instance is made at the first use of one of the three.
    seams.showCloudProjects = [cloudDialog, adminEntry](KorvaneViewerPage &page) {
        CloudLibraryDialogs::of(page, cloudDialog, adminEntry).showCloudProjects();
    };
    seams.showAccountDetails = [cloudDialog, adminEntry](KorvaneViewerPage &page) {
        CloudLibraryDialogs::of(page, cloudDialog, adminEntry).showAccountDetails();
    };
    seams.showSharedProjects = [cloudDialog, adminEntry](KorvaneViewerPage &page,
                                   WorkspaceLayoutActions &layout,
                                   const std::optional<QString> &teamId) {
        CloudLibraryDialogs::of(page, cloudDialog, adminEntry).showSharedProjects(layout, teamId);
    };
}

} // namespace korvane
