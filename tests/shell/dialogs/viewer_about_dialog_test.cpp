/*
 * Checks the About dialog's texts, its copied diagnostics and its reaction to update checks. The
 * dialog follows a ViewerUpdateController whose check function returns a pending answer that a
 * test completes by hand, so a check can be held open while the dialog is examined. After an
 * answer the tests wait with runUntil() before they read its effect. Copied text and the operating
 * system name go through the environment, so the diagnostics can be compared word for word.
 */
#include "shell/dialogs/viewer_about_dialog.h"

#include "shell/dialogs/dialog_test_support.h"
#include "shell/page/viewer_message_bar.h"
#include "shell/viewer_update_controller.h"
#include "support/event_waits.h"
#include "support/gallery.h"

#include <QDateTime>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;
using namespace korvane::testing;

// Version and build match the current version given to the controller in the fixture, 0.9.69 and
// 104.
const ViewerAboutBuild kBuild{ u"Korvane Viewer DEV"_s, u"0.9.69+104"_s, u"DEV"_s,
    u"0123456789abcdef0123456789abcdef01234567"_s, true };

class AboutDialogTest : public ::testing::Test
{
protected:
    std::unique_ptr<QWidget> window = dialogWindow();
    // Declared before the controller and so destroyed after it, because the controller's check
    // function uses it.
    PendingAnswer<ViewerUpdateCheckResult> check;
    ViewerUpdateController controller{ u"DEV"_s, { u"0.9.69"_s, 104 },
        QUrl(u"https://updates.korvane.example/updates/viewer/dev/latest.json"_s),
        [this] { return check.start(); } };
    QString copied;
    ViewerAboutEnvironment environment{ [this](const QString &text) { copied = text; },
        [] { return u"Debian GNU/Linux 12 (bookworm)"_s; } };

    QString status(ViewerAboutDialog &dialog)
    {
        return dialog.findChild<QLabel *>(u"viewer-update-status"_s)->text();
    }
    // Clicks the copy button, which overwrites the copied text through the environment, and splits
    // that text into lines. Their order matters: the test reads the status at index 6 and the last
    // check at index 7.
    QStringList copiedLines(ViewerAboutDialog &dialog)
    {
        dialog.findChild<QPushButton *>(u"copy-viewer-diagnostics"_s)->click();
        return copied.split(u'\n');
    }
};

TEST_F(AboutDialogTest, BeforeAndDuringACheck)
{
    ViewerAboutDialog dialog(&controller, kBuild, environment, window.get());
    dialog.show();
    settle();
    EXPECT_EQ(status(dialog), u"Posodobitve še niso preverjene"_s);
    QStringList texts;
    for (const QLabel *label : dialog.findChildren<QLabel *>()) {
        texts.append(label->text());
    }
    EXPECT_TRUE(texts.contains(u"Še ni preverjeno"_s)) << texts.join(u" | "_s).toStdString();
    const QStringList lines = copiedLines(dialog);
    EXPECT_EQ(lines,
        (QStringList{ u"Diagnostika Korvane Viewer"_s, u"Ime aplikacije: Korvane Viewer DEV"_s,
            u"Različica: 0.9.69+104"_s, u"Kanal: DEV"_s,
            u"Izvorna revizija: 0123456789abcdef0123456789abcdef01234567"_s,
            u"Identiteta izdaje: true"_s, u"Stanje posodobitev: Posodobitve še niso preverjene"_s,
            u"Zadnje preverjanje: še ni preverjeno"_s,
            u"Vir posodobitev: https://updates.korvane.example/updates/viewer/dev/latest.json"_s,
            u"Operacijski sistem: Debian GNU/Linux 12 (bookworm)"_s }));
    EXPECT_FALSE(copied.endsWith(u'\n'));
    ASSERT_TRUE(dialog.messageBar()->message());
    EXPECT_EQ(dialog.messageBar()->message()->text, u"Diagnostika je kopirana."_s);

    // A first check finds nothing; during the next one the earlier time stays shown.
    const Instant checked = Instant::fromDateTime(QDateTime(QDate(2026, 3, 5), QTime(9, 7)));
    dialog.checkNow();
    check.answer({ ViewerUpdateCheckStatus::upToDate, checked, std::nullopt });
    ASSERT_TRUE(runUntil([&] { return status(dialog) == u"Viewer je posodobljen"_s; }));
    EXPECT_TRUE(dialog.isVisible());
    dialog.checkNow();
    // The second check stays unanswered, so the dialog is held in the checking state until the
    // update is found below.
    settle();
    EXPECT_EQ(status(dialog), u"Preverjam posodobitve …"_s);
    auto *checkButton = dialog.findChild<QPushButton *>(u"check-viewer-updates"_s);
    EXPECT_FALSE(checkButton->isEnabled());
    EXPECT_TRUE(checkButton->text().endsWith(u"Preverjam"_s));
    const QStringList during = copiedLines(dialog);
    EXPECT_EQ(during[6], u"Stanje posodobitev: Preverjam posodobitve …"_s);
    // The diagnostics give the time in UTC with a trailing Z, while formatCheckTime() gives local
    // time, day first: 09:07 on 5 March becomes 05.03.2026 09:07.
    EXPECT_EQ(during[7], u"Zadnje preverjanje: "_s + formatIso8601Utc(checked.toUtc()));
    EXPECT_TRUE(during[7].endsWith(u'Z'));
    EXPECT_EQ(
        ViewerAboutDialog::formatCheckTime(controller.result().checkTime), u"05.03.2026 09:07"_s);

    ViewerUpdate update;
    update.latestVersion = u"0.9.70"_s;
    update.latestBuild = 105;
    check.answer({ ViewerUpdateCheckStatus::updateAvailable, checked, update });
    EXPECT_TRUE(runUntil([&] { return !dialog.isVisible(); }))
        << "a found update closes the dialog";
}

