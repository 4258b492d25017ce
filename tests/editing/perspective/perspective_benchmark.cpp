// Times the two heavy steps of perspective correction on a 12-megapixel photo, each next to
// the decoding it cannot avoid: the full-resolution warp against decoding the photo and
// encoding it as PNG without the warp, and the automatic detection against decoding the
// photo at the analysis size alone. Not a test: run it by hand on a quiet machine.
#include "editing/perspective/perspective_analysis.h"
#include "editing/perspective/perspective_fixtures.h"
#include "editing/perspective/photo_decoder.h"
#include "editing/perspective/photo_warp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace korvane;

namespace {

constexpr int kRuns = 3;

// The median wall time of a few runs, in milliseconds.
double medianMilliseconds(const std::function<void()> &work)
{
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// A 4000 x 3000 room wall with texture, so the JPEG and the PNG have realistic sizes.
QByteArray twelveMegapixelJpeg()
{
    QImage photo = testing::quadPhoto(4000, 3000,
        { QPointF(1100, 520), QPointF(2900, 720), QPointF(2860, 2140), QPointF(1140, 2350) });
    const QImage texture = testing::noiseImage(400, 300);
    QPainter painter(&photo);
    painter.setOpacity(0.12);
    painter.drawImage(QRect(0, 0, 4000, 3000), texture);
    painter.end();
    return testing::encodeImage(photo, "jpeg", 90);
}

void report(const char *what, double measured, const char *baselineName, double baseline)
{
    std::printf("%-34s %9.1f ms   %-34s %9.1f ms   ratio %.2f\n", what, measured, baselineName,
        baseline, measured / baseline);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray jpeg = twelveMegapixelJpeg();
    std::printf(
        "photo: 4000 x 3000 JPEG, %lld bytes, median of %d runs\n", qlonglong(jpeg.size()), kRuns);

    const PerspectiveCorners corners{ QPointF(0.05, 0.04), QPointF(0.97, 0.0), QPointF(1.0, 0.98),
        QPointF(0.0, 0.95) };
    int outputWidth = 0;
    int outputHeight = 0;
    const double warp = medianMilliseconds([&] {
        const PhotoPerspectiveRenderResult result =
            renderPerspectivePhoto(jpeg, corners, std::nullopt);
        outputWidth = result.width;
        outputHeight = result.height;
    });
    const double decodeAndEncode = medianMilliseconds([&] {
        const QImage image = QImage::fromData(jpeg, "jpeg");
        encodeCorrectedPhotoPng(image.convertToFormat(QImage::Format_ARGB32));
    });
    std::printf("warp output: %d x %d\n", outputWidth, outputHeight);
    report("warp at full resolution", warp, "decode + PNG encode, no warp", decodeAndEncode);

    std::optional<PerspectiveAnalysisResult> suggestion;
    const double detection = medianMilliseconds([&] {
        suggestion = analysePhotoPerspective(jpeg, PhotoPerspectiveAutoMode::automatic, false);
    });
    std::printf("detection: %s, %d lines\n", suggestion ? "suggestion found" : "no suggestion",
        suggestion ? suggestion->lineCount : 0);
    const double analysisDecode = medianMilliseconds([&] {
        PhotoDecoder decoder(jpeg);
        decoder.read(*perspectiveAnalysisSize(decoder.displayedSize()));
    });
    report(
        "detection (decode + analysis)", detection, "decode at the analysis size", analysisDecode);
    std::printf("detection adds %.1f ms to the decode (aim: less than the decode itself)\n",
        detection - analysisDecode);
    return 0;
}
