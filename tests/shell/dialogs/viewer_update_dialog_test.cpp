/*
 * Drives the update dialog and its prompt host through their whole course with faked actions, so
 * no download, installer start or program exit really happens. A test builds an update, hands the
 * fake's callbacks to the dialog and then answers the pending download and launch itself, which
 * lets it look at the dialog between two steps. Answers reach the dialog through the event loop,
 * so a test has to settle or wait after giving one before it checks the outcome. The last test
 * saves pictures of the dialog's states instead of asserting on them.
 */
#include "shell/dialogs/viewer_update_dialog.h"

#include "shell/dialogs/dialog_test_support.h"
#include "shell/viewer_update_controller.h"
#include "shell/viewer_update_prompt_host.h"
#include "support/event_waits.h"
#include "support/gallery.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;
using namespace korvane::testing;

const QString kFolder = u"update-dialogs"_s;

// The installed build is fixed at 104 and the offered one at 105, so the argument alone decides
// the kind of update: 104 is met by the installed build and leaves the update optional, 105 is
// above it and forces the update.
ViewerUpdate offeredUpdate(int minimumBuild)
{
    ViewerUpdate update;
    update.channel = u"DEV"_s;
    update.currentBuild = 104;
    update.latestVersion = u"0.9.70"_s;
    update.latestBuild = 105;
    update.minimumBuild = minimumBuild;
    // Has the length of a SHA-256 digest in hex. The faked download ignores the update it is
    // given, so no file is compared with this value.
    update.sha256 = QString(64, u'A');
    update.length = 1000;
    update.message = u"Nova različica prinaša hitrejše odpiranje projektov."_s;
    return update;
}

// The host's four functions, with answers the test gives.
struct FakeUpdateActions
{
    PendingAnswer<QString> download;
    PendingAnswer<bool> launch;
    // Stays empty until a download has started, so a test may call it only after install() or a
    // click on the install button.
    ViewerUpdateActions::ProgressCallback progress;
    int downloads = 0;
    int exits = 0;
    QStringList launchedWith;

    // The lambdas capture this, so the fake must stay alive and in place for as long as the dialog
    // can call them. The dialog tests declare it before the dialog, which makes it the later one
    // to be destroyed.
    ViewerUpdateActions actions()
    {
        ViewerUpdateActions actions;
        actions.downloadAndVerify = [this](const ViewerUpdate &,
                                        ViewerUpdateActions::ProgressCallback onProgress) {
            ++downloads;
            progress = onProgress;
            return download.start();
        };
        actions.launchInstaller = [this](const QString &path, const ViewerUpdate &,
                                      const QStringList &paths) {
            // The installer path goes first and the open files follow, so one comparison covers
            // both. A list that is no longer empty also tells a waiting test that the launch was
            // requested.
            launchedWith = QStringList{ path } + paths;
            return launch.start();
        };
        actions.exitForUpdate = [this] { ++exits; };
        actions.currentOpenPaths = [] { return QStringList{ u"/p/a.korvane"_s }; };
        return actions;
    }
};

// Gives null when no child button has this object name. The optional/forced test uses that to
// prove a button is absent; the other callers dereference the result and need the button to exist.
QPushButton *button(QWidget &dialog, const QString &key)
{
    return dialog.findChild<QPushButton *>(key);
}

TEST(UpdateDialogTest, MinimumBuildDecidesWhetherItCanWait)
{
    auto window = dialogWindow();
    // With build 104 installed, a minimum of 104 can wait and a minimum of 105 cannot.
    const std::pair<int, bool> cases[] = { { 104, true }, { 105, false } };
    for (const auto &[minimumBuild, optional] : cases) {
        SCOPED_TRACE(minimumBuild);
        FakeUpdateActions fake;
        ViewerUpdateDialog dialog(offeredUpdate(minimumBuild), fake.actions(), window.get());
        dialog.show();
        settle();
        EXPECT_EQ(dialog.isForced(), !optional);
        EXPECT_EQ(button(dialog, u"viewer-update-later"_s) != nullptr, optional);
        // A dialog may have no close button at all, so the pointer is tested before its
        // visibility; a missing button and a hidden one both count as not offered.
        EXPECT_EQ(dialog.closeButton() && dialog.closeButton()->isVisible(), optional);
        EXPECT_EQ(dialog.options().barrierDismissible, optional);
        // The error label exists from the start and is merely hidden, which is why it can be
        // dereferenced here before anything has failed.
        EXPECT_EQ(dialog.findChild<QLabel *>(u"viewer-update-error"_s)->isVisible(), false);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &escape);
        settle();
        EXPECT_EQ(dialog.isVisible(), !optional) << "Escape closes only an optional update";
    }
}

