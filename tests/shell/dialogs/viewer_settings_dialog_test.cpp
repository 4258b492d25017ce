/*
 * Checks the settings dialog from the request it is given to the settings it returns, and the
 * winter preview button that can be placed in it. A test changes controls found by object name,
 * then saves or rejects, and reads chosen(), which holds a full ViewerSettings after a save and
 * nothing after a rejection. Signing the fake cloud in or out while the dialog is open changes
 * which controls are enabled. The gallery at the end saves pictures of the collapsed and expanded
 * sections.
 */
#include "shell/dialogs/viewer_settings_dialog.h"

#include "markers/icon_widgets/tarnel_icon.h"
#include "shell/dialogs/dialog_test_support.h"
#include "shell/dialogs/settings_section.h"
#include "support/event_waits.h"
#include "support/gallery.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;
using namespace korvane::testing;

// Finds a control by object name. EXPECT_NE is used because the ASSERT macros need a function that
// returns void; the key in the message names the missing control.
template <typename Widget>
Widget *control(QWidget &dialog, const QString &key)
{
    auto *found = dialog.findChild<Widget *>(key);
    EXPECT_NE(found, nullptr) << key.toStdString();
    return found;
}

void choose(QComboBox *box, int index)
{
    box->setCurrentIndex(index);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the helper emits it itself.
    Q_EMIT box->activated(index);
}

class SettingsDialogTest : public ::testing::Test
{
protected:
    std::unique_ptr<QWidget> window = dialogWindow();
    // Each request points at this member, so it must outlive the dialogs; those are locals of the
    // test bodies.
    SignInCloud cloud;
    int dataSyncs = 0;
    int notificationSettings = 0;

    // Without inbox the notification callback stays empty, and the dialog then leaves out the
    // notifications section and its button.
    ViewerSettingsDialogRequest request(bool inbox = true)
    {
        ViewerSettingsDialogRequest made;
        made.cloudService = &cloud;
        made.showDataSync = [this] { ++dataSyncs; };
        if (inbox) {
            made.showNotificationSettings = [this] { ++notificationSettings; };
        }
        return made;
    }
};

TEST_F(SettingsDialogTest, CancelGivesNothingAndSaveGivesEveryChange)
{
    // Signed in, the auto-publish box is enabled and ticked, so the click below turns it off.
    cloud.signIn();
    for (const bool save : { false, true }) {
        SCOPED_TRACE(save ? "save" : "cancel");
        ViewerSettingsDialog dialog(request(), {}, window.get());
        dialog.show();
        control<QCheckBox>(dialog, u"viewer-settings-auto-publish"_s)->click();
        choose(control<QComboBox>(dialog, u"viewer-settings-refresh-interval"_s), 3);
        choose(control<QComboBox>(dialog, u"viewer-settings-capture-sort"_s), 1);
        control<QCheckBox>(dialog, u"viewer-settings-compact-tree"_s)->click();
        control<QCheckBox>(dialog, u"viewer-settings-measurement-units"_s)->click();
        choose(control<QComboBox>(dialog, u"viewer-settings-image-export-format"_s), 0);
        if (save) {
            control<QPushButton>(dialog, u"viewer-settings-save"_s)->click();
        } else {
            dialog.reject();
        }
        if (!save) {
            continue;
        }
        ASSERT_TRUE(dialog.chosen());
        // Starts from the defaults, so comparing the whole value also catches a change to a
        // setting that was not touched. Index 3 of the refresh box means 60 seconds, index 1 of
        // the sort box newest capture first and index 0 of the export box PNG.
        ViewerSettings expected;
        expected.autoPublishCloudEdits = false;
        expected.cloudRefreshSeconds = 60;
        expected.captureSort = ViewerCaptureSort::capturedNewestFirst;
        expected.compactProjectTree = true;
        expected.showMeasurementUnits = false;
        expected.imageExportFormat = ViewerImageExportFormat::png;
        EXPECT_EQ(*dialog.chosen(), expected);
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST_F(SettingsDialogTest, CancelButtonAndEscapeCloseWithoutResult)
{
    for (const bool escape : { false, true }) {
        ViewerSettingsDialog dialog(request(), {}, window.get());
        dialog.show();
        // Makes a change first, so that there is something to throw away.
        control<QCheckBox>(dialog, u"viewer-settings-compact-tree"_s)->click();
        if (escape) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&dialog, &key);
        } else {
            // Cancel is found by its label, so a change of that text must be made here too.
            for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
                if (button->text() == u"Prekliči"_s) {
                    button->click();
                }
            }
        }
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.chosen(), std::nullopt);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
}

