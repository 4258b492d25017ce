// The administrators' screens over a fake administration, with their gallery.
#include "admin/screens/viewer_account_admin_dialog.h"
#include "admin/screens/viewer_admin_console.h"
#include "admin/screens/viewer_admin_console_entry.h"
#include "admin/screens/viewer_app_invitation_dialog.h"
#include "admin/screens/viewer_app_invitation_entry.h"
#include "fake_administration_service.h"
#include "support/gallery.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace korvane::admin_screens_test {
namespace {

using namespace korvane::testing;

const QString kAdminId = QStringLiteral("11111111-1111-4111-8111-111111111111");
const QString kUserId = QStringLiteral("22222222-2222-4222-8222-222222222222");

ViewerAdminConsoleUser consoleUser(const QString &id, const QString &email, bool admin)
{
    ViewerAdminConsoleUser user;
    user.userId = id;
    user.email = email;
    user.isAdmin = admin;
    user.createdAt = parseStrictIso8601(QStringLiteral("2025-01-31T09:00:00Z"));
    user.lastSignInAt = parseStrictIso8601(QStringLiteral("2025-03-05T14:07:00Z"));
    user.accountStatus = ViewerAccountStatus::active;
    user.canBlock = !admin;
    user.canDelete = !admin;
    return user;
}

// A signed-in administrator's fake without a parent, for an entry to own.
FakeAdministrationService *entryService(bool admin)
{
    auto *service = new FakeAdministrationService;
    service->signedIn = ViewerCloudAccount{ kAdminId, QStringLiteral("skrbnik@example.com") };
    service->admin = admin;
    return service;
}

struct Screens : ::testing::Test
{
    FakeAdministrationService service;

    Screens()
    {
        service.signedIn = ViewerCloudAccount{ kAdminId, QStringLiteral("skrbnik@example.com") };
        service.users.items = { consoleUser(kAdminId, u"skrbnik@example.com"_qs, true),
            consoleUser(kUserId, u"ana@example.com"_qs, false) };
        service.users.total = 2;
        service.installations = { ViewerInstallationObservation{ kUserId,
            QStringLiteral("viewer-33333333-3333-4333-8333-333333333333"), QStringLiteral("work"),
            QStringLiteral("1.4.2"), 142, *parseStrictIso8601(u"2025-03-05T14:07:00Z"_qs) } };
        service.review.userId = kUserId;
        service.review.email = QStringLiteral("ana@example.com");
        service.review.canBlock = true;
        service.review.canDelete = true;
        service.review.ownedProjectCount = 3;
        service.review.ownedStorageObjectCount = 41;
    }

    template <typename Dialog>
    QImage draw(Dialog &dialog, const QString &name)
    {
        dialog.resize(1100, 860);
        dialog.show();
        QTest::qWait(0);
        QCoreApplication::processEvents();
        return saveGallery(dialog, name, QStringLiteral("admin"));
    }
};

TEST_F(Screens, TheConsoleListsUsersAndIsBlockedForOthers)
{
    ViewerAdminConsole listed(service);
    QCoreApplication::processEvents();
    ASSERT_TRUE(listed.usersPage());
    EXPECT_EQ(listed.usersPage()->items.size(), 2);
    EXPECT_FALSE(draw(listed, u"console-listed"_qs).isNull());
    listed.toggleUsage(service.users.items[1]);
    QCoreApplication::processEvents();
    draw(listed, u"console-usage"_qs);

    service.users = {};
    ViewerAdminConsole empty(service);
    draw(empty, u"console-empty"_qs);

    service.consoleFailure = ViewerAdminConsoleFailure::unavailable;
    ViewerAdminConsole failed(service);
    QCoreApplication::processEvents();
    EXPECT_FALSE(failed.isBlocked());
    EXPECT_TRUE(failed.error());
    draw(failed, u"console-failed"_qs);

    service.consoleFailure = ViewerAdminConsoleFailure::permissionDenied;
    ViewerAdminConsole blocked(service);
    QCoreApplication::processEvents();
    EXPECT_TRUE(blocked.isBlocked());
    draw(blocked, u"console-blocked"_qs);
}

TEST_F(Screens, TheAccountDialogConfirmsADeletionOnlyWithTheExactEmail)
{
    ViewerAccountAdminDialog dialog(
        service, service.users.items[1], ViewerAccountAdminAction::deleteAccount);
    QCoreApplication::processEvents();
    ASSERT_TRUE(dialog.review());
    draw(dialog, u"account-delete-review"_qs);
    auto *confirmation = dialog.findChild<QLineEdit *>();
    ASSERT_NE(confirmation, nullptr);
    confirmation->setText(QStringLiteral("ANA@example.com"));
    EXPECT_FALSE(dialog.canConfirm());
    confirmation->setText(QStringLiteral("ana@example.com"));
    EXPECT_TRUE(dialog.canConfirm());
    draw(dialog, u"account-delete-typed"_qs);

    ViewerAccountAdminDialog own(service, service.users.items[0], ViewerAccountAdminAction::block);
    QCoreApplication::processEvents();
    draw(own, u"account-protected"_qs);
    own.block();
    EXPECT_TRUE(own.isClosedToSession());
    draw(own, u"account-closed"_qs);
}

TEST_F(Screens, TheInvitationDialogAndTheEntriesFollowTheAdministratorCheck)
{
    ViewerAppInvitationDialog dialog(service, QStringLiteral("povabila@korvane.si"));
    QCoreApplication::processEvents();
    draw(dialog, u"invitation-compose"_qs);
    dialog.block();
    EXPECT_TRUE(dialog.isClosedToSession());
    draw(dialog, u"invitation-closed"_qs);

    // An entry takes a service without a parent as its own.
    auto *trailing = new QLabel(QStringLiteral("Zimski predogled"));
    ViewerAdminConsoleEntry console(entryService(true), trailing);
    ViewerAppInvitationEntry invitations(entryService(true));
    QCoreApplication::processEvents();
    EXPECT_TRUE(console.isAdmin());
    EXPECT_TRUE(invitations.isShown());
    saveGallery(console, u"entry-console"_qs, u"admin"_qs);
    saveGallery(invitations, u"entry-invitations"_qs, u"admin"_qs);

    ViewerAppInvitationEntry hidden(entryService(false));
    QCoreApplication::processEvents();
    EXPECT_FALSE(hidden.isShown());
}

} // namespace
} // namespace korvane::admin_screens_test
