/*
 * Finds the icon catalog controller in force for a widget by climbing its parent chain, and tells
 * a follower when that answer changes. Construction, `controller()`, the event filter and the
 * scope's signal lead to `follow`, which compares the scope and controller found now with the
 * remembered pair and rewires its connections when either differs. A catalog installed by the same
 * controller skips that and goes straight to `notify`.
 */
#include "markers/icon_catalog/tarnel_icon_catalog_scope.h"

#include "markers/icon_catalog/tarnel_icon_catalog_controller.h"

#include <QEvent>
#include <QVBoxLayout>

namespace korvane {

TarnelIconCatalogScope::TarnelIconCatalogScope(QWidget *child, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("tarnel-icon-catalog-scope"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) {
        layout->addWidget(child);
    }
}

void TarnelIconCatalogScope::setController(TarnelIconCatalogController *controller)
{
    if (m_controller == controller) {
        return;
    }
    // Stored before the signal goes out, because followers answer it by reading `controller()`
    // again.
    m_controller = controller;
    Q_EMIT controllerChanged();
}

TarnelIconCatalogScope *TarnelIconCatalogScope::scopeOf(const QWidget *widget)
{
    // The walk starts at the widget itself, and an inner scope hides an outer one even while it
    // publishes null.
    for (const QWidget *place = widget; place; place = place->parentWidget()) {
        if (auto *scope = qobject_cast<TarnelIconCatalogScope *>(const_cast<QWidget *>(place))) {
            return scope;
        }
    }
    return nullptr;
}

TarnelIconCatalogController *TarnelIconCatalogScope::maybeOf(const QWidget *widget)
{
    TarnelIconCatalogScope *scope = scopeOf(widget);
    return scope ? scope->controller() : nullptr;
}

TarnelIconCatalogFollower::TarnelIconCatalogFollower(
    QWidget *widget, std::function<void()> onChange)
    : QObject(widget)
    , m_widget(widget)
    , m_onChange(std::move(onChange))
{
    widget->installEventFilter(this);
    // Silent, because a widget that creates its follower in its own constructor may not be ready
    // for `onChange` yet.
    follow(false);
}

TarnelIconCatalogController *TarnelIconCatalogFollower::controller()
{
    follow(true);
    return m_controller;
}

bool TarnelIconCatalogFollower::eventFilter(QObject *watched, QEvent *event)
{
    // An ancestor's move does not reach this widget, but it is shown or polished again.
    if (watched == m_widget
        && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show
            || event->type() == QEvent::Polish)) {
        follow(true);
    }
    return QObject::eventFilter(watched, event);
}

void TarnelIconCatalogFollower::follow(bool announce)
{
    TarnelIconCatalogScope *scope = TarnelIconCatalogScope::scopeOf(m_widget);
    TarnelIconCatalogController *controller = scope ? scope->controller() : nullptr;
    if (scope == m_scope && controller == m_controller) {
        return;
    }
    // Moving between two scopes that publish the same controller rewires the connections but is
    // not announced.
    const bool controllerMoved = controller != m_controller;
    for (const auto &connection : std::as_const(m_connections)) {
        disconnect(connection);
    }
    m_connections.clear();
    // Both are remembered before `notify`, so an `onChange` that calls `controller()` again meets
    // the early return instead of recursing.
    m_scope = scope;
    m_controller = controller;
    if (scope) {
        m_connections << connect(
            scope, &TarnelIconCatalogScope::controllerChanged, this, [this] { follow(true); });
    }
    if (controller) {
        m_connections << connect(
            controller, &TarnelIconCatalogController::changed, this, [this] { notify(); });
    }
    if (controllerMoved && announce) {
        notify();
    }
}

void TarnelIconCatalogFollower::notify()
{
    if (m_onChange) {
        m_onChange();
    } else {
        m_widget->update();
    }
}

} // namespace korvane
