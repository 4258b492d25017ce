/*
 * Keeps the card's snow in step with the decoration scope above it. The follower reports scope
 * changes to scopeChanged, which creates, replaces, removes or reconfigures the one snow object,
 * so the card runs without any while no scope is found.
 */
#include "seasonal/tarnel_christmas_card_snow.h"

#include "seasonal/accumulating_card_snow.h"
#include "seasonal/seasonal_scope_follower.h"
#include "seasonal/tarnel_christmas_scope.h"

#include <QVBoxLayout>

namespace korvane {

TarnelChristmasCardSnow::TarnelChristmasCardSnow(
    QWidget *child, qreal cornerRadius, bool birds, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_cornerRadius(cornerRadius)
    , m_birds(birds)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    m_follower = new SeasonalScopeFollower(this, [this] { scopeChanged(); });
    // Picks up a scope that is already there; it has to come after the assignment of m_follower,
    // which scopeChanged reads.
    scopeChanged();
}

TarnelChristmasCardSnow::~TarnelChristmasCardSnow()
{
    delete m_snow;
}

void TarnelChristmasCardSnow::scopeChanged()
{
    TarnelChristmasScope *scope = m_follower->scope();
    if (!scope) {
        delete m_snow;
        return;
    }
    if (m_snow && m_snow->scope() != scope) {
        // Snow stays bound to the scope it was built with. Deleting it nulls the QPointer, so the
        // next test builds a new one.
        delete m_snow;
    }
    if (!m_snow) {
        m_snow = new AccumulatingCardSnow(this, scope, m_cornerRadius, m_birds);
    }
    m_snow->configure(scope->state());
}

} // namespace korvane
