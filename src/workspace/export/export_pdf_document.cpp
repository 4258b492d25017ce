/*
 * Builds a PDF in memory and supplies the helpers for drawing on its pages. The constructor sets
 * up a chain of byte array, buffer, writer and painter; callers draw through painter(), move on
 * with newPage() and call finish() last, which ends the painter before it reads the bytes. Nothing
 * can be drawn after that.
 */
#include "workspace/export/export_pdf_document.h"

#include "workspace/export/export_composite.h"

#include <QFontMetricsF>
#include <QPageSize>

// The logo lives in this static library's resources; their registration must be asked for.
static void initExportResources()
{
    // Q_INIT_RESOURCE must not be used inside a namespace, so this function stands outside
    // korvane.
    Q_INIT_RESOURCE(export_assets);
}

namespace korvane {

namespace {

constexpr int kPointsPerInch = 72;

// The title is escaped because a bare & or < in it would break the XML.
QByteArray xmpMetadata(const QString &title)
{
    // The writer has no author field of its own; the document's metadata names it.
    const QString xml = QStringLiteral(
        "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>"
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
        "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
        "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
        "xmlns:xmp='http://ns.adobe.com/xap/1.0/'>"
        "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>%1</rdf:li></rdf:Alt></dc:title>"
        "<dc:creator><rdf:Seq><rdf:li>Korvane</rdf:li></rdf:Seq></dc:creator>"
        "<xmp:CreatorTool>Korvane Viewer za Windows</xmp:CreatorTool>"
        "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>")
                            .arg(title.toHtmlEscaped());
    return xml.toUtf8();
}

} // namespace

ExportPdfDocument::ExportPdfDocument(const QString &title, QPageLayout::Orientation orientation)
    : m_buffer(&m_bytes)
{
    ensureExportFont();
    m_buffer.open(QIODevice::WriteOnly);
    m_writer = std::make_unique<QPdfWriter>(&m_buffer);
    // At 72 units per inch one painter unit is one point, so an upright A4 page is about 595 × 842
    // units.
    m_writer->setResolution(kPointsPerInch);
    m_writer->setTitle(title);
    m_writer->setCreator(QStringLiteral("Korvane Viewer za Windows"));
    m_writer->setDocumentXmpMetadata(xmpMetadata(title));
    m_writer->setPageLayout(QPageLayout(
        QPageSize(QPageSize::A4), orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    // The painter begins only after the resolution and layout are set, so that they hold from the
    // first page.
    m_painter = std::make_unique<QPainter>(m_writer.get());
    m_painter->setRenderHint(QPainter::Antialiasing);
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform);
}

// Members go in reverse order of declaration: the painter before its writer, and the writer before
// the buffer it writes to.
ExportPdfDocument::~ExportPdfDocument() = default;

QSizeF ExportPdfDocument::pageSize() const
{
    return m_writer->pageLayout().fullRect(QPageLayout::Point).size();
}

void ExportPdfDocument::newPage(QPageLayout::Orientation orientation)
{
    // A changed orientation applies from the next page on, so it has to be set before newPage().
    m_writer->setPageOrientation(orientation);
    m_writer->newPage();
}

QByteArray ExportPdfDocument::finish()
{
    // Ending the painter makes the writer put out the rest of the file; bytes taken earlier would
    // be an incomplete PDF.
    m_painter->end();
    m_buffer.close();
    return m_bytes;
}

QFont exportPdfFont(double points, bool bold)
{
    QFont font(QStringLiteral("Source Sans Pro"));
    font.setPointSizeF(points);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

QImage exportLogoImage()
{
    static const QImage logo = [] {
        initExportResources();
        return QImage(QStringLiteral(":/assets/brand/korvane-viewer-logo.png"));
    }();
    return logo;
}

void drawContainedImage(QPainter &painter, const QImage &image, const QRectF &box)
{
    if (image.isNull() || box.isEmpty()) {
        return;
    }
    // A 400 × 200 image in a 100 × 100 box becomes 100 × 50, with 25 left free above and below.
    QSizeF size = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatio);
    const QRectF target(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
    painter.drawImage(target, image);
}

void drawOneLine(QPainter &painter, const QRectF &box, const QString &text, const QFont &font,
    const QColor &color, Qt::Alignment alignment)
{
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    // Measured for the painter's device, as the same font has other widths at a screen's
    // resolution and the text would be cut at the wrong place.
    const QString shown =
        QFontMetricsF(font, painter.device()).elidedText(text, Qt::ElideRight, box.width());
    painter.drawText(box, int(alignment | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
    painter.restore();
}

} // namespace korvane