TEST(AboutTextsTest, StatusesAndTimes)
{
    ViewerUpdate update;
    update.latestVersion = u"0.9.70"_s;
    update.latestBuild = 105;
    using Status = ViewerUpdateCheckStatus;
    // Each row holds a result, its title and its detail. The idle and checking details name the
    // channel, the up-to-date one names the installed version, and the title of a found update
    // joins version and build as 0.9.70+105.
    const std::tuple<ViewerUpdateCheckResult, QString, QString> cases[] = {
        { { Status::idle }, u"Posodobitve še niso preverjene"_s,
            u"S spodnjim gumbom preveri posodobitve kanala DEV."_s },
        { { Status::checking }, u"Preverjam posodobitve …"_s,
            u"Preverjam najnovejšo različico kanala DEV."_s },
        { { Status::upToDate }, u"Viewer je posodobljen"_s,
            u"Nameščena različica 0.9.69+104 je najnovejša."_s },
        { { Status::updateAvailable, std::nullopt, update },
            u"Na voljo je posodobitev 0.9.70+105"_s,
            u"Odprlo se bo okno za varno namestitev posodobitve."_s },
        { { Status::unavailable }, u"Preverjanje posodobitev ni na voljo"_s,
            u"Viewer lahko še naprej uporabljaš brez povezave. Poskusi pozneje."_s },
    };
    for (const auto &[result, title, detail] : cases) {
        EXPECT_EQ(ViewerAboutDialog::statusTitle(result), title);
        EXPECT_EQ(ViewerAboutDialog::statusDetail(result, u"DEV"_s, u"0.9.69+104"_s), detail);
    }
    EXPECT_EQ(ViewerAboutDialog::formatCheckTime(std::nullopt), u"Še ni preverjeno"_s);
    // The first 12 of the 40 characters are kept.
    EXPECT_EQ(ViewerAboutDialog::shortCommit(kBuild.sourceCommit), u"0123456789ab"_s);
}

TEST_F(AboutDialogTest, GalleryOfStatuses)
{
    ViewerUpdate update;
    update.latestVersion = u"0.9.70"_s;
    update.latestBuild = 105;
    const Instant checked = Instant::fromDateTime(QDateTime(QDate(2026, 3, 5), QTime(9, 7)));
    // The idle row has to come first, because the shots share one controller and it keeps the
    // state of earlier checks. An empty result means that no answer is given before the picture is
    // taken.
    const std::pair<const char *, std::optional<ViewerUpdateCheckResult>> shots[] = {
        { "idle", std::nullopt },
        { "checking", std::nullopt },
        { "up-to-date", ViewerUpdateCheckResult{ ViewerUpdateCheckStatus::upToDate, checked } },
        { "update-available",
            ViewerUpdateCheckResult{ ViewerUpdateCheckStatus::updateAvailable, checked, update } },
        { "unavailable", ViewerUpdateCheckResult{ ViewerUpdateCheckStatus::unavailable, checked } },
    };
    for (const auto &[name, result] : shots) {
        auto *dialog = new ViewerAboutDialog(&controller, kBuild, environment, window.get());
        // Compared as strings, since comparing the char pointers would compare addresses.
        if (std::string(name) != "idle") {
            // The check starts on the controller and is answered before show(): an open dialog
            // closes when its own check finds an update, as the first test shows.
            controller.checkForUpdate();
            if (result) {
                check.answer(*result);
                runUntil([&] { return !controller.isCheckInFlight(); });
            }
        }
        dialog->show();
        settle();
        saveGallery(*dialog, u"about-"_s + QString::fromLatin1(name), u"update-dialogs"_s);
        // The checking shot leaves its check open. It is finished here so that the next round can
        // start a new one.
        if (controller.isCheckInFlight()) {
            check.answer({ ViewerUpdateCheckStatus::upToDate, checked });
            runUntil([&] { return !controller.isCheckInFlight(); });
        }
        delete dialog;
    }
}

} // namespace
} // namespace korvane
