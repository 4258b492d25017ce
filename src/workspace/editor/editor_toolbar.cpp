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

QWidget *verticalDivider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::VLine);
    line->setFixedSize(13, 28);
    return line;
}

} // namespace

EditorToolbar::EditorToolbar(
    QList<EditorToolbarControl> controls, CommandHandler onCommand, QWidget *parent)
    : QWidget(parent)
    , m_controls(std::move(controls))
    , m_onCommand(std::move(onCommand))
{
    auto *row = new QWidget;
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(6, 0, 6, 0);
    rowLayout->setSpacing(2);
    for (const EditorToolbarControl &control : m_controls) {
        rowLayout->addWidget(buildControl(control), 0, Qt::AlignVCenter);
    }

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent}"));
    scroll->viewport()->setAutoFillBackground(false);
    row->setAutoFillBackground(false);
    scroll->setWidget(row);

    m_surface = new ViewerTarnelSurface;
    m_surface->setElevation(ViewerTarnelElevation::raised);
    m_surface->setRadius(12);
    m_surface->setPadding(QMargins(4, 0, 4, 0));
    m_surface->setChild(scroll);
    m_surface->setFixedHeight(kHeight);
    // Only as wide as its controls; narrower photos scroll the row.
    m_surface->setMaximumWidth(row->sizeHint().width() + 8);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_surface);
    setFixedHeight(kHeight);
    setObjectName(QStringLiteral("viewer-editor-toolbar"));
}

QSize EditorToolbar::sizeHint() const
{
    return { m_surface->maximumWidth(), kHeight };
}

QWidget *EditorToolbar::buildControl(const EditorToolbarControl &control)
{
    using Kind = EditorToolbarControl::Kind;
    auto press = [this, control] {
        if (m_onCommand) {
            m_onCommand(control);
        }
    };
    QWidget *widget = nullptr;
    switch (control.kind) {
    case Kind::divider:
        return verticalDivider();
    case Kind::gap: {
        widget = new QWidget;
        widget->setFixedWidth(6);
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
