/*
 * Builds the preview in layers: the overlay paints the card's shadows itself, the optional
 * connector lies above them, and the card, created last, covers both. The constructor lays
 * everything out from the inputs; a later resize only refits the connector. An opacity effect over
 * the whole overlay starts at 0 and is raised by an animation that a Show event starts. When the
 * fade is over the effect is disabled, and that disabled state is also the record that no further
 * fade is due.
 */
#include "shell/controls/photo_link_hover_overlay.h"

#include "canvas/capture_thumbnail.h"
#include "look/box_shadow/box_shadow.h"
#include "look/colors.h"
#include "look/lumeral_motion.h"
#include "look/material_icons.h"
#include "look/text_style.h"
#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"
#include "shell/controls/photo_link_connector.h"
#include "shell/controls/photo_link_hover_card_layout.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace korvane {

namespace {

constexpr qreal s_captionIconSize = 16;
constexpr qreal s_captionGap = 7;
constexpr qreal s_captionPadding = 10;
constexpr qreal s_brokenIconSize = 32;

QList<BoxShadow> cardShadows(const QColor &primary)
{
    return { { withOpacity(QColor(Qt::black), 0.22), QPointF(0, 6), 22, 0 },
        { withOpacity(primary, 0.2), QPointF(), 14, 0 } };
}

// The fill, the thumbnail's mask and the border all take their outline from here, so the corners
// follow one radius.
QPainterPath cardShape(const QRectF &box)
{
    QPainterPath shape;
    shape.addRoundedRect(box, PhotoLinkHoverOverlay::cardRadius, PhotoLinkHoverOverlay::cardRadius);
    return shape;
}

} // namespace

// The card: surface fill, the photo clipped to the rounded top, the caption row and the border
// drawn last over the photo's edge.
class PhotoLinkHoverOverlay::Card : public QWidget
{
public:
    Card(const ViewerCapture &capture, const PhotoLinkHoverCardLayout &layout, QWidget *parent)
        : QWidget(parent)
        , m_name(capture.capture.displayPhotoName())
        , m_layout(layout)
    {
        setObjectName(QStringLiteral("photo-link-hover-preview"));
        setAttribute(Qt::WA_NoSystemBackground);
        // toAlignedRect grows the card to whole pixels: a left edge of 10.5 with a width of 248
        // becomes 10 to 259, which is 249 wide. The thumbnail below therefore uses width() and not
        // the layout's width, or a strip could stay bare.
        setGeometry(layout.card.toAlignedRect());
        const QSize thumbnailSize(width(), qRound(layout.thumbnailHeight));
        m_thumbnail = new KorvaneCaptureThumbnail(capture.capture, capture.sourcePath,
            thumbnailSize, ThumbnailFit::contain, std::nullopt, this);
        m_thumbnail->setObjectName(QStringLiteral("photo-link-hover-thumbnail"));
        m_thumbnail->setGeometry(QRect(QPoint(), thumbnailSize));
        // The callback holds the card's pointer; the thumbnail is a child of the card and does not
        // outlive it. The theme is looked up when the icon is painted, not stored.
        m_thumbnail->setErrorPainter([this](QPainter &painter, const QRectF &box) {
            paintMaterialIcon(painter, box, materialIcons::brokenImage, s_brokenIconSize,
                themeOf(this).colorScheme.onSurfaceVariant);
        });
        // A child is not clipped by the rounded fill of its parent, so the mask cuts the photo's
        // top corners. The shape spans the whole card, and its lower rounding lies in the caption
        // row, so the photo's bottom corners stay square. A mask has a hard edge, which the border
        // runs over.
        m_thumbnail->setMask(QRegion(cardShape(QRectF(rect())).toFillPolygon().toPolygon())
            & QRegion(m_thumbnail->rect()));
        // A child of its own, because a widget paints before its children and the card could not
        // draw over the photo itself.
        m_border = new BorderOverlay(this);
        m_border->setGeometry(rect());
        m_border->raise();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeData &theme = themeOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.colorScheme.surface);
        painter.drawPath(cardShape(QRectF(rect())));

