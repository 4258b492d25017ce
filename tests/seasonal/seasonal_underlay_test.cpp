#include "seasonal/seasonal_layer.h"
#include "seasonal/seasonal_underlay.h"
#include "seasonal_fakes.h"

#include <QApplication>
#include <QBackingStore>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace korvane;

namespace {

// A widget of the page that counts its paints.
class Probe : public QWidget
{
public:
    using QWidget::QWidget;

    QColor colour = QColor(0x53, 0x60, 0x1E);
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0x30, 0x2F, 0x34), 1.5));
        painter.setBrush(colour);
        painter.drawRoundedRect(QRectF(rect()).adjusted(4.5, 4.5, -4.5, -4.5), 9, 9);
    }
};

// A page with a probe under two layers of translucent shapes that move with `frame`, the lower
// one keeping what lies below them.
struct ComposedPage
{
    ComposedPage()
    {
        seasonal_testing::fillAsPage(page);
        page.resize(320, 200);
        probe = new Probe(&page);
        probe->setGeometry(30, 40, 200, 80);
        auto *band = new QWidget(&page);
        band->setGeometry(10, 20, 300, 120);
        lower = new SeasonalLayer(
            QStringLiteral("lower"), [this](QPainter &p, QSizeF) { paintLower(p); }, band);
        upper = new SeasonalLayer(
            QStringLiteral("upper"), [this](QPainter &p, QSizeF) { paintUpper(p); }, band);
        lower->setGeometry(band->rect());
        upper->setGeometry(band->rect());
        underlay = new SeasonalUnderlay(lower, upper);
        lower->keepUnderlayIn(underlay);
        page.show();
        QApplication::processEvents();
    }

    void paintLower(QPainter &p) const
    {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xB9, 0x3D, 0x23, 150));
        p.drawEllipse(QPointF(40 + 3.3 * frame, 50), 22.5, 17.25);
    }

    void paintUpper(QPainter &p) const
    {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0xD9, 0x9A, 0x42, 200), 0.9));
        p.setBrush(QColor(0xFF, 0xFD, 0xF8, 120));
        for (int i = 0; i < 12; ++i) {
            p.drawEllipse(
                QPointF(15 + 23.7 * i, 10 + std::fmod(7.1 * i + 2.6 * frame, 100)), 3.2, 3.2);
        }
    }

    // As the sky does: the layers' next paints draw their new look.
    bool compose()
    {
        const bool composed = underlay->compose([this](QPainter &p) {
            paintLower(p);
            paintUpper(p);
        });
        if (composed) {
            lower->lookShown();
            upper->lookShown();
        }
        return composed;
    }

    QImage window() const
    {
        return static_cast<QImage *>(page.backingStore()->paintDevice())->copy();
    }

    // The window as Qt paints it whole.
    QImage repainted()
    {
        page.repaint();
        return window();
    }

    QWidget page;
    Probe *probe = nullptr;
    SeasonalLayer *lower = nullptr;
    SeasonalLayer *upper = nullptr;
    SeasonalUnderlay *underlay = nullptr;
    double frame = 0;
};

} // namespace

// A frame composed over what lies below gives the window Qt paints whole, and paints none of
// the widgets below.
TEST(SeasonalUnderlay, ComposedFramesAreTheFramesQtPaintsWithoutPaintingBelow)
{
    ComposedPage f;
    for (int step = 1; step <= 3; ++step) {
        SCOPED_TRACE(step);
        f.frame = step * 1.37;
        const int paints = f.probe->paints;
        ASSERT_TRUE(f.compose());
        EXPECT_EQ(f.probe->paints, paints);
        const QImage composed = f.window();
        EXPECT_TRUE(composed == f.repainted());
    }
}

// What changes below the layers is painted by Qt, and kept again: the next frame lies over it.
TEST(SeasonalUnderlay, ChangesBelowAreKeptAgain)
{
    ComposedPage f;
    f.probe->colour = QColor(0x5D, 0x5F, 0xEF);
    f.probe->update();
    QApplication::processEvents();
    f.frame = 2.5;
    ASSERT_TRUE(f.compose());
    const QImage composed = f.window();
    EXPECT_TRUE(composed == f.repainted());
}

// Where the kept pixels could be stale or wrong nothing is composed, and the window is left as
// it was.
TEST(SeasonalUnderlay, NothingIsComposedWhereTheKeptPixelsCouldBeWrong)
{
    struct Case
    {
        const char *name;
        std::function<void(ComposedPage &)> change;
    };
    const Case cases[] = {
        { "a widget over the layers",
            [](ComposedPage &f) {
                auto *over = new QWidget(&f.page);
                over->setGeometry(250, 100, 30, 30);
                over->show();
            } },
        { "the layers moved", [](ComposedPage &f) { f.lower->parentWidget()->move(12, 20); } },
        { "the layers hidden", [](ComposedPage &f) { f.lower->parentWidget()->hide(); } },
        { "a native window about the layers",
            [](ComposedPage &f) {
                f.lower->parentWidget()->setAttribute(Qt::WA_NativeWindow);
                QApplication::processEvents();
            } },
        { "the layers clipped",
            [](ComposedPage &f) {
                f.lower->parentWidget()->move(100, 20);
                QApplication::processEvents();
            } },
        { "an ancestor shrunk over the layers",
            [](ComposedPage &f) {
                auto *holder = new QWidget(&f.page);
                holder->setGeometry(f.page.rect());
                f.lower->parentWidget()->setParent(holder);
                holder->show();
                f.lower->parentWidget()->show();
                QApplication::processEvents();
                holder->resize(150, 200);
                QApplication::processEvents();
            } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ComposedPage f;
        c.change(f);
        const QImage before = f.window();
        EXPECT_FALSE(f.underlay->canCompose());
        f.frame = 4;
        EXPECT_FALSE(f.compose());
        EXPECT_TRUE(f.window() == before);
    }
    // Before the layers were first painted there is nothing kept.
    QWidget page;
    page.resize(100, 100);
    auto *layer = new SeasonalLayer(
        QStringLiteral("layer"), [](QPainter &, QSizeF) {}, &page);
    SeasonalUnderlay underlay(layer, layer);
    EXPECT_FALSE(underlay.compose([](QPainter &) {}));
}
