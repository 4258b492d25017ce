#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace korvane {

class TarnelIconCatalogController;

// Publishes an icon catalog controller to every widget below it. Screens ask `maybeOf(this)`
// while they paint and keep a TarnelIconCatalogFollower to repaint when the catalog changes.
class TarnelIconCatalogScope : public QWidget
{
    Q_OBJECT

public:
    // Takes ownership of `child` (may be null), shown filling the scope.
    explicit TarnelIconCatalogScope(QWidget *child = nullptr, QWidget *parent = nullptr);

    // Not owned; the publisher keeps it alive while it is published.
    void setController(TarnelIconCatalogController *controller);
    TarnelIconCatalogController *controller() const { return m_controller; }

    // The nearest scope at or above `widget`, or null.
    static TarnelIconCatalogScope *scopeOf(const QWidget *widget);
    // The controller that scope publishes, or null.
    static TarnelIconCatalogController *maybeOf(const QWidget *widget);

Q_SIGNALS:
    // Another controller is published.
    void controllerChanged();

private:
    QPointer<TarnelIconCatalogController> m_controller;
};

// Calls `onChange` (by default the widget's update()) whenever the controller published above
// `widget` installs a catalog and whenever the scope publishes another controller. It follows
// the widget into new parents. Owned by the widget.
class TarnelIconCatalogFollower : public QObject
{
public:
    explicit TarnelIconCatalogFollower(QWidget *widget, std::function<void()> onChange = {});

    // The controller in force now (the same as maybeOf(widget)), following it if it changed.
    TarnelIconCatalogController *controller();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow(bool announce);
    void notify();

    QWidget *m_widget;
    std::function<void()> m_onChange;
    QPointer<TarnelIconCatalogScope> m_scope;
    QPointer<TarnelIconCatalogController> m_controller;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace korvane
