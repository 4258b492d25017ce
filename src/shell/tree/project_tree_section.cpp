/*
 * Draws the sections of the project tree and turns mouse, keyboard and drag events on them into
 * calls of handlers set from outside. A label paints its icon and caption and lets the mouse
 * through, so clicks land on the title row that holds it. The section watches that row with an
 * event filter, flips the body's visibility there and then reports the new state. Drags are judged
 * by the capture id in their mime data and by the accepts handler, which is asked afresh at the
 * enter, move and drop stages.
 */
#include "shell/tree/project_tree_section.h"

#include "base/guarded_call.h"
#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"
#include "markers/icon_widgets/tarnel_expansion_icon.h"
#include "markers/icon_widgets/tarnel_icon.h"
#include "markers/room_icons/viewer_room_icon.h"
#include "shell/tree/project_tree_capture_tile.h"
#include "shell/tree/project_tree_glyphs.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace korvane {

namespace {

constexpr int kTitleRowHeight = 42;
constexpr int kSectionIconSize = 16;

} // namespace

ProjectTreeSectionLabel *ProjectTreeSectionLabel::room(const QString &text, int depth,
    const std::optional<QString> &iconKey, const std::optional<QString> &iconSvg)
{
    ViewerRoomIconOptions options;
    options.roomName = text;
    options.size = kSectionIconSize;
    options.iconKey = iconKey;
    options.iconSvg = iconSvg;
    return new ProjectTreeSectionLabel(text, new ViewerRoomIcon(options), depth);
}

ProjectTreeSectionLabel *ProjectTreeSectionLabel::glyph(
    const QString &text, char16_t glyph, int depth)
{
    TarnelIconOptions options;
    options.glyph = MaterialIcon{ glyph };
    options.size = kSectionIconSize;
    return new ProjectTreeSectionLabel(text, new TarnelIcon(options), depth);
}

ProjectTreeSectionLabel::ProjectTreeSectionLabel(const QString &text, QWidget *icon, int depth)
    : m_text(text)
    , m_icon(icon)
    , m_depth(depth)
{
    setToolTip(text);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setMinimumHeight(kTitleRowHeight);
    // Reparenting ties the icon's lifetime to the label. No layout holds the icon, so its size is
    // set here and its place in resizeEvent.
    m_icon->setParent(this);
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_icon->resize(kSectionIconSize, kSectionIconSize);
}

void ProjectTreeSectionLabel::resizeEvent(QResizeEvent *)
{
    // Centred across, fixed from the top: at a width of 80 the icon starts at x = 32 and covers y
    // 5 to 21, just above the caption box that paintEvent starts at 22.
    m_icon->move((width() - kSectionIconSize) / 2, 5);
}

void ProjectTreeSectionLabel::paintEvent(QPaintEvent *)
{
    const ThemeData &theme = themeOf(this);
    QPainter painter(this);
    QFont font = this->font();
    font.setPixelSize(12);
    font.setWeight(m_depth == 0 ? QFont::Bold : QFont::Medium);
    painter.setFont(font);
    painter.setPen(theme.colorScheme.onSurface);
    // The box keeps 2 px free on both sides, and the text is cut to that same width: a label 80 px
    // wide leaves 76 px for the caption.
    const QRectF textBox(2, 22, width() - 4, 16);
    painter.drawText(textBox, Qt::AlignCenter,
        painter.fontMetrics().elidedText(m_text, Qt::ElideRight, int(textBox.width())));
}

ProjectTreeSection::ProjectTreeSection(
    const QString &key, QWidget *title, int indent, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(key);
    m_titleRow = new QWidget(this);
    m_titleRow->setObjectName(key + QStringLiteral("-title"));
    m_titleRow->setMinimumHeight(kTitleRowHeight);
    // Without focus the row would get no key presses, and the event filter could not open the
    // section from the keyboard.
    m_titleRow->setFocusPolicy(Qt::StrongFocus);
    m_titleRow->setCursor(Qt::PointingHandCursor);
    m_titleRow->installEventFilter(this);
    auto *row = new QHBoxLayout(m_titleRow);
    // The indent moves the title's content only, not the body: an indent of 12 gives a left margin
    // of 16.
    row->setContentsMargins(4 + indent, 0, 4, 0);
    row->setSpacing(0);
    title->setParent(m_titleRow);
    row->addWidget(title, 1);
    auto *chevron = new TarnelExpansionIcon(m_titleRow);
    // A click on the chevron falls through to the title row and toggles the section like a click
    // on the title.
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(chevron);

    m_body = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 4);
    m_bodyLayout->setSpacing(2);
    // Matches the initial m_open of false. A hidden body takes no room in the column, yet keeps
    // its rows.
    m_body->hide();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(0);
    column->addWidget(m_titleRow);
    column->addWidget(m_body);
}

