// The screens whose content is laid out height for width inside a scroll area, swept through
// window sizes: every window resize settles, with no widget resized inside its own resize past
// the scroll area's one answer. A widget that fixed its own height in answer to its resize made
// the scroll area flip its content between two widths without end at many sizes (1280 × 720
// among them), until the stack ran out.
#include "library/grid_window/viewer_project_grid_part.h"
#include "library/viewer_project_grid.h"
#include "library/viewer_unorganized_grid.h"
#include "look/accessibility_settings.h"
#include "look/viewer_theme_scope.h"
#include "project_grid_fixtures.h"
#include "shell/page/page_stores.h"
#include "shell/page/page_tabs.h"
#include "support/resize_sweep.h"
#include "workspace/layout/main_window_fixture.h"

#include <QApplication>
#include <QRegularExpression>
#include <QScrollArea>

#include <gtest/gtest.h>

namespace korvane::screen_resize_sweep_test {
namespace {

using namespace Qt::StringLiterals;
using korvane::testing::GridPackageBuilder;
using korvane::testing::ResizeWatch;
using korvane::testing::sweep;

// Every photo tile and folder card of the scroll areas in `window` ends inside its scroll
// content: where the scroll area leaves its scroll bar out, nothing lies below the content's end.
std::function<void(QSize)> expectWholeTiles(QWidget &window, const QString &screen)
{
    return [&window, screen](QSize size) {
        static const QRegularExpression tileNames(
            u"^viewer-(project-grid-open|unorganized-open|grid-folder-card)-"_s);
        for (const QScrollArea *area : window.findChildren<QScrollArea *>()) {
            const QWidget *content = area->widget();
            if (!area->isVisible() || !area->widgetResizable() || !content) {
                continue;
            }
            for (const QWidget *tile : content->findChildren<QWidget *>(tileNames)) {
                if (!tile->isVisible()) {
                    continue;
                }
                const int bottom = tile->mapTo(content, QPoint(0, tile->height())).y();
                EXPECT_LE(bottom, content->height())
                    << screen.toStdString() << " at " << size.width() << " x " << size.height()
                    << ": " << tile->objectName().toStdString();
            }
        }
    };
}

// Project grids: `folders` folders and `photos` photos in the project's root folder, in cards or
// sections.
struct GridShape
{
    int folders;
    int photos;
    ViewerFolderLayout layout;

    QString name() const
    {
        return u"%1 folders, %2 photos in %3"_s.arg(folders).arg(photos).arg(
            layout == ViewerFolderLayout::cards ? u"cards"_s : u"sections"_s);
    }
};

std::shared_ptr<const ViewerProjectPackage> projectOf(const GridShape &shape)
{
    GridPackageBuilder builder;
    builder.root();
    for (int i = 0; i < shape.folders; ++i) {
        builder.folder(u"f%1"_s.arg(i), u"Prostor %1"_s.arg(i + 1), u"root"_s);
    }
    for (int i = 0; i < shape.photos; ++i) {
        builder.photo(u"p%1"_s.arg(i), u"root"_s, u"Slika %1"_s.arg(i + 1));
    }
    return builder.shared();
}

// The same project as a package file.
QString writeProject(const QTemporaryDir &dir, const GridShape &shape)
{
    korvane::testing::PackageFixture fixture =
        korvane::testing::PackageFixture::sample(shape.photos);
    for (int i = 0; i < shape.folders; ++i) {
        KorvaneFolder folder = fixture.folders.first();
        folder.id = u"folder-%1"_s.arg(i);
        folder.name = u"Prostor %1"_s.arg(i + 1);
        folder.isProjectRoot = false;
        folder.parentFolderId = fixture.folders.first().id;
        folder.sortOrder = i + 1;
        fixture.folders.append(folder);
    }
    return fixture.writeTo(
        dir.filePath(u"sweep-%1-%2.korvane"_s.arg(shape.folders).arg(shape.photos)));
}

QList<ViewerCapture> unorganizedPhotos(int count)
{
    QList<ViewerCapture> photos;
    for (int i = 0; i < count; ++i) {
        ViewerCapture photo;
        photo.capture.id = u"u%1"_s.arg(i);
        photo.capture.photoName = u"Slika %1"_s.arg(i + 1);
        photo.capture.createdAt = Instant::fromMilliseconds(qint64(i) * 60000);
        photos.append(photo);
    }
    return photos;
}

class ScreenResizeSweep : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { applyViewerTheme(*qApp); }
    void SetUp() override
    {
        AccessibilitySettings::instance()->setFlags(
            AccessibilityFlags{ .disableAnimations = true });
    }
    void TearDown() override { AccessibilitySettings::instance()->setFlags(std::nullopt); }
};

// Each screen whose content lies height for width in a scroll area, with a few contents: the
// project grid alone and in the program's window, and the unorganized photos' grid.
TEST_F(ScreenResizeSweep, EveryWindowSizeSettles)
{
    using Layout = ViewerFolderLayout;
    for (const GridShape &shape :
        QList<GridShape>{ { 4, 4, Layout::cards }, { 4, 4, Layout::sections },
            { 0, 6, Layout::sections }, { 6, 12, Layout::cards }, { 2, 1, Layout::cards } }) {
        ViewerProjectGridInputs inputs{ .package = projectOf(shape) };
        inputs.folderLayout = shape.layout;
        ResizeWatch watch;
        ViewerProjectGrid grid(inputs);
        grid.resize(1280, 720);
        grid.show();
        QApplication::processEvents();
        const QString screen = u"project grid, "_s + shape.name();
        sweep(grid, watch, screen, expectWholeTiles(grid, screen));
    }

    for (const int count : { 3, 9 }) {
        ResizeWatch watch;
        ViewerUnorganizedGrid grid(
            { .photos = unorganizedPhotos(count), .canMove = true, .title = u"Neurejeno"_s });
        grid.resize(1280, 720);
        grid.show();
        QApplication::processEvents();
        const QString screen = u"unorganized grid, %1 photos"_s.arg(count);
        sweep(grid, watch, screen, expectWholeTiles(grid, screen));
    }

    for (const GridShape &shape :
        QList<GridShape>{ { 4, 4, Layout::cards }, { 3, 7, Layout::sections } }) {
        // Watched from before the window opens: the project's first layout at 1280 × 720 looped.
        ResizeWatch watch;
        korvane::testing::MainWindowFixture window;
        window.make(
            QSize(1280, 720), [](KorvaneWorkspaceSeams &seams) { useViewerProjectGrid(seams); });
        window.page->applyViewerSettings(
            window.page->stores().settings().copyWith({ .folderLayout = shape.layout }));
        ASSERT_TRUE(window.open(writeProject(window.dir, shape)));
        ASSERT_TRUE(window.page->tabs().view().projectGridOpen);
        const QString screen = u"program window, "_s + shape.name();
        sweep(*window.page, watch, screen, expectWholeTiles(*window.page, screen));
    }
}

} // namespace
} // namespace korvane::screen_resize_sweep_test
