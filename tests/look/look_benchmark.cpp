// Time per frame of the backdrop and of a window of surfaces while it is resized.
//
// Prints the cost of the backdrop's layers painted into an image, then the time per frame of a
// window resized every frame: empty (the toolkit's own cost), the backdrop alone, twelve raised,
// inset and relief surfaces alone and on the backdrop. Shadows come from cached blurred pieces
// and the inner edges from cached blurred corners, so the surfaces should add only a few
// milliseconds to the empty window. Run by hand: build/tests/look/look_benchmark [frames].
#include "look/viewer_tarnel_backdrop.h"
#include "look/viewer_tarnel_surface.h"
#include "look/viewer_theme_scope.h"
#include "support/benchmark_main.h"

#include <QApplication>
#include <QGridLayout>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <chrono>
#include <cstdio>
#include <functional>

using namespace korvane;

namespace {

QWidget *surfaceSheet(bool withSurfaces)
{
    auto *sheet = new QWidget;
    auto *grid = new QGridLayout(sheet);
    grid->setSpacing(32);
    const ViewerTarnelElevation elevations[] = { ViewerTarnelElevation::raised,
        ViewerTarnelElevation::inset, ViewerTarnelElevation::relief };
    for (int i = 0; withSurfaces && i < 12; ++i) {
        auto *surface = new ViewerTarnelSurface;
        TarnelSurfaceLook look;
        look.elevation = elevations[i % 3];
        look.emphasized = i % 4 == 0;
        surface->setLook(look);
        grid->addWidget(surface, i / 4, i % 4);
    }
    return sheet;
}

double millisecondsPerFrame(QApplication &app, QWidget &window, int frames)
{
    window.resize(1000, 700);
    window.show();
    app.processEvents();
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < frames; ++frame) {
        // A resize repaints the window's backing store, as on screen.
        window.resize(1000 + (frame * 7) % 600, 700 + (frame * 5) % 300);
        window.repaint();
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    window.hide();
    return std::chrono::duration<double, std::milli>(elapsed).count() / frames;
}

} // namespace

int main(int argc, char **argv)
{
    testing::drawOffscreenUnlessAsked();
    QApplication app(argc, argv);
    applyViewerTheme(app);
    const int frames = testing::countArgument(argc, argv, 1, 60);

    {
        QImage image(1000, 700, QImage::Format_ARGB32_Premultiplied);
        auto time = [&](const char *name, const std::function<void(QPainter &)> &paint) {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < frames; ++i) {
                QPainter painter(&image);
                paint(painter);
            }
            std::printf("%s: %.2f ms\n", name,
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                        .count()
                    / frames);
        };
        time("grid", [](QPainter &p) { paintTarnelGrid(p, QSizeF(1000, 700)); });
        time("glows", [](QPainter &p) {
            paintTarnelGlow(p, QRectF(680, 420, 430, 430), QColor(0xD9, 0x9A, 0x42), 0.52);
            paintTarnelGlow(p, QRectF(120, -170, 380, 380), QColor(0xD9, 0x9A, 0x42), 0.1);
        });
        time("gradient", [](QPainter &p) {
            QLinearGradient g(0, 0, 1000, 0);
            g.setColorAt(0, Qt::white);
            g.setColorAt(1, Qt::gray);
            p.fillRect(QRect(0, 0, 1000, 700), g);
        });
    }

    QWidget empty;
    std::printf("an empty window: %.2f ms per frame\n", millisecondsPerFrame(app, empty, frames));

    ViewerTarnelBackdrop backdrop;
    backdrop.setChild(surfaceSheet(false));
    std::printf("backdrop alone: %.2f ms per frame\n", millisecondsPerFrame(app, backdrop, frames));

    QWidget plain;
    auto *layout = new QGridLayout(&plain);
    layout->addWidget(surfaceSheet(true));
    std::printf("12 surfaces without the backdrop: %.2f ms per frame\n",
        millisecondsPerFrame(app, plain, frames));

    ViewerTarnelBackdrop full;
    full.setChild(surfaceSheet(true));
    std::printf("12 surfaces on the backdrop: %.2f ms per frame (%d frames)\n",
        millisecondsPerFrame(app, full, frames), frames);
    return 0;
}
