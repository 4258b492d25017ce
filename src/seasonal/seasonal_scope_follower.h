#pragma once

#include "seasonal/tarnel_christmas_motion_scope.h"
#include "seasonal/tarnel_christmas_scope.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace korvane {

// Keeps a decoration bound to the nearest decoration scope and sky clock above its widget:
// it looks them up again when the widget or any widget above it is re-parented, or the widget
// is shown, follows their changes, and calls `changed` whenever either scope or what it
// publishes changed. (A widget built apart and then placed in a page joins the scopes when
// its top ancestor is; a decoration that hides itself without a scope sees no Show.)
class SeasonalScopeFollower : public QObject
{
public:
    SeasonalScopeFollower(QWidget *place, std::function<void()> changed);

    TarnelChristmasScope *scope() const { return m_scope; }
    TarnelChristmasMotionScope *motion() const { return m_motion; }
    // Looks the scopes up again now.
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchAncestors();

    QWidget *m_place;
    std::function<void()> m_changed;
    QPointer<TarnelChristmasScope> m_scope;
    QPointer<TarnelChristmasMotionScope> m_motion;
    QMetaObject::Connection m_scopeConnection;
    QMetaObject::Connection m_motionConnection;
    QList<QPointer<QWidget>> m_ancestors;
};

} // namespace korvane
