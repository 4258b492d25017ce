#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

#include <memory>

namespace korvane {

// A4 in points.
inline constexpr double kA4ShortSide = 595.28;
inline constexpr double kA4LongSide = 841.89;

// A PDF written into memory whose painter draws in points (72 per inch) on A4 pages without
// the writer's own margins; the layout is the caller's. The fonts the painter uses are
// embedded. `finish` ends the document and gives its bytes.
class ExportPdfDocument
{
public:
    ExportPdfDocument(const QString &title, QPageLayout::Orientation orientation);
    ~ExportPdfDocument();

    QPainter &painter() { return *m_painter; }
    QSizeF pageSize() const;
    // Starts a new page, turned as `orientation`.
    void newPage(QPageLayout::Orientation orientation);
    QByteArray finish();

private:
    QByteArray m_bytes;
    QBuffer m_buffer;
    std::unique_ptr<QPdfWriter> m_writer;
    std::unique_ptr<QPainter> m_painter;
};

// The export family at `points`, regular or bold.
QFont exportPdfFont(double points, bool bold = false);
// The product logo of the documents.
QImage exportLogoImage();
// Draws `image` scaled to fit `box` (contain) and centred in it.
void drawContainedImage(QPainter &painter, const QImage &image, const QRectF &box);
// Draws `text` elided to one line in `box`.
void drawOneLine(QPainter &painter, const QRectF &box, const QString &text, const QFont &font,
    const QColor &color, Qt::Alignment alignment);

} // namespace korvane
