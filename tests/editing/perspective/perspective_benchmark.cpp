// Times the two heavy steps of perspective correction on a 12-megapixel photo, each round
// beside the decoding it cannot avoid: the full-resolution warp against decoding the photo and
// encoding it as PNG without the warp (goal: no slower), and the automatic detection against
// decoding the photo at the analysis size alone (goal: it adds less than that decode). Not a
// test: run it by hand: editing_perspective_benchmark [rounds].
#include "editing/perspective/perspective_analysis.h"
#include "editing/perspective/perspective_fixtures.h"
#include "editing/perspective/photo_decoder.h"
#include "editing/perspective/photo_warp.h"
#include "support/benchmark_main.h"
#include "support/benchmark_ratio.h"

#include <QCoreApplication>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace korvane;

namespace {

constexpr double kWarpGoal = 1.0;
constexpr double kDetectionGoal = 2.0;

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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = testing::countArgument(argc, argv, 1, 5);
    const QByteArray jpeg = twelveMegapixelJpeg();
    std::printf("photo: 4000 x 3000 JPEG, %lld bytes\n", qlonglong(jpeg.size()));
    testing::BenchmarkGoals goals;

    const PerspectiveCorners corners{ QPointF(0.05, 0.04), QPointF(0.97, 0.0), QPointF(1.0, 0.98),
        QPointF(0.0, 0.95) };
    int outputWidth = 0;
    int outputHeight = 0;
    const testing::BenchmarkWork warp{ [&] {
        const PhotoPerspectiveRenderResult result =
            renderPerspectivePhoto(jpeg, corners, std::nullopt);
        outputWidth = result.width;
        outputHeight = result.height;
    } };
    const testing::BenchmarkWork decodeAndEncode{ [&] {
        const QImage image = QImage::fromData(jpeg, "jpeg");
        encodeCorrectedPhotoPng(image.convertToFormat(QImage::Format_ARGB32));
    } };
    const testing::RatioRounds warpRounds =
        testing::interleavedRatio(rounds, warp, decodeAndEncode);
    std::printf("warp output: %d x %d\n", outputWidth, outputHeight);
    goals.report("warp at full resolution", warpRounds, "decode + PNG encode, no warp", kWarpGoal);

    std::optional<PerspectiveAnalysisResult> suggestion;
    const testing::BenchmarkWork detection{ [&] {
        suggestion = analysePhotoPerspective(jpeg, PhotoPerspectiveAutoMode::automatic, false);
    } };
    const testing::BenchmarkWork analysisDecode{ [&] {
        PhotoDecoder decoder(jpeg);
        decoder.read(*perspectiveAnalysisSize(decoder.displayedSize()));
    } };
    const testing::RatioRounds detectionRounds =
        testing::interleavedRatio(rounds, detection, analysisDecode);
    std::printf("detection: %s, %d lines\n", suggestion ? "suggestion found" : "no suggestion",
        suggestion ? suggestion->lineCount : 0);
    goals.report("detection (decode + analysis)", detectionRounds, "decode at the analysis size",
        kDetectionGoal);
    return goals.finish();
}
