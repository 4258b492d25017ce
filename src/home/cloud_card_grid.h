#pragma once

#include "home/cloud_project_card.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace korvane {

class CardGridLayout;

// Cloud project cards in a grid of equal columns, kept by project id: a new list updates the
// cards that stay in place, makes the new ones and removes the gone ones, and puts them in the
// list's order; an optional leading card stands before them.
class CloudCardGrid : public QWidget
{
public:
    CloudCardGrid(
        const QString &key, std::function<int(qreal width)> columnsFor, QWidget *parent = nullptr);

    void setCards(const QList<CloudProjectCardInputs> &cards, QWidget *leading = nullptr);

    CardGridLayout *gridLayout() const { return m_layout; }
    CloudProjectCard *card(const QString &projectId) const { return m_cards.value(projectId); }
    // The cards in their order.
    QList<CloudProjectCard *> cards() const;
    QWidget *leading() const { return m_leading; }

private:
    void orderFocus();

    CardGridLayout *m_layout;
    QHash<QString, CloudProjectCard *> m_cards;
    QList<QString> m_order;
    QPointer<QWidget> m_leading;
};

} // namespace korvane
