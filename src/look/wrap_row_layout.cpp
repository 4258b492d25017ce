/*
 * Places items in rows, aligned to the right edge or centred, and starts a new row when the next
 * item does not fit. arrange does the work for both height queries and real placement, so the two
 * cannot disagree. The row breaks are computed anew on each call from the items' size hints.
 */
#include "look/wrap_row_layout.h"

#include <QWidget>

namespace korvane {

WrapRowLayout::WrapRowLayout(qreal horizontalGap, qreal verticalGap, QWidget *parent)
    : QLayout(parent)
    , m_horizontalGap(int(horizontalGap))
    , m_verticalGap(int(verticalGap))
{
    // arrange uses the full rectangle and does not subtract margins, so they are set to zero here.
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items. takeAt returns null once the list is empty, which ends the loop.
WrapRowLayout::~WrapRowLayout()
{
    while (QLayoutItem *item = takeAt(0)) {
        delete item;
    }
}

void WrapRowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *WrapRowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

// Asks for a single row: widths 40 and 50 with a gap of 8 give 98.
QSize WrapRowLayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    for (QLayoutItem *item : m_items) {
        const QSize hint = item->sizeHint();
        width += hint.width() + (width > 0 ? m_horizontalGap : 0);
        height = qMax(height, hint.height());
    }
    return QSize(width, height);
}

// The widest item sets the minimum width, since each item can have a row to itself.
QSize WrapRowLayout::minimumSize() const
{
    QSize size;
    for (QLayoutItem *item : m_items) {
        size = size.expandedTo(item->minimumSize());
    }
    return size;
}

int WrapRowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

void WrapRowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int WrapRowLayout::arrange(const QRect &rect, bool apply) const
{
    // Rows are filled first, then each row is placed against the right edge or centred.
    QList<QList<QLayoutItem *>> rows;
    QList<int> rowWidths;
    int rowWidth = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty()) {
            continue;
        }
        const int w = item->sizeHint().width();
        // In a width of 100 with gap 8, items of 40 and 50 take 98; a third of 30 would reach 136
        // and starts a new row. An item wider than the rectangle still gets a row.
        if (rows.isEmpty() || (rowWidth > 0 && rowWidth + m_horizontalGap + w > rect.width())) {
            rows.append(QList<QLayoutItem *>());
            rowWidths.append(0);
            rowWidth = 0;
        }
        rowWidth += (rowWidth > 0 ? m_horizontalGap : 0) + w;
        rows.last().append(item);
        rowWidths.last() = rowWidth;
    }
    int y = rect.top();
    for (qsizetype r = 0; r < rows.size(); ++r) {
        int rowHeight = 0;
        for (QLayoutItem *item : rows[r]) {
            rowHeight = qMax(rowHeight, item->sizeHint().height());
        }
        // Never negative, so an overlong row starts at the left edge. For the row of 98 in 100 it
        // is 2: x starts at 2, or at 1 when centred.
        const int spare = rect.width() - qMin(rowWidths[r], rect.width());
        int x = rect.left() + (m_centred ? spare / 2 : spare);
        for (QLayoutItem *item : rows[r]) {
            const QSize hint = item->sizeHint();
            if (apply) {
                item->setGeometry(QRect(QPoint(x, y + (rowHeight - hint.height()) / 2),
                    QSize(qMin(hint.width(), rect.width()), hint.height())));
            }
            x += hint.width() + m_horizontalGap;
        }
        // The gap goes between rows, not after the last: heights 20 and 24 with gap 6 return 50.
        y += rowHeight + (r + 1 < rows.size() ? m_verticalGap : 0);
    }
    return y - rect.top();
}

} // namespace korvane
