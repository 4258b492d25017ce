/*
 * Builds one button per floor level, in the order given, and reports a click by passing the
 * button's floor id to the callback. The marks are set once, in the constructor, from the current
 * choice; a new choice is shown by the switcher that the following rebuild creates. The mark is
 * the checked state of QAbstractButton, with no field of its own.
 */
#include "shell/tree/project_tree_floor_switcher.h"

#include "base/guarded_call.h"
#include "floorplans/floor_labels/viewer_floor_level_labels.h"
#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"
#include "look/wrap_row_layout.h"
#include "shell/tree/project_tree_glyphs.h"

#include <QKeyEvent>
#include <QPainter>

namespace korvane {

using namespace Qt::StringLiterals;

// The constructor of the switcher adds no button for this id.
QString allFloorsId()
{
    return u"__all__"_s;
}

// Compared as a plain string with the ids of real floor levels, so no level may use it.
QString unassignedFloorId()
{
    return u"__unassigned__"_s;
}

ProjectTreeFloorButton::ProjectTreeFloorButton(const QString &floorId, char16_t icon,
    const QString &label, const QString &fullName, QWidget *parent)
    : QAbstractButton(parent)
    , m_floorId(floorId)
    , m_icon(icon)
{
    setObjectName(u"viewer-floor-"_s + floorId);
    setText(label);
    setToolTip(fullName);
    setAccessibleName(fullName);
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Inside the constructor this calls the class's own sizeHint, 40 by 44, whatever the length of
    // the label; long labels are elided when painted.
    setFixedSize(sizeHint());
}

void ProjectTreeFloorButton::setMarked(bool marked)
{
    setChecked(marked);
}

void ProjectTreeFloorButton::keyPressEvent(QKeyEvent *event)
{
    // QAbstractButton handles Space by itself; Return and Enter are added here. The click can lead
    // to the deletion of the button, so nothing may follow it but the return.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void ProjectTreeFloorButton::paintEvent(QPaintEvent *)
{
    const ColorScheme &colors = themeOf(this).colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    const bool marked = isChecked();
    QColor border = marked ? colors.primary : colors.outlineVariant;
    painter.setPen(QPen(border, marked ? 2 : 1));
    painter.setBrush(marked ? colors.primaryContainer : colors.surfaceContainerLow);
    painter.drawRoundedRect(box, 8, 8);
    if (hasFocus()) {
        painter.setPen(QPen(colors.primary, 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(3, 3, -3, -3), 6, 6);
    }
    const QColor ink = marked ? colors.onPrimaryContainer : colors.onSurfaceVariant;
    paintMaterialIcon(painter, QRectF(0, 4, width(), 20), m_icon, 18, ink);
    QFont font = this->font();
    font.setPixelSize(11);
    font.setBold(marked);
    painter.setFont(font);
    painter.setPen(ink);
    // The icon strip ends at 24 and the label runs from 25 to 40, inside the height of 44.
    const QRectF labelBox(2, 25, width() - 4, 15);
    painter.drawText(labelBox, Qt::AlignCenter,
        painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(labelBox.width())));
}

ProjectTreeFloorSwitcher::ProjectTreeFloorSwitcher(const QList<KorvaneFloorLevel> &floorsInOrder,
    bool withUnassigned, const QString &currentChoice, std::function<void(const QString &)> chosen,
    QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"viewer-floor-switcher"_s);
    auto *layout = new WrapRowLayout(4, 4, this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setCentred(true);
    // Looked up by floor id, so the order of the labels does not matter. A level without one gets
    // an empty text but keeps its full name in the tool tip.
    QHash<QString, QString> labels;
    for (const ViewerFloorLevelLabel &label : viewerFloorLevelLabels(floorsInOrder)) {
        labels.insert(label.floorId, label.label);
    }
    const auto add = [&](const QString &id, char16_t icon, const QString &label,
                         const QString &name) {
        auto *button = new ProjectTreeFloorButton(id, icon, label, name, this);
        button->setMarked(currentChoice == id);
        // A copy of the id: the choice rebuilds the tree, deleting this button.
        QObject::connect(button, &QAbstractButton::clicked, button,
            [button, chosen] { callCopy(chosen, button->floorId()); });
        layout->addWidget(button);
        m_buttons.append(button);
    };
    for (const KorvaneFloorLevel &level : floorsInOrder) {
        add(level.id, treeGlyphs::domain, labels.value(level.id), level.name);
    }
    // Added after the levels, so it stays last whatever their order.
    if (withUnassigned) {
        add(unassignedFloorId(), treeGlyphs::layersClear, u"Brez"_s, u"Brez etaže"_s);
    }
}

} // namespace korvane
