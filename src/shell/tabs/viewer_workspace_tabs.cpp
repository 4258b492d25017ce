/*
 * Shows the open tabs as a row of self-painted entries that scrolls sideways. setTabs() takes the
 * whole list, keeps one entry widget per tab id, puts them in order and queues a scroll to the
 * active entry when the selection or the number of tabs changed. Clicks and keys go the other way:
 * an entry signals the strip, which looks up the tab's present index and emits a request. The
 * strip marks no other tab as selected by itself; that waits for the next setTabs().
 */
#include "shell/tabs/viewer_workspace_tabs.h"

#include "look/accessibility_settings.h"
#include "look/material_icons.h"
#include "look/measured_text.h"
#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolButton>
#include <QVariantAnimation>

#include <algorithm>

namespace korvane {

namespace {

// These measures are shared by sizeHint(), textRect(), resizeEvent() and paintEvent(), which must
// agree on them. Around the text an entry needs 12 + 17 + 8 + 30 + 4 = 71 pixels, and 13 more for
// the dot of unsaved edits.
constexpr int kEntryGap = 4;
constexpr int kPaddingLeft = 12;
constexpr int kPaddingRight = 4;
constexpr int kTabIconSize = 17;
constexpr int kIconGap = 8;
constexpr int kDotGap = 6;
constexpr int kDotSize = 7;
constexpr int kCloseWidth = 30;
constexpr int kCloseHeight = 36;
constexpr qreal kRadius = 12;

constexpr char16_t kFolderGlyph = 0xe2c7;
constexpr char16_t kImageGlyph = 0xe3f4;

// Announces an entry as a page tab with its selected state.
class TabEntryAccessible : public QAccessibleWidget
{
public:
    explicit TabEntryAccessible(ViewerWorkspaceTabEntry *entry)
        : QAccessibleWidget(entry, QAccessible::PageTab)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name) {
            // Built when asked, so the name carries the note and the unsaved state of that moment.
            return entry()->accessibleLabel();
        }
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = entry()->isSelected();
        return state;
    }

private:
    ViewerWorkspaceTabEntry *entry() const
    {
        // The cast holds because the constructor accepts no other kind of widget.
        return static_cast<ViewerWorkspaceTabEntry *>(widget());
    }
};

QAccessibleInterface *tabEntryAccessible(const QString &, QObject *object)
{
    if (auto *entry = qobject_cast<ViewerWorkspaceTabEntry *>(object)) {
        return new TabEntryAccessible(entry);
    }
    // Null tells Qt that this object is not ours, and it goes on to its other factories.
    return nullptr;
}

