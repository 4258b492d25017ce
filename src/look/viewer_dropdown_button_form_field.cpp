/*
 * A form field that shows one chosen item and opens a menu to change it, built on
 * ViewerPopupMenuButton. The menu works with item indexes: buildEntries puts them in, the selected
 * signal brings one back, and choose() turns it into the item's value. m_value is the state that
 * selection, validation and painting read. After a change of value, items or width,
 * refreshEnabled() has to pass the new state on to the base button.
 */
#include "look/viewer_dropdown_button_form_field.h"

#include "look/colors.h"
#include "look/lumeral_motion.h"
#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVariantAnimation>

namespace korvane {

namespace {

constexpr qreal s_arrowSize = 20;
constexpr qreal s_arrowGap = 10;
constexpr int s_fieldHeight = 56;
// Extra height below the box for the error line; sizeHint asks for it and paintTrigger draws in
// it.
constexpr int s_errorHeight = 20;

} // namespace

// The initial value is kept twice: m_value changes with the user's choice, m_initialValue stays as
// the target of reset(). The validator does not run here, so a new field shows no error from it.
ViewerDropdownButtonFormField::ViewerDropdownButtonFormField(ViewerInputDecoration decoration,
    QVariant initialValue, QList<ViewerDropdownItem> items, ChangeCallback onChanged,
    Validator validator, QWidget *parent)
    : ViewerPopupMenuButton({}, parent)
    , m_decoration(std::move(decoration))
    , m_initialValue(initialValue)
    , m_value(initialValue)
    , m_items(std::move(items))
    , m_onChanged(std::move(onChanged))
    , m_validator(std::move(validator))
    , m_arrow(new QVariantAnimation(this))
{
    // A builder instead of a fixed list, so the entries reflect the items and the choice at the
    // time it is called.
    setItemBuilder([this] { return buildEntries(); });
    setMenuTooltip(m_decoration.labelText);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_arrow, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_arrowTurn = v.toReal();
        update();
    });
    connect(this, &ViewerPopupMenuButton::menuOpenChanged, this, [this](bool open) {
        const LumeralMotionSpec motion = LumeralMotionSystem::resolve(
            LumeralMotionRole::state, LumeralMotionSystem::reduceMotionOf(this));
        // Stopped first, or a running turn would go on overwriting m_arrowTurn after the direct
        // assignment below.
        m_arrow->stop();
        if (motion.milliseconds() <= 0) {
            m_arrowTurn = open ? 1 : 0;
            update();
            return;
        }
        // Starts from the current angle, so a menu closed while the arrow is still turning sends
        // it back without a jump.
        m_arrow->setStartValue(m_arrowTurn);
        m_arrow->setEndValue(open ? 1.0 : 0.0);
        m_arrow->setDuration(motion.milliseconds());
        m_arrow->setEasingCurve(motion.curve.toEasingCurve());
        m_arrow->start();
    });
    connect(this, &ViewerPopupMenuButton::selected, this,
        [this](const QVariant &index) { choose(index.toInt()); });
    refreshEnabled();
}

// Gives -1 when the value is not among the items, for example before a choice or after setItems.
// With duplicate values the first one counts as selected.
int ViewerDropdownButtonFormField::selectedIndex() const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items[i].value == m_value) {
            return i;
        }
    }
    return -1;
}

// Without a change callback the field is read-only: the menu is disabled and the text and arrow
// are painted in the disabled colour.
bool ViewerDropdownButtonFormField::isInteractive() const
{
    return bool(m_onChanged) && !m_items.isEmpty();
}

// An error found by the validator takes the place of the one given with the decoration.
QString ViewerDropdownButtonFormField::errorText() const
{
    return m_fieldError.value_or(m_decoration.errorText);
}

