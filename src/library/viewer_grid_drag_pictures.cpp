/*
 * Paints the two pictures that follow the pointer in a drag: a stack of photo cards with a count,
 * and a folder card. Both constructors prepare the content and call startAnimation, whose value
 * from 0 to 1 becomes m_settle or m_growth, and painting reads that. Photos are decoded in the
 * background and fill their slots as they arrive; until then a card shows an icon. The folder card
 * is a hidden child widget rendered through the scaled painter.
 */
#include "library/viewer_grid_drag_pictures.h"

#include "base/async.h"
#include "canvas/viewer_source_image.h"
#include "look/box_shadow/box_shadow.h"
#include "look/lumeral_motion.h"
#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_text_label.h"
#include "look/viewer_theme_scope.h"
#include "markers/room_icons/viewer_room_icon.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace korvane {

namespace {

constexpr int kStackedCards = 3;
constexpr QSizeF kCardSize{ 156, 116 };
constexpr qreal kCardRadius = 16;
constexpr qreal kPhotoRadius = 14;
constexpr int kSettleMilliseconds = 220;
constexpr int kGrowMilliseconds = 180;
constexpr qreal kFolderPadding = 16;
constexpr qreal kFolderShadowRoom = 24; // the card's shadow inside the picture

// Calls `set` with an eased value from 0 to 1 and repaints the owner after each change. With
// reduced motion it sets the end value at once and returns null, so a caller must allow for having
// no animation. The animation is a child of the owner and is deleted with it.
QVariantAnimation *startAnimation(QWidget *owner, int milliseconds, std::function<void(qreal)> set)
{
    if (LumeralMotionSystem::reduceMotionOf(owner)) {
        set(1);
        return nullptr;
    }
    auto *animation = new QVariantAnimation(owner);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(milliseconds);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(
        animation, &QVariantAnimation::valueChanged, owner, [owner, set](const QVariant &value) {
            set(value.toReal());
            owner->update();
        });
    set(0);
    animation->start();
    return animation;
}

} // namespace

ViewerPhotoDragFeedback::ViewerPhotoDragFeedback(QList<ViewerCapture> captures, QWidget *parent)
    : QWidget(parent)
    , m_captures(std::move(captures))
{
    setFixedSize(kSize);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Five captures give three cards and a badge that says 5; an empty list gives no card.
    const qsizetype shown = std::min<qsizetype>(kStackedCards, m_captures.size());
    for (qsizetype i = 0; i < shown; ++i) {
        // The slot exists before its decode starts and the list keeps its length afterwards, so
        // the index stays right in whatever order the decodes end.
        m_photos.append(QImage());
        const QString path = m_captures.at(i).sourcePath;
        deliverTo(this, runInBackground([path] { return decodeImageAtWidth(path, kDecodeWidth); }),
            [this, i](const QImage &image) {
                m_photos[i] = image;
                update();
            });
    }
    m_animation = startAnimation(this, kSettleMilliseconds, [this](qreal t) { m_settle = t; });
}

QString ViewerPhotoDragFeedback::badgeText(qsizetype count)
{
    return QString::number(count)
        + (count == 1 ? QStringLiteral(" slika") : QStringLiteral(" slik"));
}

