/*
 * Keeps one card widget per project id across refreshes, so a project that stays listed keeps its
 * widget and only gets new inputs. setCards matches the widgets to the new list, refills the
 * layout and stores the order, which cards() and the tab chain then read. The grid owns its cards
 * and the leading widget, and deletes them once a later call leaves them out.
 */
#include "home/cloud_card_grid.h"

#include "home/card_grid_layout.h"
#include "home/cloud_library_rules.h"
#include "library/viewer_library_project_card.h"

#include <QSet>

namespace korvane {

CloudCardGrid::CloudCardGrid(
    const QString &key, std::function<int(qreal width)> columnsFor, QWidget *parent)
    : QWidget(parent)
    , m_layout(new CardGridLayout(std::move(columnsFor), kCloudGridGap, this))
{
    setObjectName(key);
    // The column count depends on the width, so the height does too; this lets an outer layout ask
    // for the height at a given width.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QList<CloudProjectCard *> CloudCardGrid::cards() const
{
    QList<CloudProjectCard *> ordered;
    for (const QString &id : m_order) {
        ordered.append(m_cards.value(id));
    }
    return ordered;
}

void CloudCardGrid::setCards(const QList<CloudProjectCardInputs> &cards, QWidget *leading)
{
    QSet<QString> kept;
    QList<QString> order;
    for (const CloudProjectCardInputs &inputs : cards) {
        const QString &id = inputs.project.projectId;
        kept.insert(id);
        order.append(id);
        if (CloudProjectCard *card = m_cards.value(id)) {
            card->setInputs(inputs);
        } else {
            m_cards.insert(id, new CloudProjectCard(inputs, this));
        }
    }
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (!kept.contains(it.key())) {
            // Deleted at once, so a caller must not hold on to a card pointer across setCards.
            delete it.value();
            it = m_cards.erase(it);
        } else {
            ++it;
        }
    }
    // Passing the same leading widget again keeps it; another one, or null, deletes the old one.
    if (m_leading && m_leading != leading) {
        delete m_leading;
    }
    m_leading = leading;
    if (leading && leading->parentWidget() != this) {
        leading->setParent(this);
    }
    // The layout's items follow the new order.
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        // Only the layout item is deleted; the widget itself stays a child of the grid.
        delete item;
    }
    if (leading) {
        m_layout->addWidget(leading);
        leading->show();
    }
    for (const QString &id : order) {
        CloudProjectCard *card = m_cards.value(id);
        m_layout->addWidget(card);
        card->show();
    }
    // Must be set before orderFocus, which walks m_order through cards().
    m_order = order;
    m_layout->invalidate();
    updateGeometry();
    orderFocus();
}

// Tab goes through the cards in the order they are shown, each card's access button after it.
void CloudCardGrid::orderFocus()
{
    QList<QWidget *> chain;
    if (m_leading) {
        if (auto *card = m_leading->findChild<ViewerLibraryProjectCard *>()) {
            chain.append(card->tapArea());
        }
    }
    for (CloudProjectCard *card : cards()) {
        chain.append(card->card()->tapArea());
        if (card->accessButton()) {
            chain.append(card->accessButton());
        }
    }
    // Links neighbours: for A, B, C it puts B after A, then C after B.
    for (qsizetype i = 1; i < chain.size(); ++i) {
        QWidget::setTabOrder(chain[i - 1], chain[i]);
    }
}

} // namespace korvane
