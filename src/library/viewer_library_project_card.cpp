/*
 * Builds a card from optional widgets and gathers its input into one interaction state. Enter and
 * leave events reach the card itself, while focus, mouse and key events come through an event
 * filter on the tap area; both paths end in report(), which calls applyLook() when the state has
 * changed. The amber tint runs apart from this: an animation holds a strength from 0 to 1 and the
 * tap area paints it. The constructor makes the tap area before addContent() and the surface
 * before applyLook(), since those methods use them.
 */
#include "library/viewer_library_project_card.h"

#include "base/guarded_call.h"
#include "library/rounded_tint.h"
#include "library/viewer_second_click_guard.h"
#include "look/lumeral_motion.h"
#include "look/theme_data.h"
#include "look/viewer_tarnel_surface.h"
#include "look/viewer_text_label.h"
#include "look/viewer_theme_scope.h"
#include "seasonal/tarnel_christmas_card_snow.h"

#include <QEasingCurve>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace korvane {

namespace {

constexpr qreal kCardRadius = 20;
const QColor kAmber = QColor::fromRgba(0xFFD99A42);
constexpr qreal kHighlightOpacity = 0.09;

// The card's content and tappable area; it paints the highlight tint behind the content.
class CardTapArea : public QWidget
{
public:
    explicit CardTapArea(const QVariantAnimation *tint)
        : m_tint(tint)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The animated strength scales the opacity: at 0.5 the amber is painted at 0.045.
        fillRoundedTint(painter, QRectF(rect()), kCardRadius, kAmber,
            kHighlightOpacity * m_tint->currentValue().toReal());
    }

private:
    const QVariantAnimation *m_tint;
};

TextStyle titleStyle(const QWidget *place)
{
    const ThemeData &theme = themeOf(place);
    // A theme without a large title style falls back to a default TextStyle, which still gets the
    // weight and colour below.
    TextStyle style = theme.textTheme.titleLarge.value_or(TextStyle{});
    return style.withWeight(700).withColor(theme.colorScheme.onSurface);
}

} // namespace

ViewerLibraryProjectCard::ViewerLibraryProjectCard(
    ViewerLibraryProjectCardInputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_onTap(std::move(inputs.onTap))
    , m_highlighted(inputs.highlighted)
    , m_tint(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_Hover);
    // Equal ends give currentValue() its final strength before the animation ever runs, so a card
    // created highlighted is tinted from its first paint without a fade.
    m_tint->setStartValue(m_highlighted ? 1.0 : 0.0);
    m_tint->setEndValue(m_highlighted ? 1.0 : 0.0);
    m_tint->setEasingCurve(QEasingCurve::OutCubic);

    m_tapArea = new CardTapArea(m_tint);
    m_tapArea->installEventFilter(this);
    connect(m_tint, &QVariantAnimation::valueChanged, m_tapArea, qOverload<>(&QWidget::update));
    auto *column = new QVBoxLayout(m_tapArea);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    if (inputs.body) {
        column->setContentsMargins(12, 12, 12, 12);
        column->addWidget(inputs.body);
    } else {
        addContent(column, inputs);
    }

    m_surface = new ViewerTarnelSurface;
    m_surface->setObjectName(inputs.key);
    m_surface->setElevation(ViewerTarnelElevation::relief);
    m_surface->setRadius(kCardRadius);
    m_surface->setPadding(QMargins());
    m_surface->setChild(m_tapArea);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new TarnelChristmasCardSnow(m_surface, kCardRadius));
    applyLook();
}

void ViewerLibraryProjectCard::addContent(
    QVBoxLayout *column, const ViewerLibraryProjectCardInputs &inputs)
{
    if (inputs.header) {
        column->addWidget(inputs.header, 0, Qt::AlignLeft);
    }
    if (inputs.preview) {
        inputs.preview->setFixedHeight(kPreviewHeight);
        column->addWidget(inputs.preview);
    }
    auto *title = new ViewerTextLabel(inputs.title, titleStyle(this), 2, m_tapArea);
    title->setObjectName(QStringLiteral("viewer-library-card-title"));
    column->addWidget(title);
    if (inputs.action) {
        column->addWidget(inputs.action, 0, Qt::AlignRight);
    }
    // The stretch takes up spare height, keeping the content at the top of a card that is taller
    // than it needs.
    column->addStretch(1);
}

