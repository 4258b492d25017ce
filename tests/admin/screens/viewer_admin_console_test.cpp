// The administrators' console over a fake administration: paging and search, the closed state
// on every loss of access, installations and usage per card, the account actions, and the
// team dialog's way into it.
#include "admin/screens/viewer_account_admin_dialog.h"
#include "admin/screens/viewer_admin_console.h"
#include "admin/screens/viewer_administration_window.h"
#include "admin_screens_fixture.h"
#include "teams/viewer_team_admin_snapshot.h"

#include <QApplication>
#include <QLineEdit>
#include <QToolButton>

#include <gtest/gtest.h>

namespace korvane::admin_console_test {
namespace {

using namespace korvane::testing;

// With 20 accounts a page, 45 matches make two full pages and a short one: 1–20, 21–40 and 41–45.
// The short last page shows that the range ends at the real last row and not at 60.
constexpr int kMatches = 45;

// The signed-in administrator's console over four accounts: the own, another administrator's,
// ana's and boris's.
struct ConsoleScene
{
    // The console works on this object itself and not on a copy, so a test can change the service
    // while the console is open. The scene therefore has to outlive every console built on it.
    FakeAdministrationService service;
    ViewerAdminConsoleUser ana = consoleUser(kUserId, u"ana@example.com"_qs, false);
    ViewerAdminConsoleUser boris = consoleUser(madeUserId(2), u"boris@example.com"_qs, false);

    ConsoleScene()
    {
        service.signedIn = kAdmin;
        // The order is part of the set-up: a later test takes items[0] as the administrator's own
        // account and items[1] as another administrator's. A test that appends rows has to raise
        // the total as well.
        service.users.items = { consoleUser(kAdminId, kAdmin.email, true),
            consoleUser(kOtherAdminId, u"druga@example.com"_qs, true), ana, boris };
        service.users.total = 4;
        // There is one review for the whole scene and it is ana's, whichever account a test asks
        // about.
        service.review = reviewOf(ana);
    }