void ViewerDropdownButtonFormField::refreshEnabled()
{
    setMenuEnabled(isInteractive());
    const int selected = selectedIndex();
    // The qualified call is needed. This class has its own setInitialValue, which takes an item's
    // value; an unqualified call would store the index as the chosen value and call refreshEnabled
    // again.
    ViewerPopupMenuButton::setInitialValue(selected >= 0 ? QVariant(selected) : QVariant());
    DownwardMenuWidthLimits exact;
    // Equal limits ask for a menu exactly as wide as the field.
    exact.minWidth = width();
    exact.maxWidth = width();
    setConstraints(exact);
    update();
}

// Passing the same initial value again keeps the user's choice: with initial A and chosen B,
// setting A leaves B, while setting C shows C. The change callback is not called.
void ViewerDropdownButtonFormField::setInitialValue(const QVariant &value)
{
    if (value == m_initialValue) {
        return;
    }
    m_initialValue = value;
    m_value = value;
    refreshEnabled();
}

// The value survives even if the new list lacks it. The field then shows its placeholder, and the
// item is selected again once a later list contains it.
void ViewerDropdownButtonFormField::setItems(QList<ViewerDropdownItem> items)
{
    m_items = std::move(items);
    refreshEnabled();
}

// Without a validator this clears the field error and returns true. The decoration's own error
// text does not affect the result.
bool ViewerDropdownButtonFormField::validate()
{
    m_fieldError = m_validator ? m_validator(m_value) : std::nullopt;
    update();
    return !m_fieldError;
}

// Restores the value and drops the validator's error without telling the change callback.
void ViewerDropdownButtonFormField::reset()
{
    m_value = m_initialValue;
    m_fieldError.reset();
    refreshEnabled();
}

QList<ViewerMenuEntry> ViewerDropdownButtonFormField::buildEntries() const
{
    const int selected = selectedIndex();
    QList<ViewerMenuEntry> entries;
    for (int i = 0; i < m_items.size(); ++i) {
        const ViewerDropdownItem &item = m_items[i];
        // The entry's value is the position i, not the item's value, as choose() expects.
        entries.append({ i, item.text, item.enabled, 48, item.icon, i == selected });
    }
    return entries;
}

void ViewerDropdownButtonFormField::choose(int index)
{
    // Guards the lookup below against an index that no longer fits the items.
    if (index < 0 || index >= m_items.size()) {
        return;
    }
    m_value = m_items[index].value;
    if (m_fieldError) {
        validate(); // a shown error follows the new value
    }
    refreshEnabled();
    // Called last, when value, error and button state already agree, so the callback can read or
    // change the field. Picking the current item again also reports it.
    if (m_onChanged) {
        m_onChanged(m_value);
    }
}

QSize ViewerDropdownButtonFormField::sizeHint() const
{
    // Asks for 56, or 76 with an error from either source.
    return QSize(unboundedWidth, s_fieldHeight + (errorText().isEmpty() ? 0 : s_errorHeight));
}

QSize ViewerDropdownButtonFormField::minimumSizeHint() const
{
    return QSize(120, sizeHint().height());
}

void ViewerDropdownButtonFormField::resizeEvent(QResizeEvent *event)
{
    ViewerPopupMenuButton::resizeEvent(event);
    // The menu's width limits are taken from width(), so they go stale unless set again on each
    // resize.
    refreshEnabled();
}

