/*
 * Checks the brand mark, the lockup that sets it beside words, and the two functions that paint
 * the mark. Widgets are asked for their state without being shown, while the painting functions
 * draw into in-memory images whose pixels are then read. The last test saves a sheet of sample
 * widgets as a picture.
 */
#include "support/gallery.h"
#include "support/image_difference.h"

#include "look/viewer_brand.h"
#include "look/viewer_theme_scope.h"

#include <QApplication>
#include <QPainter>

#include <gtest/gtest.h>

#include <limits>

namespace korvane {
namespace {

class ViewerBrandTest : public ::testing::Test
{
protected:
    // Runs once for the suite and needs the QApplication to exist already, because qApp is
    // dereferenced here.
    static void SetUpTestSuite() { applyViewerTheme(*qApp); }
};

TEST_F(ViewerBrandTest, LockupShowsWordsFrom180)
{
    ViewerBrandLockup lockup(QStringLiteral("DEV"));
    lockup.resize(180, 38);
    EXPECT_TRUE(lockup.showsWords());
    lockup.resize(179, 38);
    EXPECT_FALSE(lockup.showsWords());
    // What the parent allows decides, not the painted width.
    lockup.setAllowedWidth(179.9);
    // 179.9 would pass as 180 if rounded, so the limit must not be rounded up.
    EXPECT_FALSE(lockup.showsWords());
    // The widget is still 179 wide, so the words return only because the allowed width was raised.
    lockup.setAllowedWidth(std::numeric_limits<qreal>::infinity());
    EXPECT_TRUE(lockup.showsWords());
    EXPECT_EQ(
        lockup.findChild<QWidget *>(QStringLiteral("viewer-brand-mark"))->size(), QSize(38, 38));
}

TEST_F(ViewerBrandTest, AccessibleNames)
{
    EXPECT_EQ(ViewerBrandLockup().accessibleName(), QStringLiteral("Korvane Viewer"));
    EXPECT_EQ(ViewerBrandLockup(QStringLiteral("DEV")).accessibleName(),
        QStringLiteral("Korvane Viewer DEV"));
    EXPECT_EQ(ViewerBrandMark(38).accessibleName(), QStringLiteral("Korvane Viewer"));
}

TEST_F(ViewerBrandTest, MarkUsesTheTopLeftSquare)
{
    QImage image(100, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintViewerBrandMark(painter, QSizeF(100, 60));
    painter.end();
    int paintedRight = 0;
    for (int y = 0; y < 60; ++y) {
        // Starts at 61, so the column just past the 60-unit square is not counted.
        for (int x = 61; x < 100; ++x) {
            paintedRight += qAlpha(image.pixel(x, y)) > 0;
        }
    }
    EXPECT_EQ(paintedRight, 0);
    // The third node (indigo) sits at (0.779, 0.5) of the 60-unit square.
    const QColor node = image.pixelColor(int(0.779 * 60), 30);
    // This is column 46 (0.779 * 60 = 46.74, cut to 46) in row 30. An unpainted pixel has both
    // channels at 0 and fails too.
    EXPECT_GT(node.blue(), node.red());
}

TEST_F(ViewerBrandTest, MarkPictureMatchesTheMarkPaintedInPlace)
{
    // Over a ground, at whole-pixel offsets and sides both whole and not; a second side and a
    // return to the first use each side's own picture.
    struct Case
    {
        QPointF at;
        qreal side;
    } cases[] = { { { 3, 4 }, 38 }, { { 0, 0 }, 60 }, { { 7, 2 }, 37.5 }, { { 3, 4 }, 38 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.side);
        // Both functions get the same ground, offset and side, so a difference can only come from
        // how they put the mark down.
        const auto frame = [&](void (*paint)(QPainter &, const QSizeF &)) {
            QImage image(80, 80, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(0xF7, 0xF0, 0xE6));
            QPainter painter(&image);
            painter.translate(c.at);
            paint(painter, QSizeF(c.side, c.side));
            return image;
        };
        const QImage inPlace = frame(paintViewerBrandMarkInPlace);
        const QImage picture = frame(paintViewerBrandMark);
        EXPECT_LE(testing::maxChannelDifference(inPlace, picture),
            2); // one more blend of the mark as a whole
        // The empty function leaves the bare ground. Without this check, two frames with no mark
        // would match and pass.
        EXPECT_NE(inPlace, frame([](QPainter &, const QSizeF &) {})); // the mark was drawn
    }
}

TEST_F(ViewerBrandTest, Gallery)
{
    QWidget sheet;
    sheet.resize(520, 260);
    sheet.setAutoFillBackground(true);
    auto *mark = new ViewerBrandMark(160, &sheet);
    mark->move(16, 16);
    auto *lockup = new ViewerBrandLockup(QStringLiteral("DEV"), &sheet);
    lockup->setGeometry(200, 40, 260, 38);
    auto *plain = new ViewerBrandLockup(std::nullopt, &sheet);
    plain->setGeometry(200, 100, 220, 38);
    auto *narrow = new ViewerBrandLockup(QStringLiteral("DEV"), &sheet);
    // 42 is below the 180 limit, so this sample shows the mark without words.
    narrow->setGeometry(200, 160, 42, 38);
    testing::saveGallery(sheet, QStringLiteral("brand"));
}

} // namespace
} // namespace korvane
