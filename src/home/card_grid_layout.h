#pragma once

#include <QLayout>
#include <QList>

#include <functional>

namespace korvane {

// Lays cards out in rows of equal columns: the number of columns follows the width given
// (`columnsFor`), every card takes (width − gaps) / columns, and each row is as high as its
// highest card, `gap` apart in both directions.
class CardGridLayout : public QLayout
{
public:
    CardGridLayout(
        std::function<int(qreal width)> columnsFor, qreal gap, QWidget *parent = nullptr);
    ~CardGridLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;

    // The columns and the card width at the width laid out last.
    int columns() const { return m_columns; }
    qreal cardWidth() const { return m_cardWidth; }

private:
    int arrange(const QRect &rect, bool apply);

    QList<QLayoutItem *> m_items;
    std::function<int(qreal)> m_columnsFor;
    qreal m_gap;
    int m_columns = 1;
    qreal m_cardWidth = 0;
};

} // namespace korvane
