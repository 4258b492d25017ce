#include "seasonal/seasonal_layer.h"

#include "seasonal/seasonal_paint.h"
#include "seasonal_fakes.h"
#include "support/image_difference.h"

#include <QApplication>
#include <QPainter>

#include <gtest/gtest.h>

#include <random>

using namespace korvane;
using korvane::testing::maxChannelDifference;

namespace {

// A page with a layer of translucent shapes over it, and how often the layer drew them.
struct LayeredPage
{
    LayeredPage()
    {
        seasonal_testing::fillAsPage(page);
        page.resize(200, 120);
        layer = new SeasonalLayer(
            QStringLiteral("test-layer"),
            [this](QPainter &painter, QSizeF size) {
                ++draws;
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor(0x66, 0x7F, 0x92, 90));
                painter.drawEllipse(QRectF(QPointF(20.3, 10.6), size - QSizeF(45, 30)));
                painter.setBrush(QColor(0xFF, 0xFD, 0xF8, 230));
                painter.drawRoundedRect(QRectF(50.5, 30.2, 90, 50), 12, 12);
            },
            &page);
        layer->setGeometry(page.rect());
        page.show();
        QApplication::processEvents();
    }

    QWidget page;
    SeasonalLayer *layer = nullptr;
    int draws = 0;
};

} // namespace

// Repainted while its look stays (because the page below it changed), a layer puts down the
// picture it drew of itself once; after a change it draws directly again. The picture gives
// the pixels of drawing in place, up to the rounding of blending it apart.
TEST(SeasonalLayer, StillLayerPutsDownItsPictureUntilItsLookChanges)
{
    LayeredPage f;
    f.layer->lookChanged();
    const int before = f.draws;
    const QImage direct = f.page.grab().toImage();
    EXPECT_FALSE(f.layer->paintedFromPicture());
    EXPECT_EQ(f.draws, before + 1);

    const QImage fromPicture = f.page.grab().toImage();
    EXPECT_TRUE(f.layer->paintedFromPicture());
    EXPECT_EQ(f.draws, before + 2); // the picture drawn once
    EXPECT_LE(maxChannelDifference(fromPicture, direct), 2);
    EXPECT_TRUE(f.page.grab().toImage() == fromPicture);
    EXPECT_EQ(f.draws, before + 2); // and kept

    f.layer->lookChanged(QRect(10, 10, 20, 20));
    f.page.grab().toImage();
    EXPECT_FALSE(f.layer->paintedFromPicture());
    EXPECT_EQ(f.draws, before + 3);
}

// A picture put down in bands of rows gives the pixels of putting it down whole, at every
// pixel ratio and place.
TEST(SeasonalLayer, PicturesPutDownInBandsAreThePicturesPutDownWhole)
{
    std::mt19937 random(5);
    for (const qreal ratio : { 1.0, 2.0, 1.5 }) {
        for (const QPointF at : { QPointF(0, 0), QPointF(3, 7.5), QPointF(-4, 2) }) {
            SCOPED_TRACE(ratio * 100 + at.y());
            QImage picture(QSize(90, 230), QImage::Format_ARGB32_Premultiplied);
            for (int y = 0; y < picture.height(); ++y) {
                auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
                for (int x = 0; x < picture.width(); ++x) {
                    const int alpha = int(random() % 256);
                    line[x] =
                        qRgba(int(random() % 256) * alpha / 255, int(random() % 256) * alpha / 255,
                            int(random() % 256) * alpha / 255, alpha);
                }
            }
            picture.setDevicePixelRatio(ratio);
            const auto put = [&](bool inBands) {
                QImage target(QSize(120, 150) * ratio, QImage::Format_ARGB32_Premultiplied);
                target.setDevicePixelRatio(ratio);
                target.fill(QColor(0x22, 0x21, 0x27));
                QPainter painter(&target);
                if (inBands) {
                    drawImageInBands(painter, at, picture);
                } else {
                    painter.drawImage(at, picture);
                }
                return target;
            };
            EXPECT_TRUE(put(true) == put(false));
        }
    }
}
