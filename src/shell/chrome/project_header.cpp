/*
 * Builds the header bars of project and photo tabs. The crumbs are first made as plain data, then
 * a path widget turns each into an entry, and the path goes into a strip that scrolls sideways on
 * a raised surface. A lock reaches the screen through that data: a locked crumb is made without
 * its action, and its entry then shows a disabled button or plain text. The headers keep no inputs
 * after construction, so a changed state needs a new header.
 */
#include "shell/chrome/project_header.h"

#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_tarnel_surface.h"
#include "look/viewer_theme_scope.h"
#include "shell/chrome/glyph_tool_button.h"
#include "shell/tabs/viewer_open_paths.h"
#include "shell/tree/project_tree_glyphs.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QToolButton>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

// The widest a plain crumb's text may get, in logical pixels, before it is cut with an ellipsis.
constexpr int kPlainCrumbMaxWidth = 260;

// A glyph in a colour of the theme it stands in, looked up when it paints.
class HeaderGlyph : public QWidget
{
public:
    enum class Ink { main, secondary };
    HeaderGlyph(char16_t glyph, Ink ink)
        : m_glyph(glyph)
        , m_ink(ink)
    {
        setFixedSize(20, 20);
        // Mouse events pass through to the widget behind, so the glyph takes no clicks or hover of
        // its own.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme &colors = themeOf(this).colorScheme;
        QPainter painter(this);
        paintMaterialIcon(painter, QRectF(rect()), m_glyph, 18,
            m_ink == Ink::main ? colors.onSurface : colors.onSurfaceVariant);
    }

private:
    char16_t m_glyph;
    Ink m_ink;
};

// A crumb takes the focus and works with Enter as well as Space.
class CrumbButton : public QToolButton
{
public:
    // A tool button takes the focus by Tab alone unless told otherwise; this adds focus by click.
    CrumbButton() { setFocusPolicy(Qt::StrongFocus); }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Both Enter keys end here and are not passed on to the parent widget. `click()` does
        // nothing on a disabled button, so a locked crumb stays inert.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            click();
            return;
        }
        QToolButton::keyPressEvent(event);
    }
};

// A font glyph as a button icon, drawn sharp for the screen's pixel ratio.
QIcon glyphIcon(char16_t glyph, int size, const QColor &color)
{
    // The pixmap holds device pixels while the painter works in logical ones: at a ratio of 2, a
    // size of 18 gives a pixmap of 36 by 36 that is still painted as 18 by 18. Without an
    // application the ratio is taken as 1.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's contents are undefined, so it must be cleared before the glyph is drawn over
    // it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintMaterialIcon(painter, QRectF(0, 0, size, size), glyph, size, color);
    // The painter must let go of the pixmap before the icon takes it.
    painter.end();
    return QIcon(pixmap);
}

// Both headers share this look and differ in key and height. The surface has no parent yet; the
// caller's layout takes it over.
ViewerTarnelSurface *headerSurface(const QString &key, int minimumHeight)
{
    auto *surface = new ViewerTarnelSurface;
    surface->setObjectName(key);
    TarnelSurfaceLook look;
    look.elevation = ViewerTarnelElevation::relief;
    look.radius = 14;
    surface->setLook(look);
    surface->setPadding(QMargins(10, 4, 10, 4));
    surface->setMinimumHeight(minimumHeight);
    return surface;
}

// Wraps the crumbs so that a long path scrolls sideways instead of forcing the header wider.
QScrollArea *scrollingStrip(QWidget *path)
{
    auto *strip = new QScrollArea;
    strip->setFrameShape(QFrame::NoFrame);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The path keeps its own size instead of being fitted to the viewport; fitted, it could be
    // squeezed rather than scrolled. This is why it must be sized by `adjustSize` below.
    strip->setWidgetResizable(false);
    strip->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    strip->viewport()->setAutoFillBackground(false);
    path->adjustSize();
    strip->setWidget(path);
    // `setWidget` turns this property on for the widget it takes, so it has to be turned off after
    // that call, not before.
    path->setAutoFillBackground(false); // the header's surface shows through
    strip->setAutoFillBackground(false);
    // With the vertical bar off, a lower strip would cut the crumbs with no way to reach the rest.
    strip->setMinimumHeight(path->sizeHint().height());
    return strip;
}

} // namespace