void ProjectTreeSection::setOpen(bool open)
{
    // The visibility is applied on every call, but the signal goes out only on a real change,
    // after m_open is set, so a slot that reads isOpen() gets the new value. m_toggled is not
    // called here: it hears of user input only, not of sections opened by code.
    m_body->setVisible(open);
    if (m_open != open) {
        m_open = open;
        Q_EMIT expandedChanged(open);
    }
}

void ProjectTreeSection::setMarked(bool marked)
{
    if (m_marked != marked) {
        m_marked = marked;
        update();
    }
}

void ProjectTreeSection::setFrame(Frame frame)
{
    m_frame = frame;
    update();
}

void ProjectTreeSection::setDropActions(DropActions actions)
{
    m_drop = std::move(actions);
    // The section takes drops only while an accepts handler is set; actions without one switch
    // them off. The test reads m_drop because the parameter has been moved from.
    setAcceptDrops(bool(m_drop.accepts));
}

void ProjectTreeSection::setMenuRequested(std::function<void(QPointF)> requested)
{
    m_menuRequested = std::move(requested);
}

void ProjectTreeSection::paintEvent(QPaintEvent *)
{
    const ColorScheme &colors = themeOf(this).colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 2 px pen of a marked section straddles the path, so an inset of 1 px keeps the whole
    // stroke inside the widget.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    // The mark wins over the frame, which shows again once the mark is cleared.
    if (m_marked) {
        painter.setPen(QPen(colors.primary, 2));
        painter.setBrush(colors.primaryContainer);
    } else if (m_frame == Frame::outline) {
        painter.setPen(QPen(colors.outlineVariant, 1));
        painter.setBrush(Qt::NoBrush);
    } else if (m_frame == Frame::faint) {
        QColor faint = colors.primary;
        faint.setAlphaF(0.18);
        painter.setPen(QPen(faint, 1));
        painter.setBrush(Qt::NoBrush);
    } else {
        return;
    }
    painter.drawRoundedRect(box, 12, 12);
}

bool ProjectTreeSection::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_titleRow) {
        return false;
    }
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // Toggled first, so the handler receives the state after the click: a closed section
        // reports true.
        setOpen(!m_open);
        if (m_toggled) {
            m_toggled(m_open);
        }
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            setOpen(!m_open);
            if (m_toggled) {
                m_toggled(m_open);
            }
            return true;
        }
    }
    return false;
}

void ProjectTreeSection::dragEnterEvent(QDragEnterEvent *event)
{
    const std::optional<QString> id = projectTreeDraggedCaptureId(event->mimeData());
    if (!id || !m_drop.accepts) {
        event->ignore();
        return;
    }
    // Marked while over it even where the drop is refused, so the user sees where it is.
    if (m_drop.over) {
        m_drop.over(*id);
    }
    if (m_drop.accepts(*id)) {
        event->acceptProposedAction();
    } else {
        // Accepting the event while ignoring the action keeps this widget the drag's target. An
        // ignored enter would bring no leave event, and what the over handler marked would stay
        // marked.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
    }
}

void ProjectTreeSection::dragMoveEvent(QDragMoveEvent *event)
{
    const std::optional<QString> id = projectTreeDraggedCaptureId(event->mimeData());
    // One drag can ask this many times, so the accepts handler has to be quick.
    if (id && m_drop.accepts && m_drop.accepts(*id)) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void ProjectTreeSection::dragLeaveEvent(QDragLeaveEvent *)
{
    if (m_drop.left) {
        m_drop.left();
    }
}

void ProjectTreeSection::dropEvent(QDropEvent *event)
{
    const std::optional<QString> id = projectTreeDraggedCaptureId(event->mimeData());
    if (!id || !m_drop.accepts || !m_drop.accepts(*id)) {
        event->ignore();
        // Qt sends no leave event after a drop, so a refused one has to report the end of the drag
        // itself.
        if (m_drop.left) {
            m_drop.left();
        }
        return;
    }
    // The event is answered before the handler runs, and nothing touches this object afterwards,
    // as it may be gone by then.
    event->acceptProposedAction();
    if (m_drop.dropped) {
        callCopy(m_drop.dropped, *id); // a copy: the drop rebuilds the tree, this section too
    }
}

void ProjectTreeSection::contextMenuEvent(QContextMenuEvent *event)
{
    if (m_menuRequested) {
        // The handler gets the position in the coordinates of the top-level window, not of this
        // section.
        m_menuRequested(mapTo(window(), QPointF(event->pos())));
        event->accept();
    }
}

} // namespace korvane
