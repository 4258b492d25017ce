#include "shell/viewer_loading_bar.h"
#include "shell/viewer_loading_canvas.h"
#include "shell/viewer_loading_indicator.h"

#include "look/accessibility_settings.h"
#include "support/gallery.h"

#include <gtest/gtest.h>

#include <QGridLayout>
#include <QVBoxLayout>

using namespace korvane;

namespace {

// A white sheet, so the translucent parts read as they do on the app's paper.
QWidget *sheet()
{
    auto *widget = new QWidget;
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Qt::white);
    widget->setPalette(palette);
    return widget;
}

} // namespace

// Marks of three sizes at three known progresses, and one in a colour of its own; the known
// progress keeps the frames still, so the pictures do not depend on timing.
TEST(LoadingGallery, Marks)
{
    std::unique_ptr<QWidget> page(sheet());
    auto *grid = new QGridLayout(page.get());
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setSpacing(16);
    const qreal progresses[] = { 0, 0.5, 1 };
    int row = 0;
    for (int side : { 16, 32, 100 }) {
        int column = 0;
        for (qreal progress : progresses) {
            auto *indicator = new ViewerLoadingIndicator(side);
            indicator->canvas()->setProgress(progress);
            grid->addWidget(indicator, row, column++, Qt::AlignCenter);
        }
        auto *colored = new ViewerLoadingIndicator(side, QColor(0x2B, 0x2D, 0x42));
        colored->canvas()->setProgress(0.5);
        grid->addWidget(colored, row++, column, Qt::AlignCenter);
    }
    korvane::testing::saveGallery(*page, QStringLiteral("loading_marks"), QStringLiteral("shell"));
}

TEST(LoadingGallery, Bars)
{
    std::unique_ptr<QWidget> page(sheet());
    auto *column = new QVBoxLayout(page.get());
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);
    for (int height : { 2, 3 }) {
        for (qreal progress : { 0.0, 0.5, 1.0 }) {
            column->addWidget(new ViewerLoadingBar(progress, height));
        }
    }
    page->resize(320, 120);
    korvane::testing::saveGallery(*page, QStringLiteral("loading_bars"), QStringLiteral("shell"));
}