void ViewerPhotoDragFeedback::paintEvent(QPaintEvent *)
{
    const ThemeData &theme = themeOf(this);
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // Grows from 0.88 to 1 about the centre of the widget; the badge is painted under the same
    // transform.
    const qreal scale = 0.88 + 0.12 * m_settle;
    painter.translate(width() / 2.0, height() / 2.0);
    painter.scale(scale, scale);
    painter.translate(-width() / 2.0, -height() / 2.0);
    // The first card lies on top, so the stack is painted from the last one.
    for (qsizetype i = m_photos.size() - 1; i >= 0; --i) {
        // Cards step by (6, 5): the third spans x 20 to 176 and y 18 to 134, which leaves room for
        // its tilt inside the 184 x 148 picture.
        const QRectF card(QPointF(8 + 6 * i, 8 + 5 * i), kCardSize);
        painter.save();
        painter.translate(card.center());
        // The first card ends at -0.075 rad (about -4.3 degrees), the second level and the third
        // at +4.3. At m_settle 0 they lie straight, so the fan opens as the stack grows.
        painter.rotate(qRadiansToDegrees((i - 1) * 0.075 * m_settle));
        painter.translate(-card.center());
        paintBoxShadow(painter, card, kCardRadius,
            { .color = QColor(0, 0, 0, 61), .offset = QPointF(0, 8), .blurRadius = 20 });
        painter.setPen(QPen(theme.colorScheme.primary, 2));
        painter.setBrush(theme.colorScheme.surface);
        painter.drawRoundedRect(card, kCardRadius, kCardRadius);
        // Inset by 2 px with a radius 2 px smaller, so the two curves run parallel and the border
        // stays uncovered.
        const QRectF photoBox = card.adjusted(2, 2, -2, -2);
        QPainterPath clip;
        clip.addRoundedRect(photoBox, kPhotoRadius, kPhotoRadius);
        painter.setClipPath(clip);
        const QImage &photo = m_photos.at(i);
        if (photo.isNull()) {
            paintMaterialIcon(painter, photoBox, materialIcons::photoLibrary, 32,
                theme.colorScheme.onSurfaceVariant);
        } else {
            // Scaled to cover: a 240 x 180 photo in the 152 x 112 box becomes 152 x 114, and the
            // clip cuts 1 px above and below.
            const QSizeF covered =
                QSizeF(photo.size()).scaled(photoBox.size(), Qt::KeepAspectRatioByExpanding);
            painter.drawImage(
                QRectF(photoBox.center() - QPointF(covered.width(), covered.height()) / 2, covered),
                photo);
        }
        painter.restore();
    }
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(13);
    painter.setFont(font);
    const QString text = badgeText(m_captures.size());
    const QSizeF textSize = QFontMetricsF(font).size(Qt::TextSingleLine, text);
    // Sits on the right edge, 4 px above the bottom. Text of 60 x 16 gives a badge of 84 x 30 at
    // (100, 114), and the radius min(24, 15) = 15 rounds its ends fully.
    const QRectF badge(width() - textSize.width() - 24, height() - 4 - textSize.height() - 14,
        textSize.width() + 24, textSize.height() + 14);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.colorScheme.primary);
    painter.drawRoundedRect(
        badge, std::min(24.0, badge.height() / 2), std::min(24.0, badge.height() / 2));
    painter.setPen(theme.colorScheme.onPrimary);
    painter.drawText(badge, Qt::AlignCenter, text);
}

ViewerFolderDragPicture::ViewerFolderDragPicture(const KorvaneFolder &folder, QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const ThemeData &theme = themeOf(this);
    m_card = new QWidget(this);
    auto *row = new QHBoxLayout(m_card);
    row->setContentsMargins(
        int(kFolderPadding), int(kFolderPadding), int(kFolderPadding), int(kFolderPadding));
    row->setSpacing(12);
    row->addWidget(new ViewerRoomIcon({ .roomName = folder.name,
        .size = 32,
        .color = theme.colorScheme.primary,
        .iconSvg = folder.iconSvg,
        .iconKey = folder.iconKey }));
    const TextStyle style = theme.textTheme.titleSmall.value_or(TextStyle{});
    row->addWidget(
        new ViewerTextLabel(folder.name, style.withColor(theme.colorScheme.onSurface), 2), 1);
    m_card->setFixedWidth(kWidth);
    m_card->adjustSize();
    m_card->move(0, 0);
    m_card->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_card->hide(); // painted through render() so the whole card scales
    // The card lies at the top left, with 24 px to its right and 48 px below it: a card 64 high
    // makes a picture of 244 x 112.
    resize(kWidth + int(kFolderShadowRoom), m_card->height() + int(2 * kFolderShadowRoom));
    m_animation =
        startAnimation(this, kGrowMilliseconds, [this](qreal t) { m_growth = 0.88 + 0.12 * t; });
}

void ViewerFolderDragPicture::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
}

void ViewerFolderDragPicture::paintEvent(QPaintEvent *)
{
    const ThemeData &theme = themeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card(QPointF(0, 0), QSizeF(m_card->size()));
    // Scales about the top left corner, so at 0.88 the 220 px card is 193.6 px wide.
    painter.scale(m_growth, m_growth);
    QColor shadow = theme.colorScheme.primary;
    shadow.setAlphaF(0.24);
    paintBoxShadow(
        painter, card, 18, { .color = shadow, .offset = QPointF(0, 8), .blurRadius = 24 });
    painter.setPen(QPen(theme.colorScheme.primary, 2));
    painter.setBrush(theme.colorScheme.surface);
    // Drawn 1 px in, so the outer half of the 2 px pen is not cut off at the widget's top and left
    // edges.
    painter.drawRoundedRect(card.adjusted(1, 1, -1, -1), 18, 18);
    // DrawChildren leaves out the card's own background, which would otherwise go over the surface
    // and outline just painted.
    m_card->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
}

} // namespace korvane
