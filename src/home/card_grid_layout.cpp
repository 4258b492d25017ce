/*
 * Places cards in a grid whose column count follows the width. arrange() does the work for both
 * measuring and placing: heightForWidth() runs it without applying, setGeometry() runs it again
 * and moves the cards, so both use the same arithmetic.
 */
#include "home/card_grid_layout.h"

#include <QWidget>

#include <cmath>

namespace korvane {

CardGridLayout::CardGridLayout(
    std::function<int(qreal width)> columnsFor, qreal gap, QWidget *parent)
    : QLayout(parent)
    , m_columnsFor(std::move(columnsFor))
    , m_gap(gap)
{
    setContentsMargins(0, 0, 0, 0);
}

CardGridLayout::~CardGridLayout()
{
    // The layout owns its items; takeAt(0) returns null once the list is empty, which ends the
    // loop.
    while (QLayoutItem *item = takeAt(0)) {
        delete item;
    }
}

void CardGridLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *CardGridLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QSize CardGridLayout::sizeHint() const
{
    return minimumSize();
}

QSize CardGridLayout::minimumSize() const
{
    int width = 0;
    for (QLayoutItem *item : m_items) {
        width = qMax(width, item->minimumSize().width());
    }
    // The height is left at 0 because it depends on the width and comes from heightForWidth().
    return { width, 0 };
}

int CardGridLayout::heightForWidth(int width) const
{
    // With apply false, arrange() writes no member, which is what makes the const_cast acceptable
    // here.
    return const_cast<CardGridLayout *>(this)->arrange(QRect(0, 0, width, 0), false);
}

void CardGridLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int CardGridLayout::arrange(const QRect &rect, bool apply)
{
    const qreal width = rect.width();
    // At least one column, or the next line could divide by zero. For a width of 1000, a gap of 16
    // and 3 columns, a card is (1000 - 32) / 3, about 322.67 wide.
    const int columns = qMax(1, m_columnsFor(width));
    const qreal cardWidth = (width - m_gap * (columns - 1)) / columns;
    if (apply) {
        m_columns = columns;
        m_cardWidth = cardWidth;
    }
    qreal y = rect.y();
    QList<QLayoutItem *> shown;
    for (QLayoutItem *item : m_items) {
        // Hidden cards report themselves empty and are left out, so they leave no hole in a row.
        if (!item->isEmpty()) {
            shown.append(item);
        }
    }
    for (qsizetype start = 0; start < shown.size(); start += columns) {
        // Rounding down keeps a row inside the width: the cards of 322 pixels start at 0, 339 and
        // 677, and the last ends at 999.
        const int cardPixels = int(std::floor(cardWidth));
        int rowHeight = 0;
        for (qsizetype i = start; i < qMin(shown.size(), start + columns); ++i) {
            QLayoutItem *item = shown[i];
            const int height = item->hasHeightForWidth() ? item->heightForWidth(cardPixels)
                                                         : item->sizeHint().height();
            rowHeight = qMax(rowHeight, height);
        }
        // Placing waits until the whole row is measured, since each card gets the row's full
        // height.
        if (apply) {
            for (qsizetype i = start; i < qMin(shown.size(), start + columns); ++i) {
                const qreal x = rect.x() + (i - start) * (cardWidth + m_gap);
                shown[i]->setGeometry(
                    QRect(int(std::lround(x)), int(std::lround(y)), cardPixels, rowHeight));
            }
        }
        // The gap goes only between rows: 5 cards in 2 columns make 3 rows and 2 gaps.
        y += rowHeight + (start + columns < shown.size() ? m_gap : 0);
    }
    return int(std::ceil(y - rect.y()));
}

} // namespace korvane