        // The text starts at 10 + 16 + 7 = 33, so a card 248 wide leaves 205 for the name before
        // it is elided.
        const QRectF caption(s_captionPadding, m_layout.thumbnailHeight,
            width() - 2 * s_captionPadding, PhotoLinkHoverCardLayout::captionHeight);
        const QRectF icon(caption.left(), caption.center().y() - s_captionIconSize / 2,
            s_captionIconSize, s_captionIconSize);
        paintMaterialIcon(painter, icon, materialIcons::photoLibrary, s_captionIconSize,
            theme.colorScheme.primary);
        // Font and colour fall back separately: a style without a valid colour still gives its
        // font, and the text then takes onSurface.
        const std::optional<TextStyle> &style = theme.textTheme.labelLarge;
        painter.setFont(style ? style->font() : font());
        painter.setPen(
            style && style->color.isValid() ? style->color : theme.colorScheme.onSurface);
        const QRectF text = caption.adjusted(s_captionIconSize + s_captionGap, 0, 0, 0);
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
            painter.fontMetrics().elidedText(m_name, Qt::ElideRight, int(text.width())));
    }

private:
    class BorderOverlay : public QWidget
    {
    public:
        explicit BorderOverlay(QWidget *parent)
            : QWidget(parent)
        {
            setAttribute(Qt::WA_NoSystemBackground);
        }

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(withOpacity(themeOf(this).colorScheme.primary, 0.8), 1));
            // Inset by half the pen width, so the 1 pixel line lies wholly inside the widget
            // instead of being half clipped at its edge.
            painter.drawPath(cardShape(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5)));
        }
    };

    QString m_name;
    PhotoLinkHoverCardLayout m_layout;
    KorvaneCaptureThumbnail *m_thumbnail = nullptr;
    BorderOverlay *m_border = nullptr;
};

PhotoLinkHoverOverlay::PhotoLinkHoverOverlay(PhotoLinkHoverOverlayInputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
    , m_fade(new QGraphicsOpacityEffect(this))
    , m_fadeIn(new QVariantAnimation(this))
{
    // Covers the children too, so neither the card nor the connector comes between the pointer and
    // what lies below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    if (m_inputs.source) {
        m_connector = new PhotoLinkConnector(this);
        m_connector->setGeometry(rect());
        // The clearance serves as the marker radius, so the curve ends that far from the anchor.
        m_connector->setConnection(*m_inputs.source, m_inputs.anchor, m_inputs.clearance,
            themeOf(this).colorScheme.primary);
    }
    m_card = new Card(
        m_inputs.capture, layoutPhotoLinkHoverCard(m_inputs.bounds, m_inputs.anchor), this);
    // Set before the overlay is shown, so the first frame does not flash up ahead of the fade.
    m_fade->setOpacity(0);
    setGraphicsEffect(m_fade);
    m_fadeIn->setStartValue(0.0);
    m_fadeIn->setEndValue(1.0);
    m_fadeIn->setDuration(fadeMilliseconds);
    connect(m_fadeIn, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { m_fade->setOpacity(value.toReal()); });
    // At full opacity the effect would only cost a pixmap per frame of the moving dashes.
    connect(m_fadeIn, &QVariantAnimation::finished, this, [this] { m_fade->setEnabled(false); });
}

PhotoLinkHoverOverlay::~PhotoLinkHoverOverlay() = default;

QWidget *PhotoLinkHoverOverlay::card() const
{
    return m_card;
}

qreal PhotoLinkHoverOverlay::shownOpacity() const
{
    // A disabled effect no longer takes part in drawing, whatever opacity it still holds, so the
    // overlay counts as fully shown.
    return m_fade->isEnabled() ? m_fade->opacity() : 1.0;
}

void PhotoLinkHoverOverlay::paintEvent(QPaintEvent *)
{
    // The card's shadows reach beyond the card, so the overlay draws them under it.
    QPainter painter(this);
    // Taken from the widget and not from the layout, so the shadows follow the card's edges after
    // rounding to whole pixels.
    const QRectF box = QRectF(m_card->geometry());
    for (const BoxShadow &shadow : cardShadows(themeOf(this).colorScheme.primary)) {
        paintBoxShadow(painter, box, cardRadius, shadow);
    }
}

bool PhotoLinkHoverOverlay::event(QEvent *event)
{
    if (event->type() == QEvent::Show) {
        startFade();
    } else if (event->type() == QEvent::Resize && m_connector) {
        // The connector's end points are in overlay coordinates, so it must keep the overlay's
        // origin and cover its full area.
        m_connector->setGeometry(rect());
    }
    return QWidget::event(event);
}

void PhotoLinkHoverOverlay::startFade()
{
    // Show can arrive more than once: a running fade goes on undisturbed, and a finished one is
    // not repeated.
    if (m_fadeIn->state() == QAbstractAnimation::Running || !m_fade->isEnabled()) {
        return;
    }
    if (LumeralMotionSystem::reduceMotionOf(this)) {
        // Leaves the same state as a completed fade, without running the animation.
        m_fade->setOpacity(1);
        m_fade->setEnabled(false);
        return;
    }
    m_fadeIn->start();
}

} // namespace korvane
