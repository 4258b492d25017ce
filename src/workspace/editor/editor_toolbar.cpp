/*
 * Builds one row of widgets from a list of control descriptions and keeps it fitting the width it
 * gets. The constructor turns each description into a button, divider or gap and puts the row in a
 * scroll area on a raised surface. Both size hints and the compact switch rest on one width
 * calculation, which reads two fixed tables of part sizes. A resize compares the new width with
 * the regular one and restyles the existing widgets in place, while a press passes the control's
 * description to the command handler.
 */
#include "workspace/editor/editor_toolbar.h"

#include "look/theme_data.h"
#include "look/viewer_style.h"
#include "look/viewer_tarnel_surface.h"
#include "look/viewer_theme_scope.h"
#include "workspace/editor/editor_tool_button.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace korvane {

namespace {

constexpr int kHeight = 50;
constexpr int kSurfacePadding = 4;
constexpr int kRowMargin = 6;
constexpr int kGapWidth = 6;

// The sizes of the row's parts: regular, and compact where the photo is narrower than the
// regular row. Compact, the owner's widest row (the area tool's) still fits the photo of the
// default 1280 × 720 window; under the compact buttons a scroll bar has room.
struct RowMetrics
{
    int button;
    int filledHeight; // 0: the style's own
    int divider;
    int spacing;
};
constexpr RowMetrics kRegular{ 40, 0, 13, 2 };
constexpr RowMetrics kCompact{ 32, 32, 9, 0 };

QFrame *verticalDivider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::VLine);
    line->setFixedSize(kRegular.divider, 28);
    return line;
}

} // namespace

EditorToolbar::EditorToolbar(
    QList<EditorToolbarControl> controls, CommandHandler onCommand, QWidget *parent)
    : QWidget(parent)
    , m_controls(std::move(controls))
    , m_onCommand(std::move(onCommand))
{
    m_row = new QWidget;
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(kRowMargin, 0, kRowMargin, 0);
    m_rowLayout->setSpacing(kRegular.spacing);
    for (const EditorToolbarControl &control : m_controls) {
        m_rowLayout->addWidget(buildControl(control), 0, Qt::AlignVCenter);
    }

    // The row is stretched to fill the scroll area, and scrolls sideways only once its own minimum
    // is wider than the viewport. Vertical scrolling is off because the height is fixed.
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent}"));
    scroll->viewport()->setAutoFillBackground(false);
    m_row->setAutoFillBackground(false);
    scroll->setWidget(m_row);

    m_surface = new ViewerTarnelSurface;
    m_surface->setElevation(ViewerTarnelElevation::raised);
    m_surface->setRadius(12);
    m_surface->setPadding(QMargins(kSurfacePadding, 0, kSurfacePadding, 0));
    m_surface->setChild(scroll);
    m_surface->setFixedHeight(kHeight);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_surface);
    setFixedHeight(kHeight);
    setObjectName(QStringLiteral("viewer-editor-toolbar"));
}

QSize EditorToolbar::sizeHint() const
{
    return { toolbarWidth(false), kHeight };
}

QSize EditorToolbar::minimumSizeHint() const
{
    return { toolbarWidth(true), kHeight };
}

// Takes the button and divider widths from the table, not from the widgets' present sizes, so the
// answer for either mode is the same whichever one is on. Padding and margins take 2·4 + 2·6 = 20
// px; three icon buttons then give 20 + 2·2 + 3·40 = 144 regular and 20 + 0 + 3·32 = 116 compact.
// An empty row is 20, since the spacing count is held at zero.
int EditorToolbar::toolbarWidth(bool compact) const
{
    const RowMetrics &metrics = compact ? kCompact : kRegular;
    const int count = m_rowLayout->count();
    int width = 2 * kSurfacePadding + 2 * kRowMargin + metrics.spacing * qMax(0, count - 1);
    for (int i = 0; i < count; ++i) {
        QWidget *part = m_rowLayout->itemAt(i)->widget();
        if (dynamic_cast<EditorToolButton *>(part)) {
            width += metrics.button;
        } else if (qobject_cast<QFrame *>(part)) {
            width += metrics.divider;
        } else if (part) {
            // The gap has only its fixed width; the filled buttons have their hint.
            width += qMax(part->sizeHint().width(), part->minimumWidth());
        }
    }
    return width;
}

void EditorToolbar::setCompact(bool compact)
{
    if (compact == m_compact) {
        return;
    }
    m_compact = compact;
    const RowMetrics &metrics = compact ? kCompact : kRegular;
    m_rowLayout->setSpacing(metrics.spacing);
    for (int i = 0; i < m_rowLayout->count(); ++i) {
        QWidget *part = m_rowLayout->itemAt(i)->widget();
        if (dynamic_cast<EditorToolButton *>(part)) {
            part->setFixedSize(metrics.button, metrics.button);
        } else if (auto *divider = qobject_cast<QFrame *>(part)) {
            divider->setFixedWidth(metrics.divider);
        } else if (qobject_cast<QPushButton *>(part)) {
            // A height of 0 in the table means no limit: the minimum falls to 0 and the maximum
            // rises to Qt's largest size, which undoes an earlier compact 32.
            part->setMinimumHeight(metrics.filledHeight);
            part->setMaximumHeight(metrics.filledHeight ? metrics.filledHeight : QWIDGETSIZE_MAX);
        }
    }
}

void EditorToolbar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Measured against the regular width in both modes, so switching does not move its own
    // threshold: a row of 144 px is compact at 143 and regular at 144.
    setCompact(width() < toolbarWidth(false));
}

QWidget *EditorToolbar::buildControl(const EditorToolbarControl &control)
{
    using Kind = EditorToolbarControl::Kind;
    // Holds its own copy of the control, so a press does not depend on the list's elements. With
    // an empty handler a press does nothing.
    auto press = [this, control] {
        if (m_onCommand) {
            m_onCommand(control);
        }
    };
    QWidget *widget = nullptr;
    switch (control.kind) {
    // Dividers and gaps return early, so their enabled flag and key are ignored.
    case Kind::divider:
        return verticalDivider();
    case Kind::gap: {
        widget = new QWidget;
        widget->setFixedWidth(kGapWidth);
        return widget;
    }
    case Kind::toolButton:
    case Kind::iconButton:
        widget = new EditorToolButton(control.text, control.glyph, control.selected, press);
        break;
    case Kind::filledButton: {
        auto *button = new QPushButton(control.text);
        setViewerButtonKind(button, ViewerButtonKind::filled);
        const ColorScheme &scheme = themeOf(this).colorScheme;
        // The icon is painted once, in the colour the theme has at build time.
        button->setIcon(editorGlyphIcon(control.glyph, scheme.onPrimary, 18));
        button->setIconSize(QSize(18, 18));
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, button, press);
        widget = button;
        break;
    }
    }
    widget->setEnabled(control.enabled);
    if (!control.key.isEmpty()) {
        widget->setObjectName(control.key);
    }
    return widget;
}

QWidget *EditorToolbar::control(const QString &key) const
{
    return findChild<QWidget *>(key);
}

} // namespace korvane
