/*
 * Tests the grid widget by itself, with inputs made by hand and callbacks that write into a Calls
 * record. A test builds the inputs with inputsFor(), drives the grid through clickTile(),
 * openPhotoMenu() or setInputs(), and then compares the record, the title or the selection. Menu
 * choices arrive through the event loop, so events are processed after each finish(). The last
 * test draws the grid in several states and saves the pictures.
 */
#include "library/viewer_unorganized_grid.h"
#include "library/viewer_unorganized_tile.h"
#include "look/accessibility_settings.h"
#include "look/viewer_tarnel_backdrop.h"
#include "look/viewer_theme_scope.h"
#include "support/gallery.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QVBoxLayout>

using namespace korvane;
using namespace Qt::StringLiterals;

namespace {

// Six photos with files of their own, dated a day apart.
QList<ViewerCapture> photosIn(const QTemporaryDir &folder, int count = 6)
{
    // The names repeat from the start when count is above six, while ids and file names stay
    // distinct.
    const QStringList names{ u"Kuhinja"_s, u"Dnevna soba"_s, u"Kopalnica 2"_s, u"Kopalnica 10"_s,
        u"Spalnica"_s, u"Hodnik"_s };
    QList<ViewerCapture> photos;
    for (int i = 0; i < count; ++i) {
        const QString path = folder.filePath(u"p%1.jpg"_s.arg(i + 1));
        QImage image(480, 360, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 480, 360);
        // The hue grows by 50 for each photo, from 30 for the first to 280 for the sixth. QColor
        // takes hues up to 359, so count can go to 7 (hue 330); an eighth photo would ask for 380.
        gradient.setColorAt(0, QColor::fromHsv(30 + i * 50, 90, 230));
        gradient.setColorAt(1, QColor::fromHsv(30 + i * 50, 160, 120));
        painter.fillRect(image.rect(), gradient);
        // The painter has to let go of the image before it is saved.
        painter.end();
        image.save(path, "JPEG");
        ViewerCapture photo;
        photo.capture.id = u"p%1"_s.arg(i + 1);
        photo.capture.photoName = names[i % names.size()];
        // 86400000 ms is one day, so p1 lies at 0 and p6 five days later. The cast to qint64 comes
        // before the multiplication because an int would overflow from i = 25 on.
        photo.capture.createdAt = Instant::fromMilliseconds(qint64(i) * 86400000);
        photo.sourcePath = path;
        photos.append(photo);
    }
    return photos;
}

// What the grid's callbacks were called with, one entry per call in call order. An export keeps
// the ids together with the chosen format.
struct Calls
{
    QStringList opened;
    QList<QStringList> moved;
    QList<QStringList> archived;
    QList<std::pair<QStringList, QString>> exported;
};

// Inputs with the actions switched on. The callbacks hold a reference to calls, so the record must
// outlive any grid made from them. Sorting and deleting are offered but leave no trace, and busy
// and onRecheckMove keep their defaults for a test to set.
ViewerUnorganizedGridInputs inputsFor(const QList<ViewerCapture> &photos, Calls &calls)
{
    return { .photos = photos,
        .canMove = true,
        .onOpen = [&calls](const ViewerCapture &photo) { calls.opened.append(photo.capture.id); },
        .onMove = [&calls](const ViewerPhotoIds &ids) { calls.moved.append(ids); },
        .sort = ViewerProjectSort::oldestFirst,
        .onSortChanged = [](ViewerProjectSort) {},
        .onExport =
            [&calls](const ViewerPhotoIds &ids, const QString &format) {
                calls.exported.append({ ids, format });
            },
        .onArchive = [&calls](const ViewerPhotoIds &ids) { calls.archived.append(ids); },
        .onDelete = [](const ViewerPhotoIds &) {},
        .title = u"Neurejeno"_s };
}

class UnorganizedGridTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { applyViewerTheme(*qApp); }
    void SetUp() override
    {
        // Asks for reduced motion, so that a menu opens and closes without an animation and a
        // choice can be delivered by a single processEvents().
        AccessibilitySettings::instance()->setFlags(AccessibilityFlags{ true, false });
        ASSERT_TRUE(m_folder.isValid());
        m_photos = photosIn(m_folder);
    }
    // The settings object is shared by the whole process, so the override is taken back for the
    // tests that follow.
    void TearDown() override { AccessibilitySettings::instance()->setFlags(std::nullopt); }

    // The photos point at files in this folder, so it has to live as long as the grids that decode
    // them.
    QTemporaryDir m_folder;
    QList<ViewerCapture> m_photos;
    Calls m_calls;
};