TEST(UpdateDialogTest, InstallingDownloadsHandsOverAndExits)
{
    auto window = dialogWindow();
    FakeUpdateActions fake;
    ViewerUpdateDialog dialog(offeredUpdate(104), fake.actions(), window.get());
    dialog.show();
    settle();
    // The download stays pending after the click, so the checks below see the dialog in the middle
    // of installing.
    button(dialog, u"viewer-update-now"_s)->click();
    EXPECT_TRUE(dialog.isInstalling());
    // Before the first report the progress is 0 of 1, not 0 of 0, so it already has a usable
    // total.
    EXPECT_EQ(dialog.progress(), (ViewerUpdateDownloadProgress{ 0, 1 }));
    EXPECT_FALSE(button(dialog, u"viewer-update-later"_s)->isEnabled());
    EXPECT_FALSE(dialog.closeButton()->isEnabled());
    dialog.install(); // a second press
    EXPECT_EQ(fake.downloads, 1);
    dialog.reject();
    EXPECT_TRUE(dialog.isVisible()) << "nothing closes the dialog while installing";

    // Goes through the callback the dialog passed to the download: 420 of 1000 is 42 %.
    fake.progress({ 420, 1000 });
    EXPECT_EQ(
        ViewerUpdateDialog::progressText(dialog.progress()), u"Prenašam posodobitev · 42 %"_s);
    fake.download.answer(u"/u/setup.exe"_s);
    // The launch has to be requested before it can be answered, so the test waits for the recorded
    // arguments first.
    ASSERT_TRUE(runUntil([&] { return !fake.launchedWith.isEmpty(); }));
    EXPECT_EQ(fake.launchedWith, (QStringList{ u"/u/setup.exe"_s, u"/p/a.korvane"_s }));
    fake.launch.answer(true);
    ASSERT_TRUE(runUntil([&] { return fake.exits == 1; }));
}

// The two failures arrive differently: the download ends with an error, while the launch completes
// normally with the answer false. Both must leave the same text and an enabled install button. The
// update is a forced one, where trying again matters most because the dialog cannot be put off.
TEST(UpdateDialogTest, EveryFailureShowsOneTextAndAllowsAnotherTry)
{
    auto window = dialogWindow();
    const char *cases[] = { "download fails", "installer does not start" };
    for (const char *name : cases) {
        SCOPED_TRACE(name);
        FakeUpdateActions fake;
        ViewerUpdateDialog dialog(offeredUpdate(105), fake.actions(), window.get());
        dialog.show();
        dialog.install();
        // Comparing through std::string compares the characters; two const char pointers would
        // compare addresses.
        if (std::string(name) == "download fails") {
            fake.download.fail();
        } else {
            fake.download.answer(u"/u/setup.exe"_s);
            ASSERT_TRUE(runUntil([&] { return !fake.launchedWith.isEmpty(); }));
            fake.launch.answer(false);
        }
        ASSERT_TRUE(runUntil([&] { return !dialog.isInstalling(); }));
        EXPECT_EQ(dialog.errorText(), ViewerUpdateDialog::failureText());
        EXPECT_EQ(dialog.findChild<QLabel *>(u"viewer-update-error"_s)->text(),
            u"Posodobitve ni bilo mogoče varno prenesti ali zagnati. Poskusi znova, ko bo povezava stabilna."_s);
        EXPECT_EQ(fake.exits, 0);
        EXPECT_TRUE(button(dialog, u"viewer-update-now"_s)->isEnabled());
        // The second download is left unanswered, so the checks see that the old error disappears
        // when the new try starts, not when it ends.
        dialog.install();
        EXPECT_EQ(fake.downloads, 2);
        EXPECT_EQ(dialog.errorText(), std::nullopt);
    }
}

