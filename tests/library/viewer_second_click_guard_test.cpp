// A quick double or triple click on a card: its first click opens the project (or the folder) in
// the card's place, and the clicks after it must not reach the photo that now lies under the
// pointer.
#include "library/viewer_library_project_card.h"
#include "library/viewer_project_grid.h"
#include "look/accessibility_settings.h"
#include "look/viewer_theme_scope.h"
#include "project_grid_fixtures.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QStackedLayout>
#include <QStyleHints>
#include <QTest>

#include <string>

namespace korvane::viewer_second_click_guard_test {
namespace {

using namespace Qt::StringLiterals;
using korvane::testing::GridPackageBuilder;

void settle()
{
    for (int i = 0; i < 4; ++i) {
        QApplication::processEvents();
    }
}

// A press and a release at `at` of the window, as the platform hands them over at `time` (ms): a
// press soon enough after the last one becomes a double click, whatever it lands on by then.
void clickWindowAt(QWidget &window, QPoint at, int time)
{
    QWindow *handle = window.windowHandle();
    const QPointF global = handle->mapToGlobal(QPointF(at));
    qt_handleMouseEvent(handle, QPointF(at), global, Qt::LeftButton, Qt::LeftButton,
        QEvent::MouseButtonPress, Qt::NoModifier, time);
    qt_handleMouseEvent(handle, QPointF(at), global, Qt::NoButton, Qt::LeftButton,
        QEvent::MouseButtonRelease, Qt::NoModifier, time + 20);
    settle();
}

// `count` clicks at `at`, each two thirds of the double-click interval after the one before, so
// that a fourth press lies beyond the interval from the first; gives the time of the last.
int multiClickWindowAt(QWidget &window, QPoint at, int start, int count)
{
    const int step = QGuiApplication::styleHints()->mouseDoubleClickInterval() * 2 / 3;
    for (int i = 0; i < count; ++i) {
        clickWindowAt(window, at, start + i * step);
    }
    return start + (count - 1) * step;
}

// How many clicks of the multi-click: the double click, the triple click, and four clicks.
class MultiClick : public ::testing::TestWithParam<int>
{
};

INSTANTIATE_TEST_SUITE_P(
    Clicks, MultiClick, ::testing::Values(2, 3, 4), [](const ::testing::TestParamInfo<int> &info) {
        return std::to_string(info.param) + "Clicks";
    });

TEST_P(MultiClick, TheRestOfAMultiClickOnACardDoesNotOpenThePhotoBelowIt)
{
    applyViewerTheme(*qApp);
    AccessibilitySettings::instance()->setFlags(AccessibilityFlags{ .disableAnimations = true });
    QStringList opened;
    QWidget window;
    auto *screens = new QStackedLayout(&window);
    auto *card = new ViewerLibraryProjectCard({ .key = u"home-card-hisa"_s,
        .title = u"Hiša Novak"_s,
        .onTap = [screens] { screens->setCurrentIndex(1); } });
    auto *grid = new ViewerProjectGrid(
        { .package = GridPackageBuilder().photo(u"p1"_s).photo(u"p2"_s).photo(u"p3"_s).shared(),
            .onOpenCapture = [&opened](const ViewerCapture &photo) {
                opened.append(photo.capture.id);
            } });
    screens->addWidget(card);
    screens->addWidget(grid);
    window.resize(900, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Where the first photo lies once the project is open, which the card covers before.
    screens->setCurrentIndex(1);
    settle();
    grid->syncTiles();
    const QWidget *tile = grid->findChild<QWidget *>(u"viewer-project-grid-open-p1"_s);
    ASSERT_NE(tile, nullptr);
    const QPoint at = tile->mapTo(&window, tile->rect().center());
    screens->setCurrentIndex(0);
    settle();
    ASSERT_TRUE(card->isAncestorOf(window.childAt(at)));

    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    const int start = 1'000'000'000;
    clickWindowAt(window, at, start);
    ASSERT_EQ(screens->currentIndex(), 1) << "the card's click opens the project";
    grid->syncTiles();
    settle();
    ASSERT_TRUE(grid->isAncestorOf(window.childAt(at)));
    const int last = multiClickWindowAt(window, at, start + interval * 2 / 3, GetParam() - 1);
    EXPECT_TRUE(opened.isEmpty()) << "a later click of the multi-click opened a photo";

    // A click of its own opens the photo.
    clickWindowAt(window, at, last + 3 * interval);
    EXPECT_EQ(opened, QStringList{ u"p1"_s });
    AccessibilitySettings::instance()->setFlags(std::nullopt);
}

// The same within the project grid: a folder card's first click opens the folder in the
// card's place, and the clicks after it must not reach the photo of the folder that now lies
// there.
TEST_P(MultiClick, TheRestOfAMultiClickOnAFolderCardDoesNotOpenThePhotoBelowIt)
{
    applyViewerTheme(*qApp);
    AccessibilitySettings::instance()->setFlags(AccessibilityFlags{ .disableAnimations = true });
    QStringList opened;
    QWidget window;
    auto *layout = new QStackedLayout(&window);
    const auto package = GridPackageBuilder()
                             .folder(u"kuhinja"_s, u"Kuhinja"_s)
                             .photo(u"p1"_s, u"kuhinja"_s)
                             .photo(u"p2"_s, u"kuhinja"_s)
                             .photo(u"p3"_s, u"kuhinja"_s)
                             .shared();
    const auto onOpen = [&opened](const ViewerCapture &photo) { opened.append(photo.capture.id); };
    // Where the first photo lies once the folder is open.
    auto *inside = new ViewerProjectGrid({ .package = package,
        .onOpenCapture = onOpen,
        .folderLayout = ViewerFolderLayout::cards,
        .initialFolderId = u"kuhinja"_s });
    layout->addWidget(inside);
    window.resize(900, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    settle();
    inside->syncTiles();
    const QWidget *tile = inside->findChild<QWidget *>(u"viewer-project-grid-open-p1"_s);
    ASSERT_NE(tile, nullptr);
    const QPoint at = tile->mapTo(&window, tile->rect().center());
    delete inside;

    auto *grid = new ViewerProjectGrid(
        { .package = package, .onOpenCapture = onOpen, .folderLayout = ViewerFolderLayout::cards });
    layout->addWidget(grid);
    settle();
    const QWidget *card = grid->findChild<QWidget *>(u"viewer-grid-folder-card-kuhinja"_s);
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(card->isAncestorOf(window.childAt(at)) || window.childAt(at) == card);

    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    const int start = 1'100'000'000;
    clickWindowAt(window, at, start);
    grid->syncTiles();
    settle();
    ASSERT_NE(grid->findChild<QWidget *>(u"viewer-project-grid-open-p1"_s), nullptr)
        << "the card's click opens the folder";
    const int last = multiClickWindowAt(window, at, start + interval * 2 / 3, GetParam() - 1);
    EXPECT_TRUE(opened.isEmpty()) << "a later click of the multi-click opened a photo";

    clickWindowAt(window, at, last + 3 * interval);
    EXPECT_EQ(opened, QStringList{ u"p1"_s });
    AccessibilitySettings::instance()->setFlags(std::nullopt);
}

} // namespace
} // namespace korvane::viewer_second_click_guard_test
