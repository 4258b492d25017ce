/*
 * Draws one photo onto a single PDF page, from the top down. A running `y` carries the lower edge
 * of each block to the next, while the footer is placed from the bottom margin upwards, so the
 * picture frame takes the height left between them. Text heights come from font metrics of the
 * page's own device, and `document.finish()` hands back the bytes once all is drawn.
 */
#include "workspace/export/export_photo_sheet.h"

#include "model/korvane_capture.h"
#include "workspace/export/export_pdf_document.h"

#include <QFontMetricsF>

namespace korvane {

namespace {

// Page margins in points: left, top, right and bottom.
constexpr double kMarginSide = 24;
constexpr double kMarginBottom = 18;
constexpr QSizeF kLogoBox(124, 50);

const QColor kBadgeText(97, 97, 97);
const QColor kBadgeFill(238, 238, 238);
const QColor kPictureBorder(189, 189, 189);
const QColor kFooterText(117, 117, 117);

void drawBadge(QPainter &painter, const QString &text, double right, double centreY)
{
    const QFont font = exportPdfFont(8);
    // Measured against the painter's device, since metrics made without one follow the screen's
    // resolution and the box would not fit the text on the page.
    const QFontMetricsF metrics(font, painter.device());
    // The 16 and 8 are twice the insets of 8 and 4 that `drawText` uses below, so change them
    // together.
    const QSizeF size(metrics.horizontalAdvance(text) + 16, metrics.height() + 8);
    const QRectF box(
        right - size.width(), centreY - size.height() / 2, size.width(), size.height());
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBadgeFill);
    painter.drawRoundedRect(box, 3, 3);
    painter.setFont(font);
    painter.setPen(kBadgeText);
    painter.drawText(box.adjusted(8, 4, -8, -4), Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.restore();
}

} // namespace

QByteArray renderExportPhotoSheet(
    const QImage &picture, const KorvaneCapture &capture, bool standaloneImage)
{
    // A record of 4000 x 3000 gives 1.33 and so landscape, as does a square. The height is tested
    // first, so a record without one means portrait instead of a division by zero.
    const bool landscape =
        capture.imageHeight > 0 && double(capture.imageWidth) / double(capture.imageHeight) >= 1;
    ExportPdfDocument document(QStringLiteral("Izvoz iz Korvane Vovirovu"),
        landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPainter &painter = document.painter();
    const QSizeF page = document.pageSize();
    const double left = kMarginSide;
    const double width = page.width() - 2 * kMarginSide;
    double y = kMarginSide;

    drawContainedImage(painter, exportLogoImage(), QRectF(QPointF(left, y), kLogoBox));
    drawBadge(painter,
        standaloneImage ? QStringLiteral("FOTOGRAFIJA") : QStringLiteral("FOTOGRAFIJA Z MERITVAMI"),
        left + width, y + kLogoBox.height() / 2);
    y += kLogoBox.height() + 12;

    const QFont nameFont = exportPdfFont(13, true);
    const double nameHeight = QFontMetricsF(nameFont, painter.device()).height();
    drawOneLine(painter, QRectF(left, y, width, nameHeight), capture.displayPhotoName(), nameFont,
        Qt::black, Qt::AlignLeft);
    y += nameHeight + 8;

    const QFont footerFont = exportPdfFont(8);
    const double footerHeight = QFontMetricsF(footerFont, painter.device()).height();
    const double footerTop = page.height() - kMarginBottom - footerHeight;
    // On a page 842 high with a footer 10 high, `footerTop` is 842 - 18 - 10 = 814. If `y` is 110,
    // the frame is 814 - 9 - 110 = 695 high and ends 9 above the footer.
    const QRectF pictureBox(left, y, width, footerTop - 9 - y);
    painter.save();
    painter.setPen(QPen(kPictureBorder, 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(pictureBox);
    painter.restore();
    // The inset of 1 keeps the picture off the border, whose 0.5 pen reaches 0.25 inside the
    // frame.
    drawContainedImage(painter, picture, pictureBox.adjusted(1, 1, -1, -1));

    const QString footer = (standaloneImage ? QStringLiteral("Izvorna fotografija · stran ")
                                            : QStringLiteral("Vidni sloji · stran "))
        + QString::number(1);
    drawOneLine(painter, QRectF(left, footerTop, width, footerHeight), footer, footerFont,
        kFooterText, Qt::AlignHCenter);
    return document.finish();
}

} // namespace korvane
