/*
 * Decodes a PNG, reorders its pixels and sends them with their size and a title to the host's
 * print channel. The reply settles a future that is returned at once. An oversized or unreadable
 * picture is reported through the same kind of future, so the caller sees it in the same way as a
 * refusal by the host.
 */
#include "workspace/printing/viewer_print_service.h"

#include "base/failure.h"
#include "base/service_failures.h"
#include "base/text.h"
#include "platform/channel_messenger.h"

#include <QImage>
#include <QPromise>

#include <memory>

namespace korvane {

namespace {

// The host's limits: a side of at most 8192 pixels and a job title of 256 UTF-16 units.
constexpr int maxPrintedSide = 8192;
constexpr qsizetype maxTitleUnits = 256;

// Blue, green, red, alpha per pixel, rows top to bottom without padding; the image is a
// 32-bit RGBA one.
ChannelValue::Bytes bgraPixels(const QImage &rgba)
{
    ChannelValue::Bytes pixels;
    // Four bytes for each pixel: a 100 by 50 image reserves 20,000. The cast on the first factor
    // makes the whole product std::size_t instead of int.
    pixels.reserve(std::size_t(rgba.width()) * rgba.height() * 4);
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar *row = rgba.constScanLine(y);
        for (int x = 0; x < rgba.width(); ++x) {
            const uchar *pixel = row + 4 * x;
            // The source order is red, green, blue, alpha, so the indexes 2, 1, 0, 3 swap red and
            // blue: 10, 20, 30, 255 becomes 30, 20, 10, 255.
            pixels.insert(pixels.end(), { pixel[2], pixel[1], pixel[0], pixel[3] });
        }
    }
    return pixels;
}

QFuture<bool> failedPrint(std::exception_ptr failure)
{
    // The future shares the promise's state, so it keeps the failure after this local promise is
    // gone.
    QPromise<bool> promise;
    promise.start();
    promise.setException(failure);
    promise.finish();
    return promise.future();
}

} // namespace

ViewerPrintService::ViewerPrintService(ChannelMessenger &messenger)
    : m_messenger(messenger)
{
}

ViewerPrintService::ViewerPrintService()
    : ViewerPrintService(ChannelMessenger::process())
{
}

QFuture<bool> ViewerPrintService::printViewportPng(
    const QByteArray &png, const QString &title) const
{
    const QImage image = QImage::fromData(png, "PNG");
    // A side of exactly 8192 passes. A PNG that cannot be decoded gives a null image of 0 by 0,
    // which also passes here and is caught by the null check after the conversion.
    if (image.width() > maxPrintedSide || image.height() > maxPrintedSide) {
        return failedPrint(std::make_exception_ptr(
            FormatException(QStringLiteral("Vidni pogled je prevelik za tiskanje."))));
    }
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    if (rgba.isNull()) {
        return failedPrint(std::make_exception_ptr(
            StateFailure(QStringLiteral("Slike za tiskanje ni mogoče prebrati."))));
    }
    ChannelValue::Map request{ { "pixels", ChannelValue(bgraPixels(rgba)) },
        { "width", ChannelValue(rgba.width()) }, { "height", ChannelValue(rgba.height()) },
        // Cut whole: a surrogate pair at the limit goes with its first half.
        { "title", ChannelValue(cutText(title, maxTitleUnits).toStdString()) } };
    // QPromise cannot be copied, so the reply callback holds it through a shared pointer, which
    // also keeps it alive after this function returns.
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> future = promise->future();
    m_messenger.send(ChannelSide::app, "com.ostrel.korvane_viewer/print",
        { "printViewport", ChannelValue(std::move(request)) },
        [promise](const ChannelReply &reply) {
            if (reply.kind == ChannelReply::Kind::success) {
                // The type is tested before the value is read; a successful reply that is not a
                // boolean counts as not printed.
                promise->addResult(reply.value.isBool() && reply.value.toBool());
            } else {
                const QString message = reply.kind == ChannelReply::Kind::error
                    ? QString::fromStdString(reply.message)
                    : QStringLiteral("The host window does not print.");
                promise->setException(std::make_exception_ptr(PlatformCallFailure(message)));
            }
            promise->finish();
        });
    return future;
}

} // namespace korvane