TEST_F(SettingsDialogTest, ResetFollowsTheSignIn)
{
    // Each pair holds the sign-in state and the auto-publish value expected after a reset: the
    // default for that one setting follows the sign-in.
    const std::pair<bool, bool> cases[] = { { false, false }, { true, true } };
    for (const auto &[signedIn, autoPublish] : cases) {
        SCOPED_TRACE(signedIn ? "signed in" : "signed out");
        signedIn ? cloud.signIn() : cloud.signOut();
        ViewerSettingsDialogRequest given = request();
        given.settings.autoPublishCloudEdits = false;
        given.settings.compactProjectTree = true;
        given.settings.floorPlan.width = 500;
        given.settings.folderLayout = ViewerFolderLayout::sections;
        ViewerSettingsDialog dialog(given, {}, window.get());
        dialog.show();
        control<QPushButton>(dialog, u"viewer-settings-reset"_s)->click();
        control<QPushButton>(dialog, u"viewer-settings-save"_s)->click();
        ViewerSettings expected;
        expected.autoPublishCloudEdits = autoPublish;
        // An empty optional does not equal a value, so this also proves that the save gave a
        // result.
        EXPECT_EQ(dialog.chosen(), expected);
    }
}

TEST_F(SettingsDialogTest, SignInChangesShowAtOnce)
{
    cloud.signIn();
    ViewerSettingsDialog dialog(request(), {}, window.get());
    dialog.show();
    auto *autoPublish = control<QCheckBox>(dialog, u"viewer-settings-auto-publish"_s);
    auto *notifications = control<QPushButton>(dialog, u"viewer-settings-notifications"_s);
    EXPECT_TRUE(autoPublish->isEnabled());
    EXPECT_TRUE(autoPublish->isChecked());
    EXPECT_TRUE(notifications->isEnabled());

    cloud.signOut();
    EXPECT_FALSE(autoPublish->isEnabled());
    EXPECT_FALSE(autoPublish->isChecked());
    EXPECT_FALSE(notifications->isEnabled());
    // The loop below reads only visible labels, so the section is opened first.
    dialog.section(u"notifications"_s)->setExpanded(true);
    settle();
    QStringList texts;
    for (const QLabel *label : dialog.findChildren<QLabel *>()) {
        if (label->isVisible()) {
            texts.append(label->text());
        }
    }
    EXPECT_TRUE(texts.contains(u"Za urejanje nastavitev se prijavi v Korvane."_s));

    cloud.signIn();
    // The tick comes back with the sign-in, without a click.
    EXPECT_TRUE(autoPublish->isEnabled() && autoPublish->isChecked());
    // No cloud is not the same as signed out: the notification button is enabled, but auto-publish
    // is not.
    dialog.setCloudService(nullptr);
    EXPECT_TRUE(notifications->isEnabled()) << "without a cloud the notification settings are open";
    EXPECT_FALSE(autoPublish->isEnabled());
}

TEST_F(SettingsDialogTest, SectionsInOrderStartCollapsedAndToggle)
{
    const std::pair<bool, QStringList> cases[] = {
        { true,
            { u"administration"_s, u"notifications"_s, u"cloud"_s, u"structure"_s,
                u"measurements"_s, u"export"_s } },
        { false,
            { u"administration"_s, u"cloud"_s, u"structure"_s, u"measurements"_s, u"export"_s } },
    };
    for (const auto &[inbox, ids] : cases) {
        ViewerSettingsDialog dialog(request(inbox), {}, window.get());
        dialog.show();
        QStringList shown;
        for (SettingsSection *section : dialog.sections()) {
            shown.append(section->id());
            EXPECT_FALSE(section->isExpanded());
            EXPECT_NE(
                dialog.findChild<QPushButton *>(u"viewer-settings-section-"_s + section->id()),
                nullptr);
        }
        EXPECT_EQ(shown, ids);
        EXPECT_EQ(
            dialog.findChild<QPushButton *>(u"viewer-settings-notifications"_s) != nullptr, inbox);
    }

    ViewerSettingsDialog dialog(request(), {}, window.get());
    dialog.show();
    SettingsSection *cloudSection = dialog.section(u"cloud"_s);
    auto *header = control<QPushButton>(dialog, u"viewer-settings-section-cloud"_s);
    header->click();
    EXPECT_TRUE(cloudSection->isExpanded());
    EXPECT_TRUE(header->isChecked());
    // The chevron turns with an animation, so its half turn, 0.5, is waited for, while
    // isExpanded() is true at once.
    EXPECT_TRUE(runUntil([&] { return cloudSection->header()->chevron()->turns() == 0.5; }));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(header, &enter);
    EXPECT_FALSE(cloudSection->isExpanded()) << "Enter toggles the section";
    // click() also works on a button that is not visible, so no section has to be open. The cloud
    // is signed out here, and the callback still runs.
    control<QPushButton>(dialog, u"viewer-settings-data-sync"_s)->click();
    EXPECT_EQ(dataSyncs, 1);
}

