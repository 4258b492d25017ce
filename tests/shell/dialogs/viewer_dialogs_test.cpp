/*
 * Checks that useViewerDialogs() fills in the page services that open the settings and About
 * dialogs, and follows both dialogs from opening to deletion. Each dialog is found as a child of
 * the page and is deleted some time after it closes, so QPointers watch for that.
 */
#include "shell/dialogs/viewer_dialogs.h"

#include "shell/dialogs/dialog_test_support.h"
#include "shell/dialogs/viewer_about_dialog.h"
#include "shell/page/page_services.h"
#include "shell/viewer_update_controller.h"
#include "support/event_waits.h"

#include <QCheckBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;
using namespace korvane::testing;

TEST(ViewerDialogsTest, PageServicesOpenTheDialogsOverThePage)
{
    auto window = dialogWindow();
    auto *page = new QWidget(window.get());
    PageServices services;
    useViewerDialogs(services);
    ASSERT_TRUE(services.showSettings && services.showAbout);

    // The outer optional tells whether the callback ran, the inner one whether it brought
    // settings.
    std::optional<std::optional<ViewerSettings>> answered;
    ViewerSettingsDialogRequest request;
    services.showSettings(
        page, request, [&](const std::optional<ViewerSettings> &chosen) { answered = chosen; });
    QPointer<ViewerSettingsDialog> settings = page->findChild<ViewerSettingsDialog *>();
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->isVisible());
    settings->findChild<QCheckBox *>(u"viewer-settings-compact-tree"_s)->click();
    settings->findChild<QPushButton *>(u"viewer-settings-save"_s)->click();
    ASSERT_TRUE(answered.has_value());
    ASSERT_TRUE(answered->has_value());
    EXPECT_TRUE((*answered)->compactProjectTree);
    EXPECT_TRUE(runUntil([&] { return settings.isNull(); })) << "the dialog deletes itself";

    // An empty check function is enough, because the test opens and closes the dialog without
    // asking for a check.
    ViewerUpdateController controller(u"DEV"_s, { u"0.9.69"_s, 104 }, QUrl(), {});
    services.showAbout(page, &controller);
    QPointer<ViewerAboutDialog> about = page->findChild<ViewerAboutDialog *>();
    ASSERT_TRUE(about);
    EXPECT_TRUE(about->isVisible());
    about->reject();
    EXPECT_TRUE(runUntil([&] { return about.isNull(); }));
}

} // namespace
} // namespace korvane
