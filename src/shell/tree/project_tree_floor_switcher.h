#pragma once

#include "model/korvane_floor_level.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <functional>

namespace korvane {

// The floor ids the switcher reserves: every floor, and captures without a defined floor.
QString allFloorsId();
QString unassignedFloorId();

// One floor button: an icon over a one-line short label; a marked button is filled with the
// primary container colour, framed in primary and labelled in bold.
class ProjectTreeFloorButton : public QAbstractButton
{
    Q_OBJECT

public:
    ProjectTreeFloorButton(const QString &floorId, char16_t icon, const QString &label,
        const QString &fullName, QWidget *parent = nullptr);
    const QString &floorId() const { return m_floorId; }
    void setMarked(bool marked);
    bool isMarked() const { return isChecked(); }
    QSize sizeHint() const override { return { 40, 44 }; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_floorId;
    char16_t m_icon;
};

// The floor buttons of the project tree in display order, wrapped and centred; a last "Brez"
// button when some capture has no defined floor.
class ProjectTreeFloorSwitcher : public QWidget
{
    Q_OBJECT

public:
    ProjectTreeFloorSwitcher(const QList<KorvaneFloorLevel> &floorsInOrder, bool withUnassigned,
        const QString &currentChoice, std::function<void(const QString &floorId)> chosen,
        QWidget *parent = nullptr);
    QList<ProjectTreeFloorButton *> buttons() const { return m_buttons; }

private:
    QList<ProjectTreeFloorButton *> m_buttons;
};

} // namespace korvane
