/*
 * Draws a room marker as a widget: the disc and its background are painted by the widget itself,
 * and the icon and label chip are child widgets lying over it. All sizes are in a 60 unit box,
 * with the chip centred on its bottom edge and hanging below. The chip fixes its own size and text
 * scale when it is built, and the badge then derives its height from the chip, so the chip must
 * exist before the final resize. The disc painting is a free function that works with any painter.
 */
#include "markers/room_icons/tarnel_room_marker_badge.h"

#include "look/box_shadow/box_shadow.h"
#include "markers/icon_widgets/tarnel_catalog_icon.h"
#include "markers/tarnel_icon_semantic_ids.h"

#include <QLabel>
#include <QPainter>

namespace korvane {

namespace {

const QColor kAccent(0x5d, 0x5f, 0xef);
const QColor kLight(0xfc, 0xfa, 0xf6);
// The disc is centred at (30, 23) and ends at 42, above the middle of the 60 box, which leaves
// room for the chip below.
constexpr QRectF kDisc(11, 4, 38, 38);
constexpr qreal kRing = 1.8;
constexpr qreal kChipInset = 5;
constexpr qreal kChipMinWidth = 26;
constexpr qreal kChipMaxWidth = 50;
constexpr qreal kChipBorder = 1.2;
constexpr qreal kChipRadius = 7;
constexpr qreal kLabelPixelSize = 11;
constexpr qreal kLabelLineHeight = 1.3846;

QFont labelFont()
{
    QFont font;
    font.setFamilies({ QStringLiteral("Segoe UI Variable"), QStringLiteral("Segoe UI"),
        QStringLiteral("Arial"), QStringLiteral("sans-serif") });
    font.setPixelSize(int(kLabelPixelSize));
    font.setWeight(QFont::ExtraBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    return font;
}

// The label chip: accent fill, light border, the label scaled down to fit 50 across.
class LabelChip : public QLabel
{
public:
    explicit LabelChip(const QString &label, QWidget *parent)
        : QLabel(label, parent)
    {
        setFont(labelFont());
        setAlignment(Qt::AlignCenter);
        setWordWrap(false);
        setAttribute(Qt::WA_TranslucentBackground);
        // The metrics come from the widget's font, so the font has to be set before this line.
        const QFontMetricsF metrics(font());
        // With the constants above this is 11 * 1.3846 + 4 + 2.4, about 21.6, rounded to 22.
        const qreal height = kLabelPixelSize * kLabelLineHeight + 2 * 2 + 2 * kChipBorder;
        // Padding and border add 12.4 to the text: a 20 wide label gives a chip of 32, and an
        // empty one is raised to the minimum of 26.
        const qreal width = std::clamp(metrics.horizontalAdvance(label) + 2 * 5 + 2 * kChipBorder,
            kChipMinWidth, kChipMaxWidth);
        // The text has 37.6 of room in the widest chip, so a 75.2 wide label is drawn at scale
        // 0.5, while shorter ones stay at 1. The inner maximum prevents a division by zero for an
        // empty label.
        m_scale = std::min<qreal>(1,
            (kChipMaxWidth - 2 * 5 - 2 * kChipBorder)
                / std::max<qreal>(1, metrics.horizontalAdvance(label)));
        resize(qRound(width), qRound(height));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A pen straddles its outline, so the box is pulled in by half the border to keep the
        // stroke from being cut at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(
            kChipBorder / 2, kChipBorder / 2, -kChipBorder / 2, -kChipBorder / 2);
        painter.setPen(QPen(kLight, kChipBorder));
        painter.setBrush(kAccent);
        painter.drawRoundedRect(box, kChipRadius, kChipRadius);
        painter.setPen(kLight);
        painter.setFont(font());
        const QPointF centre = box.center();
        painter.translate(centre);
        painter.scale(m_scale, m_scale);
        // The width is divided by the scale so that it covers the full box again once the painter
        // has scaled it: at 0.5, a 48.8 wide box becomes 97.6 here.
        const QRectF textBox(
            -box.width() / (2 * m_scale), -box.height() / 2, box.width() / m_scale, box.height());
        painter.drawText(textBox, Qt::AlignCenter | Qt::TextSingleLine, text());
    }

private:
    qreal m_scale = 1;
};

} // namespace

void paintTarnelRoomBadgeDisc(QPainter &painter)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor faint = kAccent;
    faint.setAlphaF(0.05f);
    painter.setBrush(faint);
    painter.drawRoundedRect(QRectF(0, 0, 60, 60), 30, 30);
    // The shadow goes down before the disc, whose fill then covers the part inside the ring.
    paintBoxShadow(painter, kDisc, kDisc.width() / 2, { QColor(0, 0, 0, 31), {}, 3, 0 });
    painter.setBrush(kLight);
    painter.setPen(QPen(kAccent, kRing));
    painter.drawEllipse(kDisc);
    painter.restore();
}

TarnelRoomMarkerBadge::TarnelRoomMarkerBadge(
    TarnelRoomAnchor anchor, QWidget *icon, QString labelKey, QWidget *parent)
    : QWidget(parent)
    , m_anchor(std::move(anchor))
{
    setAttribute(Qt::WA_TranslucentBackground);
    // `anchor` has been moved from by now, so the constructor reads m_anchor throughout. Without a
    // room name the separator is dropped as well.
    setAccessibleName(m_anchor.roomName.isEmpty()
            ? m_anchor.label
            : m_anchor.label + QStringLiteral(" · ") + m_anchor.roomName);
    const QString nameAlias = tarnelRoomNameAlias(m_anchor.roomName);
    const bool generic = tarnelRoomIconIsGeneric(m_anchor.roomIconKey);
    // A generic key makes the room name the main id with the generic icon as fallback; a specific
    // key leads, with the name as fallback.
    m_catalogIcon = generic
        ? new TarnelCatalogIcon(nameAlias, { QStringLiteral("room.generic") }, kAccent, icon, this)
        : new TarnelCatalogIcon(
            tarnelRoomIconSemanticId(m_anchor.roomIconKey), { nameAlias }, kAccent, icon, this);
    const int iconSide = int(TarnelCatalogIcon::kSize);
    // Centres the icon on the disc: a side of 24 would start at (18, 11).
    m_catalogIcon->setGeometry(
        QRect(QPoint(0, 0), QSize(iconSide, iconSide))
            .translated(kDisc.center().toPoint() - QPoint(iconSide / 2, iconSide / 2)));
    // Created after the icon, so it is stacked above it where the two overlap.
    m_chip = new LabelChip(m_anchor.label, this);
    m_chip->setObjectName(labelKey);
    // Centred on the bottom edge, kept 5 in from both sides.
    const int chipWidth = std::min(m_chip->width(), int(kSize - 2 * kChipInset));
    m_chip->resize(chipWidth, m_chip->height());
    // Half of the chip stays inside the box: a height of 22 puts its top at 49, and the widget
    // becomes 71 high.
    m_chip->move((kSize - chipWidth) / 2, kSize - m_chip->height() / 2);
    // The chip hangs below the 60 box; child widgets are clipped, so the widget reaches down.
    setFixedSize(kSize, kSize - m_chip->height() / 2 + m_chip->height());
}

void TarnelRoomMarkerBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintTarnelRoomBadgeDisc(painter);
}

} // namespace korvane