// The percentage is rounded to a whole number and held within 0 to 100: 5 of 1000 is 0.5 % and
// shows as 1, 2000 of 1000 shows as 100. No progress yet and a total of zero both show 0, so the
// text never depends on a division by zero.
TEST(UpdateDialogTest, ProgressText)
{
    const std::pair<std::optional<ViewerUpdateDownloadProgress>, QString> cases[] = {
        { std::nullopt, u"Prenašam posodobitev · 0 %"_s },
        { ViewerUpdateDownloadProgress{ 0, 0 }, u"Prenašam posodobitev · 0 %"_s },
        { ViewerUpdateDownloadProgress{ 1000, 1000 }, u"Prenašam posodobitev · 100 %"_s },
        { ViewerUpdateDownloadProgress{ 5, 1000 }, u"Prenašam posodobitev · 1 %"_s },
        { ViewerUpdateDownloadProgress{ 2000, 1000 }, u"Prenašam posodobitev · 100 %"_s },
    };
    for (const auto &[progress, text] : cases) {
        EXPECT_EQ(ViewerUpdateDialog::progressText(progress), text);
    }
}

TEST(UpdatePromptHostTest, OffersEachFindingOnce)
{
    auto window = dialogWindow();
    PendingAnswer<ViewerUpdateCheckResult> check;
    int checks = 0;
    // Both checks of this test share one pending answer, so each check must have been started
    // before it is answered.
    ViewerUpdateController controller(u"DEV"_s, { u"0.9.69"_s, 104 }, QUrl(), [&] {
        ++checks;
        return check.start();
    });
    FakeUpdateActions fake;
    auto *host = new ViewerUpdatePromptHost(&controller, fake.actions(), new QWidget, window.get());
    host->resize(window->size());
    host->show();
    settle();
    EXPECT_EQ(checks, 1) << "one check after the first frame";
    EXPECT_EQ(host->dialog(), nullptr);

    check.answer({ ViewerUpdateCheckStatus::updateAvailable, Instant::now(), offeredUpdate(104) });
    ASSERT_TRUE(runUntil([&] { return host->dialog() && host->dialog()->isVisible(); }));
    ViewerUpdateDialog *first = host->dialog();
    // A second check finds the same update while the first dialog is still open. The offer has to
    // wait, and the open dialog must not be replaced.
    controller.checkForUpdate();
    check.answer({ ViewerUpdateCheckStatus::updateAvailable, Instant::now(), offeredUpdate(104) });
    settle();
    EXPECT_EQ(host->dialog(), first) << "one dialog at a time";

    first->reject();
    ASSERT_TRUE(runUntil([&] {
        // The count tells the second offer from the first: while the first dialog is still
        // closing, host->dialog() alone could be non-null and visible.
        return host->shownOffers() == 2 && host->dialog() && host->dialog()->isVisible();
    })) << "the finding made meanwhile is offered next";
    host->dialog()->reject();
    settle();
    // With both findings shown, closing the second dialog must not bring up a third.
    EXPECT_EQ(host->shownOffers(), 2);
    EXPECT_TRUE(runUntil([&] { return host->dialog() == nullptr; }));
}

TEST(UpdateDialogGallery, States)
{
    auto window = dialogWindow(760, 640);
    struct Shot
    {
        const char *name;
        int minimumBuild;
        // The steps build on each other: a failed shot passes through the downloading state first,
        // because the download must have been started before it can fail.
        int steps; // 0 offered, 1 downloading, 2 failed
    };
    const Shot shots[] = { { "optional", 104, 0 }, { "forced", 105, 0 }, { "downloading", 104, 1 },
        { "failed", 105, 2 } };
    for (const Shot &shot : shots) {
        FakeUpdateActions fake;
        ViewerUpdateDialog dialog(offeredUpdate(shot.minimumBuild), fake.actions(), window.get());
        dialog.show();
        if (shot.steps >= 1) {
            dialog.install();
            fake.progress({ 620, 1000 });
        }
        if (shot.steps == 2) {
            fake.download.fail();
            runUntil([&] { return !dialog.isInstalling(); });
        }
        // Lets pending layout and painting finish, so that the picture shows the final state.
        settle();
        saveGallery(dialog, u"update-"_s + QString::fromLatin1(shot.name), kFolder);
    }
}

} // namespace
} // namespace korvane