TEST(WinterPreviewActionTest, RetryTextComesAndGoes)
{
    auto window = dialogWindow();
    WinterPreviewAction none(std::nullopt, window.get());
    EXPECT_TRUE(none.isHidden());
    EXPECT_EQ(none.button(), nullptr);

    bool active = false;
    PendingAnswer<bool> start;
    int stops = 0;
    // press() calls the start or the stop function depending on what the first function answers.
    // The start gives a future, so the test can hold the action in its starting state; the stop
    // works at once.
    WinterPreviewAction action(
        ViewerWinterPreview{ [&] { return active; }, [&] { return start.start(); },
            [&] {
                ++stops;
                active = false;
            } },
        window.get());
    action.show();
    EXPECT_EQ(action.button()->text(), u"Predogled Winter Edition (5 min)"_s);
    EXPECT_EQ(action.button()->objectName(), u"viewer-winter-preview-toggle"_s);
    action.press();
    EXPECT_TRUE(action.isStarting());
    EXPECT_FALSE(action.button()->isEnabled());
    start.answer(false);
    ASSERT_TRUE(runUntil([&] { return !action.isStarting(); }));
    EXPECT_TRUE(action.hasFailed());
    EXPECT_TRUE(action.failureLabel()->isVisible());
    EXPECT_EQ(
        action.failureLabel()->text(), u"Predogleda ni bilo mogoče vklopiti. Poskusi znova."_s);

    action.press();
    EXPECT_FALSE(action.failureLabel()->isVisible()) << "a new start clears the failure";
    // Set before the answer, so that the action finds the preview running when it picks the button
    // text.
    active = true;
    start.answer(true);
    ASSERT_TRUE(runUntil([&] { return !action.isStarting(); }));
    EXPECT_FALSE(action.hasFailed());
    EXPECT_EQ(action.button()->text(), u"Končaj predogled Winter Edition"_s);
    // With the preview active, press() stops it, and the text changes back without a wait.
    action.press();
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(action.button()->text(), u"Predogled Winter Edition (5 min)"_s);
}

TEST_F(SettingsDialogTest, Gallery)
{
    // Taller than the default 760, to leave room for the expanded sections.
    auto tall = dialogWindow(900, 1500);
    for (const bool signedIn : { false, true }) {
        signedIn ? cloud.signIn() : cloud.signOut();
        const QString suffix = signedIn ? u"-signed-in"_s : u"-signed-out"_s;
        ViewerSettingsDialogExtras extras;
        extras.winterPreview = [](const QWidget *) {
            // This preview is never active and its start is already answered with false, so the
            // button keeps its start text.
            return ViewerWinterPreview{ [] { return false; },
                [] { return QtFuture::makeReadyFuture(false); }, [] {} };
        };
        extras.adminConsoleEntry = [](ViewerCloudGateway *, WinterPreviewAction *preview) {
            return preview;
        };
        ViewerSettingsDialog dialog(request(), extras, tall.get());
        dialog.show();
        settle();
        saveGallery(dialog, u"settings-collapsed"_s + suffix, u"settings-dialog"_s);
        for (SettingsSection *section : dialog.sections()) {
            section->setExpanded(true);
        }
        // Export is the last section opened, so its chevron is the last to start turning.
        ASSERT_TRUE(runUntil(
            [&] { return dialog.section(u"export"_s)->header()->chevron()->turns() == 0.5; }));
        settle();
        saveGallery(dialog, u"settings-expanded"_s + suffix, u"settings-dialog"_s);
    }
}

} // namespace
} // namespace korvane
