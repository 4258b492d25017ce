/*
 * Builds the PDF report of a project and returns its bytes. The cover is painted straight onto the
 * document's first page, while the photo sections are first queued as blocks in a ReportFlow and
 * painted once the layout is complete. That two-step path exists because each footer names the
 * total page count, which is known only after the last section is queued. Heights are measured
 * with the same fonts, widths and wrapping that the painting uses, so a change to one side has to
 * be made on the other too.
 */
#include "workspace/export/project_report.h"

#include "base/text.h"
#include "workspace/export/export_image_codec.h"
#include "workspace/export/export_pdf_document.h"
#include "workspace/export/project_report_flow.h"
#include "workspace/export/project_report_texts.h"

#include <QFontMetricsF>

namespace korvane {

namespace {

// The same margin on all four sides of the cover; the pages after it use kPageMargins instead.
constexpr double kCoverMargin = 42;
constexpr QMarginsF kPageMargins(34, 34, 34, 30);
// A fixed height for every picture box, so the layout needs no decoded image to know how much room
// a picture takes.
constexpr double kPictureHeight = 310;
constexpr double kMetricLabelWidth = 135;

const QColor kGrey97(97, 97, 97);
const QColor kGrey117(117, 117, 117);
const QColor kBannerText(0, 77, 64);
const QColor kBannerFill(224, 242, 241);
const QColor kMetricsFill(245, 245, 245);
const QColor kMetricsBorder(224, 224, 224);
const QColor kReportPictureBorder(189, 189, 189);

QFont monospaceFont(double points)
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSizeF(points);
    return font;
}

// Measures `text` wrapped to `width` in a rectangle so tall that height never limits it.
// WrapAnywhere lets a long unbroken string, such as a checksum, break inside its box. Empty text
// still counts as one line. A positive `maxLines` caps the result: with 8 lines of spacing 11 the
// height is at most 88.
double textHeight(
    QPaintDevice *device, const QFont &font, const QString &text, double width, int maxLines = 0)
{
    const QFontMetricsF metrics(font, device);
    const QRectF bounds = metrics.boundingRect(
        QRectF(0, 0, width, 1e6), Qt::TextWordWrap | Qt::TextWrapAnywhere, text);
    const double height = std::max(bounds.height(), metrics.height());
    return maxLines > 0 ? std::min(height, maxLines * metrics.lineSpacing()) : height;
}

// Draws with the wrapping flags textHeight measures with, so the lines break where the measured
// height expects them. Text beyond the box is clipped, which is what cuts off notes whose height
// was capped; the extra 0.5 keeps rounding from shaving the last line. save and restore keep the
// clip from reaching later drawing.
void drawText(QPainter &painter, const QRectF &box, const QString &text, const QFont &font,
    const QColor &color, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop)
{
    painter.save();
    painter.setClipRect(box.adjusted(0, 0, 0, 0.5));
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(box, int(alignment) | Qt::TextWordWrap | Qt::TextWrapAnywhere, text);
    painter.restore();
}

struct Metric
{
    QString label;
    QString value;
    bool monospace = false;
};

// Collects the rows of the cover's box in printing order. Client and tags get a row only when
// present, so the number of rows varies and the caller has to measure the box from the list.
QList<Metric> coverMetrics(const QDateTime &runTime, const ViewerProjectPackage &package,
    const QList<RenderedReportPhoto> &photos)
{
    // Counted with the function that also feeds each photo's heading and table, so the cover's sum
    // agrees with the sections.
    qsizetype visibleLines = 0;
    for (const RenderedReportPhoto &photo : photos) {
        visibleLines += qsizetype(visibleReportLines(photo.item).size());
    }
    const KorvaneProject &project = package.project;
    QList<Metric> metrics = {
        { QStringLiteral("Fotografije"), QString::number(photos.size()) },
        { QStringLiteral("Vidne meritve"), QString::number(visibleLines) },
    };
    if (!isBlank(project.clientName)) {
        metrics.append({ QStringLiteral("Naročnik"), trimmedText(project.clientName) });
    }
    metrics.append({ QStringLiteral("Projekt ustvarjen"), reportTime(project.createdAt) });
    metrics.append({ QStringLiteral("Projekt posodobljen"), reportTime(project.updatedAt) });
    if (!project.tags.isEmpty()) {
        metrics.append({ QStringLiteral("Oznake"), project.tags.join(QStringLiteral(", ")) });
    }
    metrics.append({ QStringLiteral("Poročilo ustvarjeno"), reportTime(runTime) });
    // The last value selects the monospace font for the checksum.
    metrics.append(
        { QStringLiteral("Kontrolna vsota paketa SHA-256"), package.sha256.toUpper(), true });
    return metrics;
}

// The cover: everything from the title to the notes sits between the logo and the banner,
// with equal space above and below.
void paintCover(ExportPdfDocument &document, const QString &title, const QDateTime &runTime,
    const ViewerProjectPackage &package, const QList<RenderedReportPhoto> &photos)
{
    QPainter &painter = document.painter();
    QPaintDevice *device = painter.device();
    const QSizeF page = document.pageSize();
    // Page area inside the margins; the logo hangs from its top and the banner stands on its
    // bottom.
    const QRectF content(kCoverMargin, kCoverMargin, page.width() - 2 * kCoverMargin,
        page.height() - 2 * kCoverMargin);
    const double width = content.width();
    const KorvaneProject &project = package.project;

    // The logo box is 180 wide and 70 high; starting 90 left of the centre centres it. The 70
    // returns below where the free space is worked out.
    drawContainedImage(
        painter, exportLogoImage(), QRectF(content.center().x() - 90, content.top(), 180, 70));
    const QFont bannerFont = exportPdfFont(9, true);
    const QString bannerText = QStringLiteral(
        "Prikazani so samo vidni sloji. Izvorni paket .korvane ostane nespremenjen.");
    // The banner is measured before anything else is placed because its top edge limits the block
    // above it. The 24 and 16 are the paddings of 12 at each side and 8 above and below that the
    // drawing at the end takes off again.
    const double bannerHeight = textHeight(device, bannerFont, bannerText, width - 24) + 16;
    const QRectF banner(content.left(), content.bottom() - bannerHeight, width, bannerHeight);

    const QFont titleFont = exportPdfFont(31, true);
    const QFont addressFont = exportPdfFont(15);
    const QFont labelFont = exportPdfFont(9);
    const QFont valueFont = exportPdfFont(10, true);
    const QFont notesTitleFont = exportPdfFont(10, true);
    const QFont notesFont = exportPdfFont(9);
    const QList<Metric> metrics = coverMetrics(runTime, package, photos);
    // The 36 is the box's inner padding, 18 left and 18 right; the label column takes its fixed
    // share and the value gets the rest.
    const double valueWidth = width - 36 - kMetricLabelWidth;
    QList<double> metricHeights;
    // Starts with the padding of 18 above the first row and 18 below the last.
    double metricsHeight = 36;
    for (const Metric &metric : metrics) {
        const QFont font = metric.monospace ? monospaceFont(7) : valueFont;
        // A row is as high as the taller of label and value, plus 5 above and 5 below. The font
        // has to be the one the row is drawn with below, or a wrapped checksum would be clipped.
        const double height = 10
            + std::max(textHeight(device, labelFont, metric.label, kMetricLabelWidth),
                textHeight(device, font, metric.value, valueWidth));
        metricHeights.append(height);
        metricsHeight += height;
    }
    const bool hasAddress = !isBlank(project.address);
    const bool hasNotes = !isBlank(project.notes);
    // Bounded by length here and by eight lines when measured, so long notes cannot push the block
    // out of proportion.
    const QString notes = boundedReportText(trimmedText(project.notes));
    const double titleHeight = textHeight(device, titleFont, title, width);
    const double addressHeight =
        hasAddress ? textHeight(device, addressFont, project.address, width) : 0;
    const double notesTitleHeight = QFontMetricsF(notesTitleFont, device).height();
    const double notesHeight = hasNotes ? textHeight(device, notesFont, notes, width, 8) : 0;
    // The sum has to mirror the steps of `y` in the drawing below, gap by gap. With a title of 40,
    // an address of 20, a box of 200 and no notes it is 40 + 10 + 20 + 28 + 200 = 298.
    const double blockHeight = titleHeight + (hasAddress ? 10 + addressHeight : 0) + 28
        + metricsHeight + (hasNotes ? 14 + notesTitleHeight + 4 + notesHeight : 0);
    // Room between the logo's lower edge and the banner. If it is 500 and the block 298, the block
    // starts 101 below the logo; a block larger than the room starts right at the logo's edge
    // instead of moving up over it.
    const double free = banner.top() - (content.top() + 70);
    double y = content.top() + 70 + std::max(0.0, (free - blockHeight) / 2);

    drawText(painter, QRectF(content.left(), y, width, titleHeight), title, titleFont, Qt::black);
    y += titleHeight;
    if (hasAddress) {
        y += 10;
        drawText(painter, QRectF(content.left(), y, width, addressHeight), project.address,
            addressFont, kGrey97);
        y += addressHeight;
    }
    y += 28;
    const QRectF box(content.left(), y, width, metricsHeight);
    painter.save();
    painter.setPen(QPen(kMetricsBorder, 1));
    painter.setBrush(kMetricsFill);
    painter.drawRoundedRect(box, 6, 6);
    painter.restore();
    // Skips the top padding already counted in metricsHeight.
    double rowY = y + 18;
    for (qsizetype index = 0; index < metrics.size(); ++index) {
        const Metric &metric = metrics.at(index);
        // Takes off the 5 above and 5 below again, leaving the measured text height.
        const double inner = metricHeights.at(index) - 10;
        drawText(painter, QRectF(box.left() + 18, rowY + 5, kMetricLabelWidth, inner), metric.label,
            labelFont, kGrey97);
        drawText(painter, QRectF(box.left() + 18 + kMetricLabelWidth, rowY + 5, valueWidth, inner),
            metric.value, metric.monospace ? monospaceFont(7) : valueFont, Qt::black);
        rowY += metricHeights.at(index);
    }
    y += metricsHeight;
    if (hasNotes) {
        y += 14;
        drawText(painter, QRectF(content.left(), y, width, notesTitleHeight),
            QStringLiteral("Opombe projekta"), notesTitleFont, Qt::black);
        y += notesTitleHeight + 4;
        drawText(painter, QRectF(content.left(), y, width, notesHeight), notes, notesFont, kGrey97);
    }

    // The pen is off so that the banner has no outline; the restore brings the painter's earlier
    // pen and brush back.
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBannerFill);
    painter.drawRect(banner);
    painter.restore();
    drawText(painter, banner.adjusted(12, 8, -12, -8), bannerText, bannerFont, kBannerText,
        Qt::AlignHCenter | Qt::AlignTop);
}

