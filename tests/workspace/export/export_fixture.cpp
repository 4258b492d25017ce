/*
 * Supplies the export tests with small photos, captures and package entries, waits for their
 * futures and reads PDFs back through an outside tool. The pieces build on each other: a written
 * source takes its bytes from exportPhotoBytes() and its capture from exportCapture(), so the
 * recorded size, length and hash fit the file on disk.
 */
#include "export/export_fixture.h"

#include "base/sha256.h"
#include "support/event_waits.h"

#include <QBuffer>
#include <QFile>
#include <QFuture>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvane::testing {

QByteArray exportPhotoBytes(int width, int height, const char *format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(70, 110, 150));
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, width / 2, height / 2), QColor(220, 200, 160));
    // Painting has to end before the image is encoded.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 92);
    return bytes;
}

KorvaneCapture exportCapture(const QString &id, qint64 width, qint64 height, int lines)
{
    KorvaneCapture capture;
    capture.id = id;
    capture.projectId = QStringLiteral("p");
    capture.roomName = QStringLiteral("Kuhinja");
    capture.photoName = QStringLiteral("Stena %1").arg(id);
    capture.imageWidth = width;
    capture.imageHeight = height;
    capture.document.captureId = id;
    for (int index = 0; index < lines; ++index) {
        MeasurementLine line;
        // Tests name lines by this pattern, such as a-l0 and a-l1 for capture a.
        line.id = QStringLiteral("%1-l%2").arg(id).arg(index);
        // Spreads the lines evenly between 0.1 and 0.9: two lines lie at 0.3 and 0.7.
        const double y = 0.1 + 0.8 * (index + 0.5) / std::max(1, lines);
        line.start = NormalizedPoint{ 0.1, y };
        line.end = NormalizedPoint{ 0.9, y };
        line.valueMm = 1000 + 10 * index;
        line.displayUnit = MeasurementUnit::centimeter;
        line.source = MeasurementSource::manual;
        line.layerId = capture.document.activeLayerId;
        capture.document.lines.push_back(line);
    }
    return capture;
}

ViewerCapture writeExportSource(
    const QString &folder, const QString &id, std::optional<QString> folderId)
{
    const QByteArray bytes = exportPhotoBytes(60, 40);
    const QString path = folder + QStringLiteral("/") + id + QStringLiteral(".jpg");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    file.close();
    KorvaneCapture capture = exportCapture(id, 60, 40);
    capture.folderId = std::move(folderId);
    return { .capture = capture,
        .sourcePath = path,
        .mediaType = QStringLiteral("image/jpeg"),
        .byteLength = bytes.size(),
        .sha256 = sha256Hex(bytes) };
}

template <typename T>
static T awaitValue(QFuture<T> future)
{
    // EXPECT and not ASSERT, which cannot be used in a function that returns a value. If the wait
    // fails, result() still blocks until the future ends.
    EXPECT_TRUE(waitFor(future));
    return future.result(); // rethrows the failure
}

QByteArray awaitBytes(QFuture<QByteArray> future)
{
    return awaitValue(std::move(future));
}
QImage awaitImage(QFuture<QImage> future)
{
    return awaitValue(std::move(future));
}

QString runPdfTool(const QString &tool, const QStringList &arguments, const QByteArray &pdf)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("document.pdf"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(pdf);
    file.close();
    QProcess process;
    QStringList all = QStringList(arguments) << path;
    // pdftotext would otherwise write a text file beside the PDF.
    if (tool == QStringLiteral("pdftotext")) {
        all << QStringLiteral("-"); // to standard output
    }
    process.start(tool, all);
    // Also false when the tool could not be started, so both that and a run over 30 seconds give
    // an empty string.
    if (!process.waitForFinished(30000)) {
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace korvane::testing