    // A console over `kMatches` accounts, 20 a page, whatever the search.
    void listManyAccounts()
    {
        // The rows follow from the offset alone. At offset 40 the bound is min(60, 45) = 45, which
        // gives the five rows 40 to 44. Their ids start at number 100, clear of the 2, 7 and 8
        // used for the single accounts.
        service.onUsers = [](qint64 offset, const QString &) {
            ViewerAdminConsolePage<ViewerAdminConsoleUser> page;
            for (qint64 n = offset; n < std::min<qint64>(offset + 20, kMatches); ++n) {
                page.items.append(consoleUser(madeUserId(int(n) + 100),
                    QStringLiteral("uporabnik%1@example.com").arg(n), false));
            }
            // The total counts all matches and not the rows of this page, so the last page carries
            // five items and still says 45.
            page.total = kMatches;
            return QtFuture::makeReadyFuture(page);
        };
    }
};

// The scene is a base class, so tests use its members directly. It is also a type of its own,
// because gtest makes the fixture once per test while the table of access losses needs a fresh
// scene for each case.
struct Console : ::testing::Test, ConsoleScene
{
    static QString range(const ViewerAdminConsole &console)
    {
        // The label is used without a null check, so call this only while the console has its
        // range label.
        return keyed<QLabel>(&console, u"viewer-admin-range"_qs)->text();
    }
    static bool enabled(const ViewerAdminConsole &console, const QString &key)
    {
        return keyed(&console, key)->isEnabled();
    }
    static QWidget *card(const ViewerAdminConsole &console, const QString &userId)
    {
        // The card limits a search to one account's widgets, so a text found under it cannot come
        // from a neighbouring row.
        return keyed<QWidget>(&console, u"viewer-admin-user-"_qs + userId);
    }
};

TEST_F(Console, PagesOfTwentyReadTheirRangeAndKeepTheSubmittedSearch)
{
    listManyAccounts();
    // The blanks around the opening search show that it is trimmed just like a search typed later.
    ViewerAdminConsole console(service, u"  iskanje  "_qs);
    settleScreens();
    EXPECT_EQ(service.usersAsked.last(), AskedPage(0, u"iskanje"_qs));
    EXPECT_EQ(range(console), u"1–20 od 45"_qs);
    EXPECT_FALSE(enabled(console, u"viewer-admin-previous"_qs));
    EXPECT_TRUE(enabled(console, u"viewer-admin-next"_qs));

    // Typed but not submitted: neither paging nor the refresh button uses it.
    auto *search = keyed<QLineEdit>(&console, u"viewer-admin-search"_qs);
    EXPECT_EQ(search->maxLength(), ViewerAdminConsole::kMaxQueryLength);
    search->setText(u"neposlano"_qs);
    // Each click settles before the next one, so that the second starts from the page at offset 20
    // and asks for offset 40.
    keyed(&console, u"viewer-admin-next"_qs)->click();
    settleScreens();
    keyed(&console, u"viewer-admin-next"_qs)->click();
    settleScreens();
    EXPECT_EQ(service.usersAsked.last(), AskedPage(40, u"iskanje"_qs));
    EXPECT_EQ(range(console), u"41–45 od 45"_qs);
    EXPECT_TRUE(enabled(console, u"viewer-admin-previous"_qs));
    EXPECT_FALSE(enabled(console, u"viewer-admin-next"_qs));
    // A refresh repeats both halves of the last request, the offset 40 and the submitted search,
    // and does not jump back to the start.
    keyed(&console, u"viewer-admin-refresh"_qs)->click();
    settleScreens();
    EXPECT_EQ(service.usersAsked.last(), AskedPage(40, u"iskanje"_qs));

    // Enter submits the trimmed text and goes back to the first page.
    search->setText(u"  ana "_qs);
    // Emitting the signal stands in for the Enter key, so the field needs no keyboard focus. The
    // offset has to fall from 40 to 0, because a new search may have fewer pages.
    Q_EMIT search->returnPressed();
    settleScreens();
    EXPECT_EQ(service.usersAsked.last(), AskedPage(0, u"ana"_qs));
}

TEST_F(Console, EveryLossOfAccessClosesItToTheSession)
{
    // Each case fills exactly one of the two steps. Where there is an act, the console is first
    // checked to be open, so the closed state can only come from that act.
    struct Case
    {
        const char *name;
        std::function<void(ConsoleScene &)> script; // before opening
        std::function<void(ConsoleScene &, ViewerAdminConsole &)> act; // once listed
    };
    // Only the installations are refused here. A refusal in this secondary read still closes the
    // whole console, whereas the same read failing as unavailable leaves the list open, as a later
    // test shows.
    const auto denied = [] {
        return failedFuture<QList<ViewerInstallationObservation>>(
            ViewerAdminConsoleException(ViewerAdminConsoleFailure::permissionDenied));
    };
    const Case cases[] = {
        { "nobody signed in", [](ConsoleScene &test) { test.service.signedIn.reset(); }, {} },
        { "rights withdrawn before a refresh", {},
            [](ConsoleScene &test, ViewerAdminConsole &console) {
                // Changing the flag announces nothing by itself; the console learns of it when
                // load() asks the service again.
                test.service.admin = false;
                console.load();
            } },
        { "installations refused",
            [denied](ConsoleScene &test) { test.service.onInstallations = denied; }, {} },
        { "usage read refused", {},
            [](ConsoleScene &test, ViewerAdminConsole &console) {
                // The refusal is installed after the list has loaded, so it is met by the review
                // that toggleUsage reads for ana.
                test.service.onReview = [] {
                    return failedFuture<ViewerAccountAdminReview>(
                        ViewerAccountAdminException(ViewerAccountAdminFailure::permissionDenied));
                };
                console.toggleUsage(test.ana);
            } },
        { "signed out", {},
            [](ConsoleScene &test, ViewerAdminConsole &) {
                test.service.switchAccount(std::nullopt);
            } },
        { "another account", {},
            [](ConsoleScene &test, ViewerAdminConsole &) {
                // Somebody is still signed in here. The console closes all the same, because it
                // belongs to the account it was opened under.
                test.service.switchAccount(ViewerCloudAccount{ kUserId, u"ana@example.com"_qs });
            } },
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.name);
        // The scene is declared before the console and so destroyed after it, which keeps the
        // service alive for as long as the console uses it.
        ConsoleScene test;
        if (entry.script) {
            entry.script(test);
        }
        ViewerAdminConsole console(test.service);
        settleScreens();
        if (entry.act) {
            EXPECT_FALSE(console.isBlocked());
            entry.act(test, console);
            settleScreens();
        }
        EXPECT_TRUE(console.isBlocked());
        // Closing also drops the loaded page, so the accounts can no longer be read from the
        // console.
        EXPECT_FALSE(console.usersPage());
        EXPECT_TRUE(showsText(&console,
            u"Račun ali skrbniški dostop se je spremenil. Zapri okno in ponovno odpri nastavitve."_qs));
        // The field still exists but is hidden. isVisibleTo judges it relative to the console, so
        // the answer does not depend on the console itself being on screen.
        EXPECT_EQ(
            keyed<QWidget>(&console, u"viewer-admin-search"_qs)->isVisibleTo(&console), false);
    }
}

TEST_F(Console, ASignOutRemovesAnOpenAccountDialogAfterTheFrame)
{
    ViewerAdminConsole console(service);
    settleScreens();
    console.manageAccount(ana, ViewerAccountAdminAction::block);
    // A QPointer turns null when the dialog is deleted, so the checks below can look at it whether
    // it was hidden or destroyed.
    QPointer<ViewerAccountAdminDialog> dialog = console.accountDialog();
    ASSERT_TRUE(dialog);
    service.switchAccount(std::nullopt);
    // Nothing settles between the account change and these two checks. The console is blocked
    // within the change itself, while the dialog may only go once the event loop runs.
    EXPECT_TRUE(console.isBlocked());
    EXPECT_TRUE(dialog && dialog->isVisible()) << "removed before the frame ended";
    settleScreens();
    EXPECT_TRUE(!dialog || !dialog->isVisible());
    EXPECT_EQ(console.accountDialog(), nullptr);
}

TEST_F(Console, OtherFailuresShowTheirTextAndKeepTheConsoleOpen)
{
    // The failure is set before the console exists, so its very first list read fails. Being
    // unavailable is no loss of access: the console stays open and shows an error.
    service.consoleFailure = ViewerAdminConsoleFailure::unavailable;
    ViewerAdminConsole console(service);
    settleScreens();
    EXPECT_FALSE(console.isBlocked());
    EXPECT_EQ(console.error(), u"Upravljanje uporabnikov trenutno ni dosegljivo."_qs);
    EXPECT_TRUE(showsText(&console, u"Seznam trenutno ni na voljo."_qs));

    // From here the list succeeds and only the installations fail, so load() has to bring the page
    // back without them.
    service.consoleFailure.reset();
    service.onInstallations = [] {
        return failedFuture<QList<ViewerInstallationObservation>>(
            ViewerAdminConsoleException(ViewerAdminConsoleFailure::unavailable));
    };
    console.load();
    settleScreens();
    ASSERT_TRUE(console.usersPage());
    EXPECT_EQ(console.usersPage()->items.size(), 4) << "the list stays";
    // Every card has to say that the read failed. Otherwise an account would look as if no version
    // had been detected, which is a different text.
    for (const ViewerAdminConsoleUser &user : console.usersPage()->items) {
        EXPECT_TRUE(showsText(
            card(console, user.userId), u"Podatki o različicah trenutno niso dosegljivi."_qs))
            << user.email.toStdString();
    }
}

TEST_F(Console, CardsShowTheirInstallationsNewestFirst)
{
    // Boris's newest installation, number 3 of 4 March, stands between an older one before it and
    // the oldest after it. Taking the first or the last one given would therefore show the wrong
    // row.
    service.installations = { installationOf(kUserId, 1, u"2025-03-05T14:07:00Z"_qs),
        installationOf(boris.userId, 2, u"2025-03-01T08:00:00Z"_qs),
        installationOf(boris.userId, 3, u"2025-03-04T08:00:00Z"_qs),
        installationOf(boris.userId, 4, u"2025-02-01T08:00:00Z"_qs) };
    ViewerAdminConsole console(service);
    settleScreens();
    // A single installation leaves nothing to collapse, so the button is absent and not merely
    // empty.
    EXPECT_EQ(keyed<QToolButton>(card(console, kUserId), u"viewer-user-installations-others"_qs),
        nullptr);
    auto *others =
        keyed<QToolButton>(card(console, boris.userId), u"viewer-user-installations-others"_qs);
    ASSERT_NE(others, nullptr);
    // Boris has three installations and one leads the card, which leaves two for the section.
    EXPECT_EQ(others->text(), u"Druge namestitve (2)"_qs);
    // The newest row leads; the others wait in the collapsed section.
    EXPECT_NE(keyed<QWidget>(card(console, boris.userId),
                  u"viewer-installation-viewer-00000003-3333-4333-8333-333333333333-work"_qs),
        nullptr);
    EXPECT_FALSE(
        keyed<QWidget>(card(console, boris.userId), u"viewer-user-installations-other-rows"_qs)
            ->isVisibleTo(&console));
    EXPECT_TRUE(showsText(card(console, kOtherAdminId), u"Različica še ni zaznana"_qs));
}

TEST_F(Console, UsageIsShownForOneAccountAtATime)
{
    ViewerAdminConsole console(service);
    settleScreens();
    keyed(&console, u"viewer-admin-usage-"_qs + kUserId)->click();
    settleScreens();
    EXPECT_EQ(console.usageUser(), kUserId);
    EXPECT_TRUE(showsText(card(console, kUserId), u"Lastni projekti v oblaku"_qs));
    // The same button closes the figures again, so its text changes while they are open.
    EXPECT_EQ(keyed(&console, u"viewer-admin-usage-"_qs + kUserId)->text(), u"Skrij uporabo"_qs);

    // The review answers for ana only; boris's figures are not available, and ana's go.
    keyed(&console, u"viewer-admin-usage-"_qs + boris.userId)->click();
    settleScreens();
    EXPECT_EQ(console.usageUser(), boris.userId);
    EXPECT_FALSE(showsText(card(console, kUserId), u"Lastni projekti v oblaku"_qs));
    EXPECT_TRUE(
        showsText(card(console, boris.userId), u"Podatki o uporabi trenutno niso dosegljivi."_qs));
    // A second click on the open account's button closes it, even though its figures never
    // arrived.
    keyed(&console, u"viewer-admin-usage-"_qs + boris.userId)->click();
    settleScreens();
    EXPECT_FALSE(console.usageUser());
}

TEST_F(Console, AccountActionsOnlyForOtherUsersWithAnEmailAndAStatus)
{
    // A row without an e-mail never carries a review, so its status is unknown.
    ViewerAdminConsoleUser noEmail = consoleUser(madeUserId(7), QString(), false);
    noEmail.accountStatus = ViewerAccountStatus::unknown;
    ViewerAdminConsoleUser unreviewed = consoleUser(madeUserId(8), u"nov@example.com"_qs, false);
    // This account has an e-mail but no known status, which separates the two conditions: its
    // usage can be asked for, while the account section stays away.
    unreviewed.accountStatus = ViewerAccountStatus::unknown;
    // The new rows go to the end, so the indexes 0 and 1 used below still mean the two
    // administrators.
    service.users.items.append({ noEmail, unreviewed });
    service.users.total = 6;
    ViewerAdminConsole console(service);
    settleScreens();
    // The three flags say whether the card has the usage button, the account section and the
    // delete button. An empty text means that no wording is checked.
    struct Case
    {
        QString userId;
        bool usage;
        bool section;
        bool actions;
        QString text;
    };
    // Both administrators keep the section, but it holds an explanation in place of the actions.
    // Only ana, who is neither an administrator nor of unknown status, gets all three.
    const Case cases[] = {
        { kAdminId, true, true, false,
            u"Svojega računa tukaj ni mogoče blokirati ali izbrisati."_qs },
        { kOtherAdminId, true, true, false,
            u"Skrbniški račun je zaščiten pred blokado in izbrisom."_qs },
        { kUserId, true, true, true, u"Blokiraj račun"_qs },
        { noEmail.userId, false, false, false, {} },
        { unreviewed.userId, true, false, false, {} },
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.userId.toStdString());
        QWidget *shown = card(console, entry.userId);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(keyed(shown, u"viewer-admin-usage-"_qs + entry.userId) != nullptr, entry.usage);
        EXPECT_EQ(keyed<QWidget>(shown, u"viewer-admin-account-"_qs + entry.userId) != nullptr,
            entry.section);
        EXPECT_EQ(
            keyed(shown, u"viewer-admin-delete-"_qs + entry.userId) != nullptr, entry.actions);
        if (!entry.text.isEmpty()) {
            EXPECT_TRUE(showsText(shown, entry.text));
        }
    }
    // Nor does managing them open anything.
    console.manageAccount(service.users.items[0], ViewerAccountAdminAction::block);
    console.manageAccount(service.users.items[1], ViewerAccountAdminAction::deleteAccount);
    EXPECT_EQ(console.accountDialog(), nullptr);
}

