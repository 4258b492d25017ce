/*
 * Splits a column of blocks into pages and paints them on request. Each block is placed at the
 * current height when added and stored with its box and painting function, so the page count is
 * known before anything is drawn. Tables are turned into one block per row, which lets them break
 * between rows. All additions have to come before the first use of the page count, and measuring
 * and painting share fonts, padding and wrapping flags.
 */
#include "workspace/export/project_report_flow.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace korvane {

namespace {

// Cell padding: 5 pt left and right, 4 pt top and bottom.
constexpr double kCellPadX = 5;
constexpr double kCellPadY = 4;
// Least distance between the lowest block and the footer.
constexpr double kFooterGap = 6;

const QColor kBorder(224, 224, 224);
const QColor kHeaderFill(224, 242, 241);
const QColor kHeaderText(0, 77, 64);

// Shared by rowHeight and rowPainter; if they wrapped differently, text would overflow its cell.
constexpr int kCellFlags = Qt::TextWordWrap | Qt::TextWrapAnywhere;

QFont tableFont(bool bold)
{
    QFont font(QStringLiteral("Source Sans Pro"));
    font.setPointSizeF(8);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

// Natural column widths, grown or shrunk in proportion so that the table spans `width`.
QList<double> columnWidths(
    QPaintDevice *device, const QStringList &header, const QList<QStringList> &rows, double width)
{
    // The header is painted bold and the cells plain, so each is measured in its own weight.
    const QFontMetricsF bold(tableFont(true), device);
    const QFontMetricsF plain(tableFont(false), device);
    QList<double> widths;
    for (qsizetype column = 0; column < header.size(); ++column) {
        double natural = bold.horizontalAdvance(header.at(column));
        for (const QStringList &row : rows) {
            // value() gives an empty string for a row shorter than the header, so missing cells
            // count as empty.
            natural = std::max(natural, plain.horizontalAdvance(row.value(column)));
        }
        // Padding on both sides and 1 spare against rounding. It also keeps each width above zero,
        // so the division below is sound even for blank columns.
        widths.append(natural + 2 * kCellPadX + 1);
    }
    double sum = 0;
    for (double column : widths) {
        sum += column;
    }
    for (double &column : widths) {
        // Widths of 100 and 300 on a table 500 wide become 125 and 375.
        column *= width / sum;
    }
    return widths;
}

// The height of the tallest cell when wrapped to its final column width, at least one line, plus
// the padding above and below. The widths have to be scaled already, as a shrunk column wraps into
// more lines.
double rowHeight(
    QPaintDevice *device, const QStringList &cells, const QList<double> &widths, bool bold)
{
    const QFontMetricsF metrics(tableFont(bold), device);
    double height = metrics.height();
    for (qsizetype column = 0; column < widths.size(); ++column) {
        const QRectF bounds = metrics.boundingRect(
            QRectF(0, 0, widths.at(column) - 2 * kCellPadX, 1e6), kCellFlags, cells.value(column));
        height = std::max(height, bounds.height());
    }
    return height + 2 * kCellPadY;
}

// Returns a function that owns its cells and widths, because it runs long after addTable has
// returned.
ReportFlow::Paint rowPainter(QStringList cells, QList<double> widths, bool header)
{
    return [cells = std::move(cells), widths = std::move(widths), header](
               QPainter &painter, const QRectF &box) {
        painter.save();
        painter.setFont(tableFont(header));
        double x = box.left();
        for (qsizetype column = 0; column < widths.size(); ++column) {
            const QRectF cell(x, box.top(), widths.at(column), box.height());
            painter.setPen(QPen(kBorder, 0.4));
            // Set anew for each cell, as is the pen, which switches between border and text
            // colour.
            painter.setBrush(header ? QBrush(kHeaderFill) : QBrush(Qt::NoBrush));
            painter.drawRect(cell);
            painter.setPen(header ? kHeaderText : QColor(Qt::black));
            const Qt::Alignment alignment =
                header ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignLeft | Qt::AlignTop;
            painter.drawText(cell.adjusted(kCellPadX, kCellPadY, -kCellPadX, -kCellPadY),
                int(alignment) | kCellFlags, cells.value(column));
            x += widths.at(column);
        }
        painter.restore();
    };
}

} // namespace

// Begins with one empty page, so back() is valid from the start and the page count is at least 1.
ReportFlow::ReportFlow(QPaintDevice *device, const QRectF &content, const QFont &footerFont)
    : m_device(device)
    , m_content(content)
    , m_footerHeight(QFontMetricsF(footerFont, device).height())
    , m_y(content.top())
    , m_pages(1)
{
}

// The lowest edge a block may reach: the footer's height and the gap above it are taken off the
// content area.
double ReportFlow::bottom() const
{
    return m_content.bottom() - m_footerHeight - kFooterGap;
}

QRectF ReportFlow::footerRect() const
{
    return QRectF(
        m_content.left(), m_content.bottom() - m_footerHeight, m_content.width(), m_footerHeight);
}

// Does nothing on a page without blocks, so repeated breaks leave no blank pages.
void ReportFlow::pageBreak()
{
    if (atPageTop()) {
        return;
    }
    m_pages.emplace_back();
    m_y = m_content.top();
}

// Moves to a new page when the block does not fit. Blocks are not split: one higher than a whole
// page is still placed, at the top of its own page.
void ReportFlow::add(double height, Paint paint)
{
    if (!fits(height)) {
        pageBreak();
    }
    m_pages.back().push_back(
        { QRectF(m_content.left(), m_y, m_content.width(), height), std::move(paint) });
    m_y += height;
}

void ReportFlow::space(double height)
{
    if (atPageTop()) {
        return;
    }
    // Stops at the lower limit, so a gap near the end of a page does not carry into the next one.
    m_y = std::min(m_y + height, bottom());
}

void ReportFlow::addTable(const QStringList &header, const QList<QStringList> &rows)
{
    const QList<double> widths = columnWidths(m_device, header, rows, m_content.width());
    const double headerHeight = rowHeight(m_device, header, widths, true);
    const Paint headerPainter = rowPainter(header, widths, true);
    // The header is added along with the first row, so a table without rows adds nothing.
    bool first = true;
    for (const QStringList &row : rows) {
        const double height = rowHeight(m_device, row, widths, false);
        // The header stays with the first row; a row that does not fit starts a new page,
        // which begins with the header again.
        if (first || !fits(height)) {
            // Tests header and row together. With 40 left, a header of 18 and a first row of 30,
            // the row alone would fit, but 48 does not, so both move on.
            if (!fits(headerHeight + height)) {
                pageBreak();
            }
            add(headerHeight, headerPainter);
            first = false;
        }
        add(height, rowPainter(row, widths, false));
    }
}

// `index` counts from 0 within the flow. Blocks are painted in the order they were added, each in
// the box fixed during layout.
void ReportFlow::paintPage(QPainter &painter, int index) const
{
    for (const Block &block : m_pages.at(std::size_t(index))) {
        block.paint(painter, block.box);
    }
}

} // namespace korvane