// Queues one photo's blocks and paints nothing itself. The painting functions run later, from
// paintPage, when this call's locals are gone, so they capture by value. `index` counts from 0 and
// is shown from 1: index 0 of 12 reads "1 / 12".
void addPhotoSection(ReportFlow &flow, const RenderedReportPhoto &photo, int index, int count,
    const ViewerProjectPackage &package, bool showUnits)
{
    QPaintDevice *device = flow.device();
    const double width = flow.width();
    const QFont nameFont = exportPdfFont(20, true);
    const QFont countFont = exportPdfFont(10);
    const QString name = photo.item.capture.displayPhotoName();
    const QString counter = QStringLiteral("%1 / %2").arg(index + 1).arg(count);
    // Measured first because the name wraps in what the counter leaves, less a gap of 12. The same
    // subtraction has to stand in the height and in the drawing.
    const double counterWidth = QFontMetricsF(countFont, device).horizontalAdvance(counter) + 2;
    const double nameHeight = textHeight(device, nameFont, name, width - counterWidth - 12);
    flow.add(nameHeight, [=](QPainter &painter, const QRectF &row) {
        drawText(painter,
            QRectF(row.left(), row.top(), row.width() - counterWidth - 12, row.height()), name,
            nameFont, Qt::black, Qt::AlignLeft | Qt::AlignBottom);
        drawText(painter, row, counter, countFont, kGrey117, Qt::AlignRight | Qt::AlignBottom);
    });
    flow.space(10);
    // Copying a QByteArray shares its data, so the queued block holds the PNG without duplicating
    // it. Decoding waits until the block is painted, so the layout does not fill memory with
    // unpacked pictures.
    const QByteArray png = photo.png;
    flow.add(kPictureHeight, [png](QPainter &painter, const QRectF &box) {
        painter.save();
        painter.setPen(QPen(kReportPictureBorder, 0.5));
        painter.drawRect(box);
        painter.restore();
        // The inset of 2 keeps the picture off the frame.
        drawContainedImage(painter, decodeExportImage(png), box.adjusted(2, 2, -2, -2));
    });
    flow.space(12);
    flow.addTable({ QStringLiteral("Podatki fotografije"), QStringLiteral("Vrednost") },
        reportPhotoRows(photo.item, photo.metadata, package));
    flow.space(14);
    const std::vector<MeasurementLine> lines = visibleReportLines(photo.item);
    const QFont headingFont = exportPdfFont(13, true);
    const QString heading = QStringLiteral("Vidne meritve (%1)").arg(lines.size());
    flow.add(
        QFontMetricsF(headingFont, device).height(), [=](QPainter &painter, const QRectF &row) {
            drawText(painter, row, heading, headingFont, Qt::black);
        });
    flow.space(6);
    // Without visible lines a short note takes the place of the table, and the section ends here.
    if (lines.empty()) {
        const QFont emptyFont = exportPdfFont(9);
        flow.add(
            QFontMetricsF(emptyFont, device).height(), [=](QPainter &painter, const QRectF &row) {
                drawText(
                    painter, row, QStringLiteral("Ni vidnih merilnih črt."), emptyFont, kGrey117);
            });
        return;
    }
    flow.addTable(reportLineHeader(), reportLineRows(photo.item, lines, showUnits));
}

} // namespace

