#include "model/korvane_viewer_package_reader.h"
#include "model/viewer_project_package.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>

namespace korvane {
namespace {

constexpr qint64 kSampleSizeLimit = 512 * 1024; // the sample ships in the repository

// The sample must open through the same reader as every other package, with a photo and
// measured lines on each capture, so that a first start shows something worth looking at.
TEST(SamplePackageTest, OpensWithMeasuredPhotos)
{
    const QString path = QStringLiteral(KORVANE_SAMPLE_PACKAGE);
    ASSERT_TRUE(QFileInfo::exists(path)) << "run sample_package_generator " << path.toStdString();
    EXPECT_LE(QFileInfo(path).size(), kSampleSizeLimit);

    const ViewerProjectPackage package = KorvaneViewerPackageReader().openPackage(path);
    ASSERT_EQ(package.captures.size(), 3);
    for (const ViewerCapture &capture : package.captures) {
        SCOPED_TRACE(capture.capture.id.toStdString());
        const QImage photo(capture.sourcePath);
        ASSERT_FALSE(photo.isNull());
        EXPECT_EQ(photo.width(), capture.capture.imageWidth);
        EXPECT_EQ(photo.height(), capture.capture.imageHeight);
        EXPECT_GE(capture.capture.document.lines.size(), 4u);
        for (const MeasurementLine &line : capture.capture.document.lines) {
            EXPECT_TRUE(line.isMeasured());
        }
    }
    package.dispose().waitForFinished();
}

} // namespace
} // namespace korvane
