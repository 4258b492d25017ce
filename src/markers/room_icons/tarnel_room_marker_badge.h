#pragma once

#include "model/tarnel_room_anchor.h"

#include <QWidget>

class QLabel;

namespace korvane {

class TarnelCatalogIcon;

// The room marker of floor plans in a 60 by 60 box (the widget reaches lower for the chip): a faint
// round background, a light disc ringed in the accent colour holding the room's catalog icon
// (`icon` when the catalog has no artwork, owned), and the label chip ("P3") at the bottom edge,
// whose objectName is `labelKey`.
class TarnelRoomMarkerBadge : public QWidget
{
public:
    static inline constexpr int kSize = 60;

    TarnelRoomMarkerBadge(
        TarnelRoomAnchor anchor, QWidget *icon, QString labelKey, QWidget *parent = nullptr);

    const TarnelRoomAnchor &anchor() const { return m_anchor; }
    TarnelCatalogIcon *catalogIcon() const { return m_catalogIcon; }
    QLabel *labelChip() const { return m_chip; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TarnelRoomAnchor m_anchor;
    TarnelCatalogIcon *m_catalogIcon;
    QLabel *m_chip;
};

// Paints the badge's background and ringed disc into the 60-unit box of the painter.
void paintTarnelRoomBadgeDisc(QPainter &painter);

} // namespace korvane