// A menu is a window of its own and is missing from a grab of the window below it. It is therefore
// grabbed separately and painted at its place, with its screen position mapped into the window.
// Without a menu the plain grab is returned.
QImage withMenu(QWidget &window, ViewerDownwardMenu *menu)
{
    QImage image = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    if (menu) {
        QPainter painter(&image);
        painter.drawImage(window.mapFromGlobal(menu->geometry().topLeft()), menu->grab().toImage());
    }
    return image;
}

} // namespace

TEST_F(UnorganizedGridTest, ClicksOpenUntilMarkingAndTheTitleCountsMarks)
{
    ViewerUnorganizedGrid grid(inputsFor(m_photos, m_calls));
    EXPECT_EQ(grid.titleText(), u"Neurejeno · 6 fotografij"_s);
    grid.clickTile(u"p2"_s, Qt::NoModifier);
    EXPECT_EQ(m_calls.opened, QStringList{ u"p2"_s });
    // Control starts marking, and from then on a plain click marks too. That is why the click on
    // p5 leaves opened at one entry and the title counts two.
    grid.clickTile(u"p3"_s, Qt::ControlModifier);
    grid.clickTile(u"p5"_s, Qt::NoModifier);
    EXPECT_EQ(m_calls.opened.size(), 1);
    EXPECT_EQ(grid.titleText(), u"Izbrano: 2"_s);
    // The list shrinks: only the marks that remain count.
    ViewerUnorganizedGridInputs fewer = inputsFor(m_photos.mid(0, 4), m_calls);
    grid.setInputs(fewer);
    EXPECT_EQ(grid.titleText(), u"Izbrano: 1"_s);
    grid.findChild<QPushButton *>(u"viewer-unorganized-move"_s)->click();
    EXPECT_EQ(m_calls.moved, QList<QStringList>{ QStringList{ u"p3"_s } });
}

TEST_F(UnorganizedGridTest, PhotosOnlyWithoutAnyActionAndNothingReactsWhileBusy)
{
    // No move, export, archive or delete callback is set here, which leaves nothing to select
    // photos for.
    ViewerUnorganizedGridInputs plain{ .photos = m_photos,
        .onOpen = [this](const ViewerCapture &photo) { m_calls.opened.append(photo.capture.id); },
        .title = u"Arhiv"_s };
    ViewerUnorganizedGrid grid(plain);
    grid.show();
    QApplication::processEvents();
    EXPECT_FALSE(grid.isSelectionPossible());
    EXPECT_FALSE(grid.findChild<QCheckBox *>(u"viewer-unorganized-select-p1"_s)->isVisible());
    // With selection impossible, the Control click falls back to opening the photo.
    grid.clickTile(u"p1"_s, Qt::ControlModifier);
    EXPECT_EQ(m_calls.opened, QStringList{ u"p1"_s });
    // There is no entry to offer, so no menu opens.
    grid.openPhotoMenu(u"p1"_s, QPoint(10, 10));
    EXPECT_FALSE(grid.openMenu());

    // The same grid now gets the full set of actions, so what stays still below does so because of
    // busy and not for lack of callbacks.
    ViewerUnorganizedGridInputs busy = inputsFor(m_photos, m_calls);
    busy.busy = true;
    grid.setInputs(busy);
    grid.clickTile(u"p2"_s, Qt::NoModifier);
    grid.toggleTileCheck(u"p2"_s);
    grid.openPhotoMenu(u"p2"_s, QPoint(10, 10));
    // Still the single p1 from before: the click on p2 was ignored.
    EXPECT_EQ(m_calls.opened, QStringList{ u"p1"_s });
    EXPECT_TRUE(grid.selection().selection().isEmpty());
    EXPECT_FALSE(grid.openMenu());
    for (const char *key : { "viewer-unorganized-select-all", "viewer-unorganized-move" }) {
        EXPECT_FALSE(grid.findChild<QPushButton *>(QString::fromLatin1(key))->isEnabled()) << key;
    }
}