QByteArray renderProjectReport(const QDateTime &runTime, const ViewerProjectPackage &package,
    const QList<RenderedReportPhoto> &photos, bool showMeasurementUnits,
    const std::optional<QString> &reportTitle)
{
    // The project name steps in only when no title was passed; a title that is passed but empty is
    // used as it is.
    const QString title = reportTitle.value_or(package.project.name);
    ExportPdfDocument document(
        QStringLiteral("Poročilo projekta Korvane - ") + title, QPageLayout::Portrait);
    // The cover takes the document's first page, which is why newPage is called below only for the
    // pages of the flow.
    paintCover(document, title, runTime, package, photos);

    const QSizeF page = document.pageSize();
    // The flow measures on the device the pages are painted on, so font metrics match the output.
    // It gets the footer's font to reserve its height; the footer below has to use the same one.
    ReportFlow flow(document.painter().device(),
        QRectF(QPointF(0, 0), page).marginsRemoved(kPageMargins), exportPdfFont(8));
    for (qsizetype index = 0; index < photos.size(); ++index) {
        // Each photo starts on a fresh page; the first already finds the flow's opening page
        // empty.
        if (index > 0) {
            flow.pageBreak();
        }
        addPhotoSection(
            flow, photos.at(index), int(index), int(photos.size()), package, showMeasurementUnits);
    }
    // Read after all sections are queued, since long tables add pages. With 3 flow pages the total
    // is 4 and the footers run from 2/4 to 4/4, the cover being page 1.
    const int total = 1 + flow.pageCount();
    for (int pageIndex = 0; pageIndex < flow.pageCount(); ++pageIndex) {
        document.newPage(QPageLayout::Portrait);
        QPainter &painter = document.painter();
        flow.paintPage(painter, pageIndex);
        const QString footer = title + QStringLiteral(" - %1/%2").arg(pageIndex + 2).arg(total);
        drawOneLine(painter, flow.footerRect(), footer, exportPdfFont(8), kGrey117, Qt::AlignRight);
    }
    return document.finish();
}

} // namespace korvane
