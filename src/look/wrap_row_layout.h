#pragma once

#include <QLayout>
#include <QList>

namespace korvane {

// Lays its items out in rows aligned to the end (or centred), wrapping to a new row when the
// width runs out.
class WrapRowLayout : public QLayout
{
public:
    WrapRowLayout(qreal horizontalGap, qreal verticalGap, QWidget *parent = nullptr);
    ~WrapRowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;
    void setCentred(bool centred) { m_centred = centred; }

private:
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
    int m_horizontalGap;
    int m_verticalGap;
    bool m_centred = false;
};

} // namespace korvane