// The photo menu on an unmarked photo outside marking acts on that photo alone and offers no
// move; a choice that returns while the grid is busy is dropped.
TEST_F(UnorganizedGridTest, PhotoMenuTargetsAndChoicesDroppedWhileBusy)
{
    ViewerUnorganizedGrid grid(inputsFor(m_photos, m_calls));
    grid.resize(900, 600);
    grid.show();
    QApplication::processEvents();
    EXPECT_EQ(grid.photoMenuValues(u"p2"_s),
        (QStringList{ u"select"_s, u"export"_s, u"archive"_s, u"delete"_s }));
    grid.openPhotoMenu(u"p2"_s, QPoint(40, 40));
    ASSERT_TRUE(grid.openMenu());
    // Ends the menu as if the entry had been chosen; the value is the one listed by
    // photoMenuValues().
    grid.openMenu()->finish(u"archive"_s);
    QApplication::processEvents();
    EXPECT_EQ(m_calls.archived, QList<QStringList>{ QStringList{ u"p2"_s } });

    grid.openPhotoMenu(u"p3"_s, QPoint(40, 40));
    // Choosing export does not export yet. It opens a second menu for the format once events have
    // run, so openMenu() is asked again and then returns that second menu.
    grid.openMenu()->finish(u"export"_s);
    QApplication::processEvents();
    ASSERT_TRUE(grid.openMenu());
    grid.openMenu()->finish(u"jpg"_s);
    QApplication::processEvents();
    ASSERT_EQ(m_calls.exported.size(), 1);
    EXPECT_EQ(m_calls.exported[0].first, QStringList{ u"p3"_s });
    EXPECT_EQ(m_calls.exported[0].second, u"jpg"_s);

    // The order matters: the menu is opened while the grid is idle, and the grid turns busy with
    // the menu still up. The choice then arrives too late and archived keeps the one entry from
    // p2.
    grid.openPhotoMenu(u"p4"_s, QPoint(40, 40));
    ViewerUnorganizedGridInputs busy = inputsFor(m_photos, m_calls);
    busy.busy = true;
    grid.setInputs(busy);
    grid.openMenu()->finish(u"archive"_s);
    QApplication::processEvents();
    EXPECT_EQ(m_calls.archived.size(), 1);
}

TEST_F(UnorganizedGridTest, Gallery)
{
    // Draws one state of the grid and saves it under name. The optional act gets the grid after it
    // is shown and laid out, so it can mark photos or open a menu before the picture is taken.
    const auto shoot = [](const ViewerUnorganizedGridInputs &inputs, int width, const QString &name,
                           const std::function<void(ViewerUnorganizedGrid &)> &act = {}) {
        ViewerTarnelBackdrop backdrop;
        auto *grid = new ViewerUnorganizedGrid(inputs);
        auto *holder = new QWidget;
        auto *column = new QVBoxLayout(holder);
        column->setContentsMargins(24, 24, 24, 24);
        column->addWidget(grid);
        backdrop.setChild(holder);
        // The 48 covers the margins of 24 on the left and right, so a width of 860 gives a
        // backdrop 908 wide.
        backdrop.resize(width + 48, 620);
        backdrop.show();
        QApplication::processEvents();
        if (act) {
            act(*grid);
        }
        for (int i = 0; i < 5; ++i) {
            QThread::msleep(20); // the photos decode in the background
            QApplication::processEvents();
        }
        korvane::testing::saveGalleryImage(
            withMenu(backdrop, grid->openMenu()), name, u"library"_s);
        // Closes the menu without a choice and lets that finish before the backdrop goes out of
        // scope.
        if (grid->openMenu()) {
            grid->openMenu()->finish(std::nullopt);
            QApplication::processEvents();
        }
    };
    shoot(inputsFor({}, m_calls), 860, u"grid-empty-unorganized"_s);
    ViewerUnorganizedGridInputs archive = inputsFor({}, m_calls);
    archive.title = u"Arhiv"_s;
    shoot(archive, 860, u"grid-empty-archive"_s);
    shoot(inputsFor(m_photos, m_calls), 860, u"grid-six-photos"_s);
    shoot(inputsFor(m_photos, m_calls), 860, u"grid-marking-three"_s,
        [](ViewerUnorganizedGrid &grid) {
            // Control on p2 sets the anchor, and Control with Shift on p4 adds the range from
            // there: p2, p3 and p4, the three marks of the picture.
            grid.clickTile(u"p2"_s, Qt::ControlModifier);
            grid.clickTile(u"p4"_s, Qt::ShiftModifier | Qt::ControlModifier);
        });
    shoot(inputsFor(m_photos, m_calls), 699, u"grid-699"_s);
    ViewerUnorganizedGridInputs notice = inputsFor(m_photos, m_calls);
    // An empty function is enough to bring up the notice, as it is the presence of the callback
    // that counts.
    notice.onRecheckMove = [] {};
    shoot(notice, 860, u"grid-notice"_s);
    shoot(inputsFor(m_photos, m_calls), 860, u"grid-photo-menu"_s,
        [](ViewerUnorganizedGrid &grid) { grid.openPhotoMenu(u"p3"_s, QPoint(320, 160)); });
}
