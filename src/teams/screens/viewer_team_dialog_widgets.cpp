/*
 * Builds the labels, cards, buttons, fields and rows that the dialog's pages share. Each function
 * returns a new widget without a parent, so the caller has to put it into a layout or otherwise
 * own it; teamCard() and teamRow() take over the widgets passed to them in this way. Callbacks are
 * copied into connections that last as long as the widget, so whatever they capture has to live
 * that long. A `key` becomes the object name, by which the view finds a field again after a
 * rebuild.
 */
#include "teams/screens/viewer_team_dialog_widgets_p.h"

#include "cloud/screens/cloud_screen_parts.h"
#include "home/home_glyphs.h"
#include "look/scaled_font.h"
#include "look/theme_data.h"
#include "look/viewer_tarnel_surface.h"
#include "look/viewer_theme_scope.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

constexpr int kCardRadius = 18;
constexpr int kCardPadding = 18;
constexpr int kCardGap = 12;
constexpr int kNoticeRadius = 12;

} // namespace

QLabel *teamText(const QString &text, bool bold)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    // Texts with characters such as "<b>" are shown as they are; the label's default would detect
    // them as rich text.
    label->setTextFormat(Qt::PlainText);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

QLabel *teamHeading(const QString &text)
{
    QLabel *label = teamText(text, true);
    // Scales the label's own font, so the bold set by teamText() is kept.
    label->setFont(scaledFont(label->font(), 1.15));
    label->setContentsMargins(0, 10, 0, 6);
    return label;
}

QLabel *teamNotice(const QString &text, bool error)
{
    QLabel *label = teamText(text);
    const ColorScheme &colors = themeOf(label).colorScheme;
    const QColor fill = error ? colors.errorContainer : colors.primaryContainer;
    const QColor ink = error ? colors.onErrorContainer : colors.onPrimaryContainer;
    // The first arg() fills %1 and %2 in one go, the second puts the radius 12 into %3. name()
    // gives #rrggbb, so a colour's alpha is not carried over.
    label->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: %3px; "
                                        "padding: 12px; }")
                             .arg(fill.name(), ink.name())
                             .arg(kNoticeRadius));
    label->setObjectName(
        error ? QStringLiteral("team-notice-error") : QStringLiteral("team-notice"));
    return label;
}

QWidget *teamCard(const QList<QWidget *> &lines)
{
    auto *outer = new QWidget;
    auto *outerLayout = new QVBoxLayout(outer);
    // The gap belongs to the card as a bottom margin outside its surface. In a page layout with
    // spacing 8, two cards in a row are 12 + 8 = 20 apart.
    outerLayout->setContentsMargins(0, 0, 0, kCardGap);
    auto *surface = new ViewerTarnelSurface;
    surface->setElevation(ViewerTarnelElevation::raised);
    surface->setRadius(kCardRadius);
    surface->setPadding(QMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding));
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    for (QWidget *line : lines) {
        layout->addWidget(line);
    }
    surface->setChild(content);
    outerLayout->addWidget(surface);
    return outer;
}

QPushButton *teamButton(const QString &text, const std::function<void()> &onClick, bool enabled,
    std::optional<char16_t> glyph, const QString &key)
{
    auto *button = new QPushButton(text);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a text field
    // would then press one of them.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setEnabled(enabled);
    if (glyph) {
        // The icon's colour is taken from the palette now and does not follow a later palette
        // change.
        button->setIcon(cloudGlyphIcon(*glyph, button->palette().color(QPalette::ButtonText)));
    }
    if (!key.isEmpty()) {
        button->setObjectName(key);
    }
    QObject::connect(button, &QPushButton::clicked, button, [onClick] {
        // An empty handler is allowed, as for buttons whose owner connects `clicked` itself;
        // calling an empty std::function would throw.
        if (onClick) {
            onClick();
        }
    });
    return button;
}

QLineEdit *teamSearch(const QString &placeholder, const QString &key, const QString &text,
    const std::function<void(const QString &)> &onChanged)
{
    auto *field = new QLineEdit(text);
    field->setPlaceholderText(placeholder);
    field->setObjectName(key);
    field->setClearButtonEnabled(true);
    field->addAction(cloudGlyphIcon(homeGlyphs::search, field->palette().color(QPalette::Text)),
        QLineEdit::LeadingPosition);
    // textEdited is not emitted by setText(), so filling the field from code does not call back.
    // `onChanged` must not be empty, as it is called unchecked.
    QObject::connect(field, &QLineEdit::textEdited, field,
        [onChanged](const QString &typed) { onChanged(typed); });
    return field;
}

QCheckBox *teamCheck(const QString &text, bool checked, bool enabled,
    const std::function<void(bool)> &onToggled, const QString &key)
{
    auto *box = new QCheckBox(text);
    box->setChecked(checked);
    box->setEnabled(enabled);
    if (!key.isEmpty()) {
        box->setObjectName(key);
    }
    // Connected after setChecked(), so the initial state does not reach `onToggled`, which must
    // not be empty.
    QObject::connect(box, &QCheckBox::toggled, box, [onToggled](bool on) { onToggled(on); });
    return box;
}

QWidget *teamRow(const QList<QWidget *> &widgets, int spacing)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *widget : widgets) {
        layout->addWidget(widget);
    }
    // The stretch takes the spare width and so keeps the widgets at the left.
    layout->addStretch();
    return row;
}

} // namespace korvane