// Chooses between a label and a button by the action as well as the place. With no capture
// selected, the project's crumb is last: it is a bold button while it has its action, and plain
// bold text once navigation is locked. A crumb that is not last stays a button even without an
// action.
ViewerBreadcrumbEntry::ViewerBreadcrumbEntry(
    const ViewerBreadcrumbItem &item, bool last, QWidget *parent)
    : QWidget(parent)
    , m_last(last)
{
    const ThemeData &theme = themeOf(parent);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    QFont font = this->font();
    if (last) {
        font.setPixelSize(15);
        font.setBold(true);
    }
    if (last && !item.action) {
        if (item.icon) {
            layout->addWidget(new HeaderGlyph(*item.icon, HeaderGlyph::Ink::main));
        }
        auto *text = new QLabel;
        text->setObjectName(item.key);
        text->setFont(font);
        text->setMaximumWidth(kPlainCrumbMaxWidth);
        // The text is measured in the same font the label uses, otherwise the cut would not match
        // the width limit. The tooltip keeps the full name.
        text->setText(
            QFontMetrics(font).elidedText(item.label, Qt::ElideRight, kPlainCrumbMaxWidth));
        text->setToolTip(item.label);
        layout->addWidget(text);
        m_content = text;
        return;
    }
    auto *button = new CrumbButton;
    button->setObjectName(item.key);
    button->setAutoRaise(true);
    button->setMinimumHeight(32);
    button->setFont(font);
    button->setText(item.label);
    button->setToolTip(item.label);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    if (item.icon) {
        // The colour is fixed into the pixmap here, while a `HeaderGlyph` looks its colour up at
        // each paint.
        button->setIcon(glyphIcon(*item.icon, 18, theme.colorScheme.primary));
        button->setIconSize(QSize(18, 18));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    button->setEnabled(bool(item.action));
    // An empty function is not connected, since calling one throws. The button is also the
    // connection's context, so the connection ends with it.
    if (item.action) {
        QObject::connect(button, &QToolButton::clicked, button, item.action);
    }
    layout->addWidget(button);
    m_content = button;
}

// The cast gives null for a label, so plain text counts as not clickable, and so does a disabled
// button.
bool ViewerBreadcrumbEntry::isClickable() const
{
    auto *button = qobject_cast<QToolButton *>(m_content);
    return button && button->isEnabled();
}

ViewerBreadcrumbPath::ViewerBreadcrumbPath(
    const QList<ViewerBreadcrumbItem> &items, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"viewer-breadcrumb-path"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    // Three items give three entries with two chevrons between them; an empty list gives an empty
    // row. Just the entry at `size() - 1` is told it is last.
    for (int index = 0; index < items.size(); ++index) {
        if (index > 0) {
            row->addWidget(new HeaderGlyph(treeGlyphs::chevronRight, HeaderGlyph::Ink::secondary));
        }
        row->addWidget(new ViewerBreadcrumbEntry(items.at(index), index == items.size() - 1, this));
    }
    // The fixed policy stops a layout from stretching the path beyond its size hint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

HeaderMetric::HeaderMetric(char16_t icon, qint64 count, const QString &label, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_count(QString::number(count))
{
    setToolTip(label);
    setAccessibleName(label);
    // The width depends on the count's text, which the initializer list has already set by now.
    setFixedSize(sizeHint());
}

QSize HeaderMetric::sizeHint() const
{
    QFont bold = font();
    bold.setBold(true);
    // The 34 covers the 28 before the text and 6 after it. A count 30 wide gives a chip 64 wide,
    // and `paintEvent` then has 64 - 32 = 32 for the text, which leaves 4 free at the right edge.
    return { 34 + QFontMetrics(bold).horizontalAdvance(m_count), 28 };
}

void HeaderMetric::paintEvent(QPaintEvent *)
{
    const ColorScheme &colors = themeOf(this).colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colors.outlineVariant, 1));
    painter.setBrush(colors.surfaceContainerLow);
    // The half-pixel inset puts the one-pixel outline on whole pixels and keeps it inside the
    // widget. A radius of 14 on a height of 28 rounds the ends fully.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    paintMaterialIcon(painter, QRectF(6, 4, 20, 20), m_icon, 16, colors.primary);
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(colors.onSurface);
    painter.drawText(QRectF(28, 0, width() - 32, height()), Qt::AlignVCenter, m_count);
}

// Each crumb's action is copied from the inputs or left empty by a lock. The first two follow the
// library lock and the rest the navigation lock, so one group can be clickable while the other is
// not.
QList<ViewerBreadcrumbItem> projectBreadcrumbItems(const ProjectHeaderInputs &inputs)
{
    const auto unless = [](bool locked, std::function<void()> action) {
        return locked ? std::function<void()>() : action;
    };
    QList<ViewerBreadcrumbItem> items{
        { u"Domov"_s, treeGlyphs::home, u"viewer-breadcrumb-home"_s,
            unless(inputs.libraryLocked, inputs.onShowLibrary) },
        { u"Projekti"_s, std::nullopt, u"viewer-breadcrumb-projects"_s,
            unless(inputs.libraryLocked, inputs.onShowLibrary) },
        { inputs.package.project.name, std::nullopt, u"viewer-breadcrumb-project"_s,
            unless(inputs.navigationLocked, inputs.onShowProjectOverview) },
    };
    if (!inputs.selectedCapture) {
        return items;
    }
    const KorvaneCapture &capture = inputs.selectedCapture->capture;
    if (capture.floorLevelId) {
        // Looks for the capture's floor by id and stops at the first match. An id that matches no
        // level adds no floor crumb, and the capture then follows the project directly.
        for (const KorvaneFloorLevel &level : inputs.package.project.floorLevels) {
            if (level.id != *capture.floorLevelId) {
                continue;
            }
            std::function<void()> showFloor;
            // Wrapping an absent callback would give an action that looks present, so the crumb
            // would be enabled and its click would throw. `showFloor` stays empty instead.
            if (inputs.onShowFloorOverview) {
                // The callback and the id are copied, because the action outlives the loop and may
                // outlive the inputs.
                showFloor = [show = inputs.onShowFloorOverview, id = level.id] { show(id); };
            }
            items.append({ level.name, std::nullopt, u"viewer-breadcrumb-floor"_s,
                unless(inputs.navigationLocked, showFloor) });
            break;
        }
    }
    // The capture is the place already shown, so it has no action and, being last, becomes plain
    // text.
    items.append({ capture.displayPhotoName(),
        capture.kind == KorvaneCaptureKind::floorPlan ? treeGlyphs::map : treeGlyphs::photo,
        u"viewer-breadcrumb-capture"_s, {} });
    return items;
}

ProjectHeader::ProjectHeader(const ProjectHeaderInputs &inputs, QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    ViewerTarnelSurface *surface = headerSurface(u"viewer-project-breadcrumbs"_s, 48);
    outer->addWidget(surface);
    auto *bar = new QWidget;
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The stretch of 1 gives the crumbs the width that the switch and the counters leave over.
    row->addWidget(
        scrollingStrip(new ViewerBreadcrumbPath(projectBreadcrumbItems(inputs), this)), 1);

    // The glyph and the tooltip name the view a click leads to, not the one shown: with the grid
    // shown, the button offers the photo.
    QToolButton *grid =
        makeGlyphToolButton(inputs.gridShown ? treeGlyphs::photo : treeGlyphs::gridView,
            inputs.gridShown ? u"Pogled fotografije"_s : u"Pogled mreže"_s,
            u"viewer-project-grid-toggle"_s, QSize(36, 36), 20);
    grid->setCheckable(true);
    grid->setChecked(inputs.gridShown);
    grid->setEnabled(!inputs.navigationLocked && bool(inputs.onToggleGrid));
    if (inputs.onToggleGrid) {
        // The page shows the new state in the next header; the button does not flip itself.
        QObject::connect(grid, &QToolButton::clicked, grid,
            [grid, checked = inputs.gridShown, toggle = inputs.onToggleGrid] {
                // A checkable button has already flipped when `clicked` arrives, so the shown
                // state is put back first. `toggle` runs last because it may lead to this header
                // being replaced.
                grid->setChecked(checked);
                toggle();
            });
    }
    row->addWidget(grid);
    row->addWidget(
        new HeaderMetric(treeGlyphs::folder, inputs.package.folders.size(), u"Mape"_s, this));
    row->addWidget(
        new HeaderMetric(treeGlyphs::room, inputs.package.spaces.size(), u"Prostori"_s, this));
    row->addWidget(new HeaderMetric(
        treeGlyphs::photo, inputs.captureCount, u"Fotografije in tlorisi"_s, this));
    surface->setChild(bar);
}

QString headerPixelSizeText(qint64 width, qint64 height)
{
    return QString::number(width) + u'×' + QString::number(height);
}

StandaloneImageHeader::StandaloneImageHeader(const QString &photoPath, const ViewerCapture &capture,
    bool libraryLocked, std::function<void()> onShowLibrary, QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    ViewerTarnelSurface *surface = headerSurface(u"viewer-standalone-breadcrumbs"_s, 54);
    surface->setFixedHeight(54);
    outer->addWidget(surface);
    auto *bar = new QWidget;
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    // The file's crumb has no action and is last, so it is plain text. A locked library leaves the
    // home crumb in place as a disabled button.
    const QList<ViewerBreadcrumbItem> items{
        { u"Domov"_s, treeGlyphs::home, u"viewer-breadcrumb-home"_s,
            libraryLocked ? std::function<void()>() : onShowLibrary },
        { fileNameOf(photoPath), treeGlyphs::image, u"viewer-breadcrumb-standalone-image"_s, {} },
    };
    row->addWidget(scrollingStrip(new ViewerBreadcrumbPath(items, this)), 1);
    // The size comes from the capture's stored width and height; the photo is not opened here.
    auto *size =
        new QLabel(headerPixelSizeText(capture.capture.imageWidth, capture.capture.imageHeight));
    size->setObjectName(u"viewer-standalone-image-size"_s);
    row->addWidget(size);
    surface->setChild(bar);
}

} // namespace korvane