void ViewerLibraryProjectCard::setOnTap(std::function<void()> onTap)
{
    m_onTap = std::move(onTap);
    // An inert card may not keep the focus. m_onTap is already replaced here, so the FocusOut that
    // this causes reaches report() with the card no longer tappable.
    if (!m_onTap && m_tapArea->hasFocus()) {
        m_tapArea->clearFocus();
    }
    // No new input, just the new tappability. applyLook() runs even when the state stays equal,
    // because the focus policy and the cursor depend on the callback too.
    m_interaction = m_interaction.updated(isTappable(), {}, {}, {});
    applyLook();
}

void ViewerLibraryProjectCard::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted) {
        return;
    }
    m_highlighted = highlighted;
    const qreal to = highlighted ? 1.0 : 0.0;
    m_tint->stop();
    if (LumeralMotionSystem::reduceMotionOf(this)) {
        // Both ends take the target and the time is moved to the end by hand, so the strength is
        // final at once without running the animation.
        m_tint->setStartValue(to);
        m_tint->setEndValue(to);
        m_tint->setDuration(1);
        m_tint->setCurrentTime(1);
    } else {
        // The fade starts from the strength now on screen: switched off at 0.6, it runs from 0.6
        // to 0 without a jump, over the full duration.
        m_tint->setStartValue(m_tint->currentValue());
        m_tint->setEndValue(to);
        m_tint->setDuration(kTintMilliseconds);
        m_tint->start();
    }
    m_tapArea->update();
}

void ViewerLibraryProjectCard::report(
    std::optional<bool> hovered, std::optional<bool> focused, std::optional<bool> pressed)
{
    // Callers pass the flags their event tells about and leave the others empty. Comparing the
    // result first avoids setting the look again for events that change nothing.
    const ViewerCardInteraction next =
        m_interaction.updated(isTappable(), hovered, focused, pressed);
    if (next != m_interaction) {
        m_interaction = next;
        applyLook();
    }
}

void ViewerLibraryProjectCard::applyLook()
{
    const bool tappable = isTappable();
    m_tapArea->setFocusPolicy(tappable ? Qt::StrongFocus : Qt::NoFocus);
    if (tappable) {
        setCursor(Qt::PointingHandCursor);
    } else {
        unsetCursor();
    }
    m_surface->setEmphasized(m_interaction.hovered || m_interaction.focused);
    m_surface->setHighlighted(m_interaction.focused);
    m_surface->setDepth(m_interaction.reliefStrength());
}

void ViewerLibraryProjectCard::tap()
{
    // A copy runs: the tap may give the card a new action, or delete it, while it runs.
    guardedCallCopy(logFailure, m_onTap);
}

void ViewerLibraryProjectCard::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    report(true, {}, {});
}

void ViewerLibraryProjectCard::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // Leaving ends the press along with the hover, so no pressed relief stays behind; the focus is
    // left as it was.
    report(false, {}, false);
}

bool ViewerLibraryProjectCard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_tapArea) {
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::FocusIn:
        report({}, true, {});
        break;
    case QEvent::FocusOut:
        report({}, false, {});
        break;
    // The card takes every left click, inert or not: one it let through would reach the
    // section around it, whose tap folds the section.
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            report({}, {}, true); // an inert card stays unpressed
            return true;
        }
        break;
    case QEvent::MouseButtonDblClick:
        // Taken without a report, so the second press of a double click does not press the card.
        // Its release then finds pressed false, and the double click taps once.
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            return true;
        }
        break;
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            // Read before the report below clears the press. A release outside the tap area ends
            // the press without a tap.
            const bool tapped =
                m_interaction.pressed && m_tapArea->rect().contains(mouse->position().toPoint());
            report({}, {}, false);
            // The tap comes last because it may delete the card; after it only the return follows,
            // which touches no member.
            if (tapped) {
                swallowRestOfMultiClick();
                tap();
            }
            return true;
        }
        break;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // On an inert card these keys are not taken and go on to the default handling.
        if (isTappable()
            && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
            tap();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace korvane
