/*
 * Draws one photo tile and turns mouse and key input into calls on the grid. The tile holds no
 * selection logic: it reports its id with clickTile, toggleTileCheck or openPhotoMenu, and the
 * grid answers through setState, which stores the mark and repaints. The photo, the name and the
 * check box are child widgets placed by hand in resizeEvent, while paintEvent draws just the
 * rounded background and border behind them.
 */
#include "library/viewer_unorganized_tile.h"

#include "canvas/capture_thumbnail.h"
#include "canvas/viewer_source_image.h"
#include "library/viewer_unorganized_grid.h"
#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_text_label.h"
#include "look/viewer_theme_scope.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace korvane {

namespace {

constexpr qreal kRadius = 14;
constexpr int kPadding = 8;
constexpr int kNameHeight = 26;
constexpr char16_t kImageGlyph = 0xe3f4; // Material "image"

} // namespace

ViewerUnorganizedTile::ViewerUnorganizedTile(
    ViewerUnorganizedGrid *grid, const QString &id, const ViewerCapture &photo, QWidget *parent)
    : QWidget(parent)
    , m_grid(grid)
    , m_id(id)
{
    setObjectName(QStringLiteral("viewer-unorganized-open-") + id);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(photo.capture.displayPhotoName());
    m_image = new ViewerSourceImage(photo.sourcePath, ThumbnailFit::cover, kDecodeWidth, this);
    // The theme is looked up when the icon is painted, not when the tile is built.
    m_image->setErrorPainter([this](QPainter &painter, const QRectF &box) {
        paintMaterialIcon(
            painter, box, kImageGlyph, 36, themeOf(this).colorScheme.onSurfaceVariant);
    });
    // Presses on the photo, and on the name below, fall through to the tile, whose own mouse
    // handlers then see them.
    m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
    const ThemeData &theme = themeOf(this);
    TextStyle nameStyle = theme.textTheme.bodyMedium.value_or(TextStyle{});
    m_name = new ViewerTextLabel(photo.capture.displayPhotoName(),
        nameStyle.withColor(theme.colorScheme.onSurface), 1, this);
    m_name->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_check = new QCheckBox(this);
    m_check->setObjectName(QStringLiteral("viewer-unorganized-select-") + id);
    m_check->setFocusPolicy(Qt::NoFocus); // Tab reaches the tile; Space there toggles it
    m_check->setAccessibleName(QStringLiteral("Označi ") + photo.capture.displayPhotoName());
    // QCheckBox has already flipped itself when clicked arrives, so the flip is undone first. The
    // clicked signal does not fire for setChecked, so neither this call nor setState loops back
    // here.
    connect(m_check, &QCheckBox::clicked, this, [this] {
        // The grid decides; the box then shows what it decided.
        m_check->setChecked(m_marked);
        m_grid->toggleTileCheck(m_id);
    });
}

void ViewerUnorganizedTile::setState(bool marked, bool checkable, bool enabled)
{
    m_marked = marked;
    m_check->setVisible(checkable);
    m_check->setChecked(marked);
    m_check->setEnabled(enabled);
    update();
}

void ViewerUnorganizedTile::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A tile of 200 by 236 gives a photo of 184 by 194 at (8, 8). QRect::bottom() is then 201, so
    // the name starts at 206, is 22 high and ends 8 above the tile's lower edge.
    const QRect photo(
        kPadding, kPadding, width() - 2 * kPadding, height() - 2 * kPadding - kNameHeight);
    m_image->setGeometry(photo);
    m_name->setGeometry(kPadding + 2, photo.bottom() + 5, photo.width() - 4, kNameHeight - 4);
    const QSize check = m_check->sizeHint();
    m_check->setGeometry(
        photo.right() - check.width() - 6, photo.top() + 6, check.width(), check.height());
    // The box overlaps the photo, so it has to be stacked above it.
    m_check->raise();
}

void ViewerUnorganizedTile::paintEvent(QPaintEvent *)
{
    const ColorScheme &colors = themeOf(this).colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so the inset of one pixel keeps a border two pixels wide
    // inside the widget.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor border = m_marked ? colors.primary : colors.outlineVariant;
    if (hasFocus()) {
        border = colors.primary;
    }
    painter.setPen(QPen(border, m_marked || hasFocus() ? 2 : 1));
    painter.setBrush(m_marked ? colors.primaryContainer : colors.surface);
    painter.drawRoundedRect(box, kRadius, kRadius);
}

void ViewerUnorganizedTile::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();
        // The menu opens on the press, and its point is translated because openPhotoMenu expects
        // the grid's coordinates.
        m_grid->openPhotoMenu(m_id, m_grid->mapFrom(this, event->position().toPoint()));
        return;
    }
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void ViewerUnorganizedTile::mouseReleaseEvent(QMouseEvent *event)
{
    // Dragging off the tile before letting go cancels the click.
    const bool clicked = m_pressed && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (clicked) {
        m_grid->clickTile(m_id, event->modifiers());
    }
}

void ViewerUnorganizedTile::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_grid->clickTile(m_id, event->modifiers());
        return;
    case Qt::Key_Space:
        // The box is hidden when the tile is not checkable; Space then does the same as Enter.
        if (m_check->isVisible()) {
            m_grid->toggleTileCheck(m_id);
        } else {
            m_grid->clickTile(m_id, event->modifiers());
        }
        return;
    case Qt::Key_Menu:
        // A key press has no pointer position, so the menu opens at the tile's centre.
        m_grid->openPhotoMenu(m_id, m_grid->mapFrom(this, rect().center()));
        return;
    default:
        // The base class ignores keys it does not use, which lets them travel on to the parent
        // widget.
        QWidget::keyPressEvent(event);
    }
}

} // namespace korvane