void installTabAccessibleFactory()
{
    // Each entry's constructor calls this function; the static makes the installation happen once.
    static const bool installed = [] {
        QAccessible::installFactory(tabEntryAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

bool animationsLeftOut()
{
    const std::optional<AccessibilityFlags> flags = AccessibilitySettings::instance()->flags();
    // Flags that are not set count as animations allowed.
    return flags && flags->disableAnimations;
}

// The heavier weight makes a selected title wider, so measuring, fitting and painting all have to
// take the font from here.
QFont titleFont(const QFont &base, bool selected)
{
    QFont font = base;
    font.setWeight(selected ? QFont::DemiBold : QFont::Normal);
    return font;
}

} // namespace

ViewerWorkspaceTabs::ViewerWorkspaceTabs(QWidget *parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("viewer-workspace-tabs"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    // Made without a parent, as setWidget() below hands it over to the scroll area.
    m_row = new QWidget;
    m_row->setAutoFillBackground(false);
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(kEntryGap);
    // The stretch stays behind the entries, which are inserted before it, and keeps them at the
    // left when the row is wider than they need.
    m_rowLayout->addStretch(1);
    setWidget(m_row);
    // The strip lies on the page's backdrop (the scroll area fills its widget otherwise).
    m_row->setAutoFillBackground(false);
}

// The ids must differ from each other: two tabs with one id would share a single entry. An index
// outside the list leaves no entry selected.
void ViewerWorkspaceTabs::setTabs(const QList<Tab> &tabs, int activeIndex)
{
    // Taken before the members are overwritten, since selectedId() reads the list and the index
    // that are replaced next.
    const QString previousId = selectedId();
    const qsizetype previousCount = m_tabs.size();
    m_tabs = tabs;
    m_activeIndex = activeIndex;

    // Entries of ids no longer listed go; the others are kept and put in the new order.
    QSet<QString> ids;
    for (const Tab &tab : tabs) {
        ids.insert(tab.id);
    }
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (!ids.contains(it.key())) {
            delete it.value();
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        const Tab &tab = tabs.at(i);
        // For a new id the lookup adds an empty slot, and the assignment through this reference
        // fills it. A known id keeps its widget, and with it the keyboard focus and the
        // connections.
        ViewerWorkspaceTabEntry *&entry = m_entries[tab.id];
        if (!entry) {
            entry = new ViewerWorkspaceTabEntry(m_row);
            const QString id = tab.id;
            // The index is looked up at the moment of the tap: tabs before it may have gone.
            const auto indexOf = [this, id] {
                for (qsizetype j = 0; j < m_tabs.size(); ++j) {
                    if (m_tabs.at(j).id == id) {
                        return int(j);
                    }
                }
                return -1;
            };
            connect(entry, &ViewerWorkspaceTabEntry::selectRequested, this, [this, indexOf] {
                // An index of -1 means the tab is no longer listed. Such a request is dropped, as
                // is one made while the strip is disabled.
                if (isEnabled() && indexOf() >= 0) {
                    Q_EMIT activateRequested(indexOf());
                }
            });
            connect(entry, &ViewerWorkspaceTabEntry::closeRequestedByUser, this, [this, indexOf] {
                if (isEnabled() && indexOf() >= 0) {
                    Q_EMIT closeRequested(indexOf());
                }
            });
        }
        entry->setTab(tab, i == activeIndex);
        // Positions before i already hold their final entries, so one pass sorts the row: from A,
        // B, C to C, A, B the first step moves C to the front and the others then stay in place.
        m_rowLayout->removeWidget(entry);
        m_rowLayout->insertWidget(int(i), entry);
        entry->show();
    }
    // The keyboard walks the entries in strip order.
    for (qsizetype i = 1; i < tabs.size(); ++i) {
        setTabOrder(m_entries.value(tabs.at(i - 1).id), m_entries.value(tabs.at(i).id));
    }
    // A change of title, note or unsaved mark alone does not scroll, so a strip the user has moved
    // stays where it is.
    if (selectedId() != previousId || tabs.size() != previousCount) {
        scheduleReveal();
    }
}

ViewerWorkspaceTabEntry *ViewerWorkspaceTabs::entryAt(int index) const
{
    // Answers null for an index outside the list, including -1 for no active tab.
    return index >= 0 && index < m_tabs.size() ? m_entries.value(m_tabs.at(index).id) : nullptr;
}

QString ViewerWorkspaceTabs::selectedId() const
{
    return m_activeIndex >= 0 && m_activeIndex < m_tabs.size() ? m_tabs.at(m_activeIndex).id
                                                               : QString();
}

void ViewerWorkspaceTabs::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    // A reveal requested while the strip was hidden does nothing, so the first show asks for one
    // again. Later shows keep the scroll position.
    if (!m_shownOnce) {
        m_shownOnce = true;
        scheduleReveal();
    }
}

// After the frame: the entries have their places by then.
void ViewerWorkspaceTabs::scheduleReveal()
{
    // Several requests in one turn of the event loop end in a single scroll.
    if (m_revealQueued) {
        return;
    }
    m_revealQueued = true;
    QMetaObject::invokeMethod(
        this, [this] { flushReveal(); }, Qt::QueuedConnection);
}

void ViewerWorkspaceTabs::flushReveal()
{
    // If the reveal has already been flushed by the time the queued call arrives, the flag is off
    // and the call does nothing.
    if (!m_revealQueued) {
        return;
    }
    m_revealQueued = false;
    reveal();
}

void ViewerWorkspaceTabs::reveal()
{
    ViewerWorkspaceTabEntry *entry = entryAt(m_activeIndex);
    if (!isVisible() || !entry) {
        return;
    }
    // The entries' places and the scroll range as they are after this configuration.
    m_row->layout()->activate();
    // The row gets its full width now, so that the scroll bar's range is up to date before the
    // target is limited to it. A row that fits takes the viewport's width and leaves nothing to
    // scroll.
    m_row->resize(std::max(viewport()->width(), m_row->sizeHint().width()), viewport()->height());
    QScrollBar *bar = horizontalScrollBar();
    const int centre = entry->geometry().center().x();
    // Puts the entry in the middle where the range allows. With a viewport 600 wide, a centre at
    // 900 gives 600; a centre at 100 would give -200 and is held at the minimum.
    const int target = std::clamp(centre - viewport()->width() / 2, bar->minimum(), bar->maximum());
    ++m_revealCount;
    // A scroll still running would go on setting its own values over the new target.
    if (m_scroll) {
        m_scroll->stop();
    }
    if (animationsLeftOut() || target == bar->value()) {
        bar->setValue(target);
        return;
    }
    // Made once and reused, so that the connection below exists only once.
    if (!m_scroll) {
        m_scroll = new QVariantAnimation(this);
        m_scroll->setDuration(revealMilliseconds);
        m_scroll->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_scroll, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { horizontalScrollBar()->setValue(value.toInt()); });
    }
    // Starts from where the bar is now, so a scroll that was interrupted goes on without a jump.
    m_scroll->setStartValue(bar->value());
    m_scroll->setEndValue(target);
    m_scroll->start();
}

QSize ViewerWorkspaceTabs::sizeHint() const
{
    return { ViewerWorkspaceTabEntry::minimumEntryWidth, ViewerWorkspaceTabEntry::entryHeight };
}

QSize ViewerWorkspaceTabs::minimumSizeHint() const
{
    // The width may shrink to nothing because the entries scroll, but the height must hold a whole
    // entry.
    return { 0, ViewerWorkspaceTabEntry::entryHeight };
}

ViewerWorkspaceTabEntry::ViewerWorkspaceTabEntry(QWidget *parent)
    : QWidget(parent)
{
    installTabAccessibleFactory();
    setObjectName(QStringLiteral("viewer-workspace-tab"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(entryHeight);
    // As wide as its content asks: the strip scrolls rather than squeezing its entries.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The button is a child that takes its own clicks, so closing a tab does not select it as
    // well.
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("viewer-workspace-tab-close"));
    m_close->setAutoRaise(true);
    m_close->setFixedSize(kCloseWidth, kCloseHeight);
    m_close->setFont(materialIconFont(16));
    m_close->setText(QString(QChar(materialIcons::close)));
    m_close->setStyleSheet(QStringLiteral("QToolButton { padding: 0; border: none; }"));
    connect(m_close, &QToolButton::clicked, this, [this] { Q_EMIT closeRequestedByUser(); });
}

void ViewerWorkspaceTabEntry::setTab(const ViewerWorkspaceTab &tab, bool selected)
{
    // Compared before the members are replaced. A rebuild that leaves this tab as it was then
    // causes no new layout, repaint or announcement.
    const bool changed = !(tab == m_tab) || selected != m_selected;
    m_tab = tab;
    m_selected = selected;
    setToolTip(tab.note.isEmpty() ? tab.title : tab.title + u'\n' + tab.note);
    setAccessibleName(accessibleLabel());
    m_close->setToolTip(QStringLiteral("Zapri ") + tab.title);
    m_close->setAccessibleName(QStringLiteral("Zapri ") + tab.title);
    if (changed) {
        // Title, note, unsaved dot and the weight of a selected title all change the width, so the
        // row has to ask for the size again.
        updateGeometry();
        update();
        if (QAccessible::isActive()) {
            QAccessibleEvent event(this, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
    }
}

// Says in words what is otherwise only painted: a tab "Klet" with a note and unsaved edits reads
// "Klet, Obnovljeni osnutek, neshranjene spremembe".
QString ViewerWorkspaceTabEntry::accessibleLabel() const
{
    QString label = m_tab.title;
    if (!m_tab.note.isEmpty()) {
        label += QStringLiteral(", ") + m_tab.note;
    }
    if (m_tab.dirty) {
        label += QStringLiteral(", neshranjene spremembe");
    }
    return label;
}

QSize ViewerWorkspaceTabEntry::sizeHint() const
{
    // The wider of the two lines decides. A text of 100 pixels asks for 171, or 184 with the dot,
    // before the limits are applied; text beyond the maximum is fitted when painted.
    const int text = std::max(lineWidth(titleFont(font(), m_selected), m_tab.title),
        m_tab.note.isEmpty() ? 0 : lineWidth(noteFont(), m_tab.note));
    int natural = kPaddingLeft + kTabIconSize + kIconGap + text + kCloseWidth + kPaddingRight;
    if (m_tab.dirty) {
        natural += kDotGap + kDotSize;
    }
    return { std::clamp(natural, minimumEntryWidth, maximumEntryWidth), entryHeight };
}

QString ViewerWorkspaceTabEntry::shownTitle() const
{
    // Fitted with the very font that paintEvent() sets, or the line could run past its column.
    return fittedLine(titleFont(font(), m_selected), m_tab.title, textRect().width());
}

QString ViewerWorkspaceTabEntry::shownNote() const
{
    return m_tab.note.isEmpty() ? QString()
                                : fittedLine(noteFont(), m_tab.note, textRect().width());
}

QFont ViewerWorkspaceTabEntry::noteFont() const
{
    TextStyle fallback;
    // Used when the theme has no style for small labels.
    fallback.size = 11;
    return themeOf(this).textTheme.labelSmall.value_or(fallback).font();
}

// The column of the title and the note, between the icon and the dot or the close button.
QRect ViewerWorkspaceTabEntry::textRect() const
{
    // An entry 200 wide has its text from 37 to 166, or to 153 with the dot. The width is held at
    // 0 when an entry is narrower than its fixed parts.
    const int left = kPaddingLeft + kTabIconSize + kIconGap;
    int right = width() - kPaddingRight - kCloseWidth;
    if (m_tab.dirty) {
        right -= kDotGap + kDotSize;
    }
    return QRect(left, 0, std::max(0, right - left), height());
}

void ViewerWorkspaceTabEntry::paintEvent(QPaintEvent *)
{
    const ColorScheme &colors = themeOf(this).colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Rounded at the top, square at the bottom.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, 0);
    QPainterPath shape;
    // The path runs up the left side, over the top and down the right. It is left open, so the
    // fill covers the whole shape but no outline is drawn along the bottom.
    shape.moveTo(box.left(), box.bottom());
    shape.lineTo(box.left(), box.top() + kRadius);
    // Qt counts angles counter-clockwise, so a span of -90 from 180 turns from the left side to
    // the top.
    shape.arcTo(QRectF(box.left(), box.top(), 2 * kRadius, 2 * kRadius), 180, -90);
    shape.lineTo(box.right() - kRadius, box.top());
    shape.arcTo(QRectF(box.right() - 2 * kRadius, box.top(), 2 * kRadius, 2 * kRadius), 90, -90);
    shape.lineTo(box.right(), box.bottom());
    QColor outline = colors.outlineVariant;
    if (m_selected) {
        outline = colors.primary;
        outline.setAlphaF(0.55);
    }
    const QColor low =
        colors.surfaceContainerLow.isValid() ? colors.surfaceContainerLow : colors.surface;
    painter.fillPath(shape, m_selected ? colors.surface : low);
    painter.setPen(QPen(outline, 1));
    painter.drawPath(shape);
    if (m_selected) {
        // Drawn after the outline, so that the bar covers the lower ends of its sides.
        painter.fillRect(QRectF(0, height() - 2, width(), 2), colors.primary);
    }
    if (hasFocus()) {
        QPen focus(colors.primary, 2);
        painter.setPen(focus);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -4), 9, 9);
    }

    const QColor iconColor = m_selected ? colors.primary : colors.onSurfaceVariant;
    paintMaterialIcon(painter,
        QRectF(kPaddingLeft, (height() - kTabIconSize) / 2.0, kTabIconSize, kTabIconSize),
        m_tab.project ? kFolderGlyph : kImageGlyph, kTabIconSize, iconColor);

    // Everything to the right of the icon is placed from this one rectangle, so text and dot move
    // together.
    const QRect text = textRect();
    const QFont title = titleFont(this->font(), m_selected);
    painter.setFont(title);
    painter.setPen(isEnabled() ? colors.onSurface : colors.onSurfaceVariant);
    if (m_tab.note.isEmpty()) {
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, shownTitle());
    } else {
        // The title and the note below it, as one block in the middle of the entry.
        const int titleHeight = QFontMetrics(title).height();
        const int noteHeight = QFontMetrics(noteFont()).height();
        const int top = (height() - titleHeight - noteHeight) / 2;
        painter.drawText(QRect(text.left(), top, text.width(), titleHeight),
            Qt::AlignLeft | Qt::AlignVCenter, shownTitle());
        painter.setFont(noteFont());
        painter.setPen(colors.onSurfaceVariant);
        painter.drawText(QRect(text.left(), top + titleHeight, text.width(), noteHeight),
            Qt::AlignLeft | Qt::AlignVCenter, shownNote());
    }
    if (m_tab.dirty) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.primary);
        // QRect::right() is the last pixel inside, hence the 1. In a 200 wide entry it is 152, so
        // the dot covers 159 to 166 and ends where the close button begins.
        painter.drawEllipse(
            QRectF(text.right() + 1 + kDotGap, (height() - kDotSize) / 2.0, kDotSize, kDotSize));
    }
}

void ViewerWorkspaceTabEntry::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The button is placed by hand, as no layout manages it; its left edge must match the space
    // that textRect() leaves free.
    m_close->move(width() - kPaddingRight - kCloseWidth, (height() - kCloseHeight) / 2);
}

void ViewerWorkspaceTabEntry::mouseReleaseEvent(QMouseEvent *event)
{
    // Selecting happens on release, and a release outside the entry selects nothing, so a press
    // can be taken back by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Q_EMIT selectRequested();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void ViewerWorkspaceTabEntry::keyPressEvent(QKeyEvent *event)
{
    // Return is the main key and Enter the one on the number pad. Other keys go to QWidget, which
    // passes them on to the parent.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return
        || event->key() == Qt::Key_Enter) {
        Q_EMIT selectRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ViewerWorkspaceTabEntry::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A new font changes the width the entry asks for, and the enabled state changes the colour of
    // its title.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange) {
        updateGeometry();
        update();
    }
}

} // namespace korvane