void ViewerDropdownButtonFormField::paintTrigger(QPainter &painter)
{
    const ThemeData &theme = themeOf(this);
    const ColorScheme &scheme = theme.colorScheme;
    const InputDecorationThemeData &field = theme.inputDecoration;
    const bool interactive = isInteractive();
    // An open menu counts as focused, since the popup holds the keyboard focus meanwhile.
    const bool focused = hasFocus() || isMenuOpen();
    const QString error = errorText();
    // Uses the fixed height, not height(), so the box and arrow stay put when the error line makes
    // the widget taller. The half-pixel inset centres a stroke 1 wide on whole pixels.
    const QRectF box = QRectF(0, 0, width(), s_fieldHeight).adjusted(0.5, 0.5, -0.5, -0.5);

    Side border = focused ? field.focusedBorder : field.enabledBorder;
    if (!error.isEmpty()) {
        border = focused ? field.focusedErrorBorder : field.errorBorder;
    }
    painter.setPen(QPen(border.color, border.width));
    painter.setBrush(field.fillColor);
    painter.drawRoundedRect(box, field.radius, field.radius);

    const qreal left = field.paddingHorizontal;
    const qreal arrowLeft = width() - field.paddingHorizontal - s_arrowSize;
    // In a field 300 wide with a padding of 12, the arrow starts at 268 and the text gets 268 - 10
    // - 12 = 246. A very narrow field gives 0, not a negative width.
    const qreal textWidth = qMax(0.0, arrowLeft - s_arrowGap - left);
    const int selected = selectedIndex();
    const TextStyle body = theme.textTheme.bodyMedium->withColor(
        interactive ? scheme.onSurface : theme.disabledForeground);
    const TextStyle label = *field.labelStyle;
    if (selected >= 0) {
        // The label floats above the chosen item.
        painter.setFont(label.font());
        painter.setPen(focused && error.isEmpty() ? scheme.primary : label.color);
        painter.drawText(QRectF(left, 8, textWidth, label.lineHeight),
            Qt::AlignLeft | Qt::AlignVCenter, m_decoration.labelText);
        painter.setFont(body.font());
        painter.setPen(body.color);
        qreal x = left;
        if (m_items[selected].icon) {
            paintMaterialIcon(painter, QRectF(x, 26, 18, body.lineHeight), *m_items[selected].icon,
                18, scheme.onSurfaceVariant);
            // The icon's 18 plus a gap of 8. The text loses the same amount through x - left, so
            // 246 becomes 220 and it still ends before the arrow.
            x += 26;
        }
        painter.drawText(QRectF(x, 26, textWidth - (x - left), body.lineHeight),
            Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetricsF(body.font())
                .elidedText(m_items[selected].text, Qt::ElideRight, textWidth - (x - left)));
    } else {
        // With nothing chosen the label stands in the middle of the box; the hint is used only
        // when there is no label.
        const QString shown =
            m_decoration.labelText.isEmpty() ? m_decoration.hintText : m_decoration.labelText;
        const TextStyle placeholder = m_decoration.labelText.isEmpty() ? *field.hintStyle : label;
        painter.setFont(body.font());
        painter.setPen(placeholder.color);
        painter.drawText(
            QRectF(left, 0, textWidth, s_fieldHeight), Qt::AlignLeft | Qt::AlignVCenter, shown);
    }

    const QColor arrowColor = interactive ? scheme.onSurfaceVariant : theme.disabledForeground;
    painter.save();
    const QPointF centre(arrowLeft + s_arrowSize / 2, s_fieldHeight / 2.0);
    // Moving the origin to the arrow's centre makes it turn in place. A turn of 0.5 is 90 degrees
    // and 1 points it up; the restore keeps the error text below from being rotated.
    painter.translate(centre);
    painter.rotate(180 * m_arrowTurn);
    paintMaterialIcon(painter, QRectF(-s_arrowSize / 2, -s_arrowSize / 2, s_arrowSize, s_arrowSize),
        materialIcons::keyboardArrowDown, s_arrowSize, arrowColor);
    painter.restore();

    if (!error.isEmpty()) {
        const TextStyle errorStyle = theme.textTheme.bodySmall->withColor(scheme.error);
        painter.setFont(errorStyle.font());
        painter.setPen(errorStyle.color);
        // Runs from 58 to 76, which is the bottom of the height that sizeHint asks for with an
        // error.
        painter.drawText(QRectF(left, s_fieldHeight + 2, width() - 2 * left, s_errorHeight - 2),
            Qt::AlignLeft | Qt::AlignVCenter, error);
    }
}

} // namespace korvane
