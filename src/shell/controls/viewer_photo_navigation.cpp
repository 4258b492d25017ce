/*
 * Paints the plate with the photo's position and name, and manages the two arrows at the sides.
 * The navigation ignores the mouse, which in Qt shuts out its children as well, so the arrows
 * become its siblings whenever it has a parent. Siblings do not follow it on their own; event()
 * therefore passes changes of parent, position, size and visibility on to them. The arrows carry
 * out the callbacks of the current state, which setState hands over.
 */
#include "shell/controls/viewer_photo_navigation.h"

#include "look/colors.h"
#include "look/measured_text.h"
#include "look/text_style.h"
#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"
#include "shell/controls/photo_arrow.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

namespace korvane {

namespace {

constexpr int s_labelPaddingX = 12;
constexpr int s_labelPaddingY = 6;
constexpr qreal s_labelRadius = 10;
// The label never runs under the arrows.
constexpr int s_labelSideRoom = ViewerPhotoNavigation::edgeInset * 2 + PhotoArrow::arrowWidth;

// Measuring and painting both take the font from here, so the plate fits the text drawn on it.
QFont labelFont(const QWidget *place)
{
    const std::optional<TextStyle> &style = themeOf(place).textTheme.labelLarge;
    return style ? style->font() : place->font();
}

} // namespace

ViewerPhotoNavigation::ViewerPhotoNavigation(QWidget *parent)
    : QWidget(parent)
    , m_previous(new PhotoArrow(true, this))
    , m_next(new PhotoArrow(false, this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    m_previous->setObjectName(QStringLiteral("viewer-photo-previous"));
    m_next->setObjectName(QStringLiteral("viewer-photo-next"));
    // An explicitly hidden widget does not appear along with its parent, so the arrows wait until
    // showArrows or adoptArrows makes them visible.
    m_previous->hide();
    m_next->hide();
    adoptArrows();
}

ViewerPhotoNavigation::~ViewerPhotoNavigation()
{
    // As siblings the arrows would outlive the navigation, whose base destructor removes only its
    // own children.
    delete m_previous;
    delete m_next;
}

void ViewerPhotoNavigation::setState(ViewerPhotoNavigationState state)
{
    m_state = std::move(state);
    // An empty callback leaves its arrow without an action, and the arrow then draws its disabled
    // look.
    m_previous->setOnPressed(m_state.onPrevious);
    m_next->setOnPressed(m_state.onNext);
    update();
}

QString ViewerPhotoNavigation::labelText() const
{
    return QString::number(m_state.position) + QStringLiteral(" / ")
        + QString::number(m_state.count) + QStringLiteral(" · ") + m_state.name;
}

QRect ViewerPhotoNavigation::labelRect() const
{
    const QFont font = labelFont(this);
    const QFontMetrics metrics(font);
    const int room = qMax(0, width() - 2 * s_labelSideRoom);
    // With a room of 200 the text gets at most 176, and a text 100 wide gives a plate of 124. If
    // the room is under 24 the text width is 0 and the plate shrinks to its padding alone.
    const int textWidth = qMin(lineWidth(font, labelText()), qMax(0, room - 2 * s_labelPaddingX));
    const int plateWidth = textWidth + 2 * s_labelPaddingX;
    const int plateHeight = metrics.height() + 2 * s_labelPaddingY;
    return { (width() - plateWidth) / 2, height() - labelBottom - plateHeight, plateWidth,
        plateHeight };
}

bool ViewerPhotoNavigation::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        // The event arrives after the new parent is set, so parentWidget() already gives the
        // arrows' new home.
        adoptArrows();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        placeArrows();
        break;
    case QEvent::Show:
        showArrows(true);
        break;
    case QEvent::Hide:
        showArrows(false);
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void ViewerPhotoNavigation::paintEvent(QPaintEvent *)
{
    const QRect plate = labelRect();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(QColor(Qt::black), 0.55));
    painter.drawRoundedRect(QRectF(plate), s_labelRadius, s_labelRadius);
    painter.setFont(labelFont(this));
    painter.setPen(withOpacity(QColor(Qt::white), 0.94));
    painter.drawText(labelTextBox(), Qt::AlignCenter | Qt::TextSingleLine, shownLabel());
}

QRect ViewerPhotoNavigation::labelTextBox() const
{
    // Only the sides are inset; the text is centred over the full height of the plate.
    return labelRect().adjusted(s_labelPaddingX, 0, -s_labelPaddingX, 0);
}

QString ViewerPhotoNavigation::shownLabel() const
{
    // This width falls short of the full text only when labelRect ran out of room between the
    // arrows.
    return fittedLine(labelFont(this), labelText(), labelTextBox().width());
}

void ViewerPhotoNavigation::adoptArrows()
{
    // Without a parent the arrows wait inside the navigation (where nothing can reach them)
    // rather than becoming windows of their own.
    QWidget *home = parentWidget() ? parentWidget() : this;
    for (PhotoArrow *arrow : { m_previous.data(), m_next.data() }) {
        if (arrow && arrow->parentWidget() != home) {
            const bool shown = isVisible();
            arrow->setParent(home);
            // setParent hides a widget, so visibility has to be set again: shown only beside a
            // visible navigation, and never while waiting inside it.
            arrow->setVisible(shown && home != this);
        }
    }
    placeArrows();
}

void ViewerPhotoNavigation::placeArrows()
{
    if (!m_previous || !m_next) {
        return;
    }
    // Siblings are placed in the parent's coordinates and need the navigation's own position
    // added; arrows inside it start from 0. At a height of 600 the arrows sit (600 - 52) / 2 = 274
    // below the top.
    const QPoint origin = m_previous->parentWidget() == this ? QPoint() : pos();
    const int top = origin.y() + (height() - PhotoArrow::arrowHeight) / 2;
    m_previous->move(origin.x() + edgeInset, top);
    m_next->move(origin.x() + width() - edgeInset - PhotoArrow::arrowWidth, top);
    if (m_previous->parentWidget() != this) {
        // Keep the order navigation, previous, next: just above the navigation and no higher.
        m_previous->stackUnder(this);
        m_next->stackUnder(this);
        // From bottom to top the two calls above give previous, next, navigation. Moving the
        // navigation under previous completes the order without lifting the group over another
        // sibling.
        stackUnder(m_previous);
    }
}

void ViewerPhotoNavigation::showArrows(bool shown)
{
    for (PhotoArrow *arrow : { m_previous.data(), m_next.data() }) {
        // Arrows still waiting inside the navigation stay hidden.
        if (arrow && arrow->parentWidget() != this) {
            arrow->setVisible(shown);
        }
    }
    if (shown) {
        // Also renews the stacking order, which may have changed while the navigation was hidden.
        placeArrows();
    }
}

} // namespace korvane
