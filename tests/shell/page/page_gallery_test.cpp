/*
 * Builds the whole viewer page over temporary folders and an in-memory draft store, brings it into
 * one state, checks a few widgets and saves a picture of it with saveGallery. The page tests call
 * runFrameActions themselves before they look at the page, so that work waiting for a frame is
 * done by then. The last test needs no page: it drives a message bar on a plain widget and hurries
 * its timer along.
 */
#include "support/gallery.h"

#include "editing/drafts/memory_viewer_draft_store.h"
#include "look/viewer_theme_scope.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_empty_view.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "shell/page/page_stores.h"
#include "shell/page/viewer_message_bar.h"
#include "shell/settings/viewer_settings_store.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace korvane;
using namespace Qt::StringLiterals;

namespace {

// A page over folders of the test's own, with nothing else behind it.
std::unique_ptr<KorvaneViewerPage> emptyPage(const QTemporaryDir &dir)
{
    PageServices services;
    // The store factories hold dir by reference, so the folder must outlive the page. The tests
    // declare dir before page, and locals are destroyed in reverse order.
    services.settingsStore = [&dir] {
        return std::make_unique<ViewerSettingsStore>(dir.filePath(u"settings"_s));
    };
    services.draftStore = [] { return std::make_unique<MemoryViewerDraftStore>(); };
    services.recentFilesStore = [&dir] {
        return std::make_unique<PageRecentFilesStore>(dir.filePath(u"recent"_s));
    };
    auto page = std::make_unique<KorvaneViewerPage>(ViewerPageInputs{}, services);
    page->resize(960, 600);
    return page;
}

} // namespace

// The app's theme, fonts and style, as the app root applies them.
class KorvaneViewerPageGalleryTest : public ::testing::Test
{
protected:
    // Runs once, before the first test of the suite. It dereferences qApp, so the application
    // object must exist by then.
    static void SetUpTestSuite() { applyViewerTheme(*qApp); }
};

TEST_F(KorvaneViewerPageGalleryTest, PageWithoutTabs)
{
    QTemporaryDir dir;
    const auto page = emptyPage(dir);
    page->liveness().runFrameActions();
    EXPECT_FALSE(page->messageBar()->isVisible());
    EXPECT_EQ(page->emptyView()->openButton()->text(), u"Odpri datoteko"_s);
    EXPECT_TRUE(page->emptyView()->openButton()->isEnabled());
    const QImage image = korvane::testing::saveGallery(*page, u"page-without-tabs"_s, u"shell"_s);
    // The picture is measured in device pixels: at a ratio of 2 the 960 by 600 page gives 1920 by
    // 1200.
    EXPECT_EQ(image.size(), QSize(960, 600) * image.devicePixelRatio());
}

TEST_F(KorvaneViewerPageGalleryTest, StatusFailureOnTheMessageBar)
{
    QTemporaryDir dir;
    const auto page = emptyPage(dir);
    page->status().setStatus(u"Nastavitev ni bilo mogoče trajno shraniti: Na disku ni dovolj "
                             u"prostora. Sprosti prostor in poskusi znova."_s,
        true);
    // Goes with the disabled open button below; in the test above, where nothing is busy, the same
    // button is enabled.
    page->status().setBusy(true);
    page->liveness().runFrameActions();
    ViewerMessageBar *bar = page->messageBar();
    ASSERT_TRUE(bar->message());
    // isVisibleTo asks whether the button would show if the bar did, so the answer does not depend
    // on the page being on screen.
    EXPECT_TRUE(bar->closeButton()->isVisibleTo(bar));
    EXPECT_FALSE(page->emptyView()->openButton()->isEnabled());
    korvane::testing::saveGallery(*page, u"page-status-failure"_s, u"shell"_s);
    EXPECT_GT(bar->height(), 0);
    EXPECT_LE(bar->width(), 640);

    bar->closeButton()->click();
    EXPECT_FALSE(bar->message());
    EXPECT_FALSE(bar->isVisible());
}

TEST(ViewerMessageBarTest, HidesWhenItsTimeIsUpAndShowsOneMessageAtATime)
{
    QWidget page;
    page.resize(500, 300);
    // Declared after its parent so that it is destroyed first; otherwise the parent would delete
    // an object that lives on the stack.
    ViewerMessageBar bar(&page);
    page.show();
    bar.showMessage({ .key = u"a"_s, .text = u"Prva"_s, .duration = std::chrono::seconds(4) });
    EXPECT_EQ(bar.timer()->interval(), 4000);
    EXPECT_FALSE(bar.closeButton()->isVisibleTo(&bar));
    // Replaces the first message at once instead of queueing behind it: the key becomes b, the
    // timer restarts with 12 s, and shownCount has counted both.
    bar.showMessage({ .key = u"b"_s,
        .text = u"Druga"_s,
        .duration = std::chrono::seconds(12),
        .showCloseButton = true });
    EXPECT_EQ(bar.message()->key, u"b"_s);
    EXPECT_EQ(bar.timer()->interval(), 12000);
    EXPECT_EQ(bar.shownCount(), 2);
    // Its time is up.
    bar.timer()->start(0);
    // The zero interval makes the timer due on the next pass. The limit of 100 rounds turns a
    // message that never leaves into a failed check instead of an endless loop.
    for (int round = 0; round < 100 && bar.message(); ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_FALSE(bar.message());
    EXPECT_FALSE(bar.isVisible());
}