TEST_F(Console, ATeamMembersAccountOpensTheConsoleSearchingForTheMember)
{
    QWidget teamDialog;
    teamDialog.show();
    // The pointer only watches the service and does not own it, so that the end of the test can
    // see whether it went with the console.
    QPointer<FakeAdministrationService> made;
    ViewerManageMemberAccount manage = viewerManageMemberAccount(
        [&] {
            made = new FakeAdministrationService;
            made->signedIn = kAdmin;
            return made.data();
        },
        &teamDialog);
    ViewerTeamMember member;
    member.userId = kUserId;
    member.email = u"ana@example.com"_qs;
    // The future stands for the console being open: it stays unfinished until the console is
    // closed.
    QFuture<void> closed = manage(member);
    settleScreens();
    auto *console = teamDialog.findChild<ViewerAdminConsole *>();
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(console->query(), member.email);
    ASSERT_TRUE(made);
    // value(0) gives an empty pair if nothing was asked, so a missing request fails the comparison
    // and does not stop the program.
    EXPECT_EQ(made->usersAsked.value(0).second, member.email);
    EXPECT_FALSE(closed.isFinished());
    console->reject();
    settleScreens();
    EXPECT_TRUE(closed.isFinished());
    EXPECT_FALSE(made) << "the console's administration outlived it";

    // Without a cloud service there is nothing to open, and no administrator to give it to.
    EXPECT_TRUE(
        viewerManageMemberAccount(static_cast<ViewerCloudGateway *>(nullptr), &teamDialog)(member)
            .isFinished());
    QFuture<std::optional<ViewerManageMemberAccount>> none =
        viewerManageMemberAccountForAdministrator(nullptr, &teamDialog);
    // This has to be an ASSERT, because result() would wait on a future that never finished.
    ASSERT_TRUE(none.isFinished());
    EXPECT_FALSE(none.result().has_value());
}

} // namespace
} // namespace korvane::admin_console_test
