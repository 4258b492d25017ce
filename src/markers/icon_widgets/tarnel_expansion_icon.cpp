/*
 * Keeps a child icon's angle in step with the expanded state of an enclosing widget. The
 * constructor and each parent change look that widget up and set the angle without animation,
 * while its notify signal arrives at sectionChanged(), which asks for an animated turn. Both
 * routes end in turnTo(), the one place that starts or stops the shared animation, whose values
 * are passed on to the icon.
 */
#include "markers/icon_widgets/tarnel_expansion_icon.h"

#include "look/cubic_curve.h"
#include "look/lumeral_motion.h"
#include "markers/icon_widgets/tarnel_icon.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMetaProperty>
#include <QVariantAnimation>

namespace korvane {

namespace {

constexpr char16_t kExpandMoreGlyph = 0xe5cf;
constexpr CubicCurve kEaseIn{ 0.42, 0.0, 1.0, 1.0 };

// The "expanded" property of `widget` when it can be followed (a bool with a notify signal).
QMetaProperty expandedProperty(const QWidget *widget)
{
    const QMetaObject *meta = widget->metaObject();
    const int index = meta->indexOfProperty("expanded");
    if (index < 0) {
        return {};
    }
    const QMetaProperty property = meta->property(index);
    return property.metaType().id() == QMetaType::Bool && property.hasNotifySignal()
        ? property
        : QMetaProperty();
}

} // namespace

TarnelExpansionIcon::TarnelExpansionIcon(QWidget *parent)
    : QWidget(parent)
    , m_icon(new TarnelIcon({ .glyph = MaterialIcon{ kExpandMoreGlyph },
                                .semanticId = QStringLiteral("action.expand") },
          this))
    , m_turn(new QVariantAnimation(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_icon);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_turn->setEasingCurve(kEaseIn.toEasingCurve());
    connect(m_turn, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { m_icon->setTurns(value.toReal()); });
    findSection();
    if (m_section) {
        // Half a turn is 180 degrees once the icon multiplies it by 360, so the downward chevron
        // points up.
        turnTo(m_section->property("expanded").toBool() ? 0.5 : 0.0, false);
    }
}

bool TarnelExpansionIcon::event(QEvent *event)
{
    // Qt sends ParentChange after the new parent is in place, so the search already walks the new
    // ancestors.
    if (event->type() == QEvent::ParentChange) {
        findSection();
        if (m_section) {
            turnTo(m_section->property("expanded").toBool() ? 0.5 : 0.0, false);
        }
    }
    return QWidget::event(event);
}

void TarnelExpansionIcon::findSection()
{
    QWidget *section = parentWidget();
    while (section && !expandedProperty(section).isValid()) {
        section = section->parentWidget();
    }
    // The same section keeps its connection. Null equals null here too, so a lookup that finds
    // nothing twice changes nothing.
    if (section == m_section) {
        return;
    }
    // The old section has to be cut off first, or its signal would go on reaching
    // sectionChanged(). A default-constructed connection is simply not disconnected.
    disconnect(m_sectionConnection);
    m_section = section;
    if (section) {
        const QMetaProperty property = expandedProperty(section);
        // The section's class is known only at run time, so signal and slot are joined by index.
        // The text must match the slot's declaration exactly, or the lookup gives -1.
        const int slot = metaObject()->indexOfSlot("sectionChanged()");
        m_sectionConnection =
            QMetaObject::connect(section, property.notifySignalIndex(), this, slot);
    }
}

void TarnelExpansionIcon::sectionChanged()
{
    if (m_section) {
        turnTo(m_section->property("expanded").toBool() ? 0.5 : 0.0, true);
    }
}

void TarnelExpansionIcon::turnTo(qreal turns, bool animate)
{
    m_turn->stop();
    if (!animate || LumeralMotionSystem::reduceMotionOf(this)) {
        m_icon->setTurns(turns);
        return;
    }
    // Starting from the shown angle avoids a jump: a collapse that interrupts the opening at 0.3
    // runs from 0.3 to 0, not from 0.5.
    m_turn->setStartValue(m_icon->turns());
    m_turn->setEndValue(turns);
    m_turn->setDuration(kTurnMilliseconds);
    m_turn->start();
}

} // namespace korvane
