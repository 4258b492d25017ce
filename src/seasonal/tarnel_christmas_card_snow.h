#pragma once

#include "seasonal/accumulating_card_snow.h"

#include <QPointer>
#include <QWidget>

namespace korvane {

class SeasonalScopeFollower;

// Dresses a card or panel for the season: while the decorations are on, snow lies along its
// top edge and grows; the pointer entering shakes it off, and where `birds` is on a bird
// visits now and then. Without a decoration scope above it the card shows alone. The card
// keeps every event of its own, hover included; the snow takes no pointer, focus or
// accessibility.
class TarnelChristmasCardSnow : public QWidget
{
public:
    // Takes ownership of `child`; `cornerRadius` is the child's, for the snow's outline.
    TarnelChristmasCardSnow(
        QWidget *child, qreal cornerRadius, bool birds = false, QWidget *parent = nullptr);
    ~TarnelChristmasCardSnow() override;

    QWidget *child() const { return m_child; }
    qreal cornerRadius() const { return m_cornerRadius; }
    bool hasBirds() const { return m_birds; }
    // The decoration's state while a scope is above the card, else null.
    AccumulatingCardSnow *snow() const { return m_snow; }

private:
    void scopeChanged();

    QWidget *m_child;
    qreal m_cornerRadius;
    bool m_birds;
    SeasonalScopeFollower *m_follower = nullptr;
    QPointer<AccumulatingCardSnow> m_snow;
};

} // namespace korvane
