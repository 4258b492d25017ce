/*
 * Builds one folder's row or card and turns mouse and key input into calls on the host, which
 * receive the folder's id. The constructor makes the check box and menu button both kinds share,
 * then lays them out with the icon, name and count. A click changes neither selection nor
 * expansion here: the host is told, and the new look comes back through `setState`. Name and
 * counts are written once at construction, so `setState` covers only selection, expansion,
 * enabling and dragging.
 */
#include "library/viewer_grid_folder_element.h"

#include "library/viewer_grid_element_host.h"
#include "library/viewer_second_click_guard.h"
#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_popup_menu_button.h"
#include "look/viewer_text_label.h"
#include "look/viewer_theme_scope.h"
#include "markers/room_icons/viewer_room_icon.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace korvane {

namespace {

constexpr qreal kFolderRadius = 12;
constexpr int kCardInset = 14;
constexpr int kRowInset = 12;
constexpr qreal kFolderDraggedOpacity = 0.35;
constexpr char16_t kMoreGlyph = 0xe5d3; // Material "more_horiz"
constexpr char16_t kFolderExpandLess = 0xe5ce;
constexpr char16_t kFolderExpandMore = 0xe5cf;

QString countText(int count)
{
    return QString::number(count);
}

} // namespace

ViewerGridFolderElement::ViewerGridFolderElement(ViewerGridElementHost *host, Kind kind,
    const ViewerGridFolder &node, const QStringList &namePath, QWidget *parent)
    : ViewerTarnelSurface(parent)
    , m_host(host)
    , m_kind(kind)
    , m_id(node.folder.id)
    , m_gesture(this,
          { .clicked =
                  [this](Qt::KeyboardModifiers) {
                      // The folder opens in the card's place (or the row's section folds): the
                      // rest of a multi-click belongs to this one.
                      swallowRestOfMultiClick();
                      m_host->activateFolder(m_id);
                  },
              .dragStarted = [this](QPoint,
                                 QPoint globalPos) { m_host->beginFolderDrag(m_id, globalPos); },
              .secondaryClicked =
                  [this](QPoint windowPos) { m_host->openFolderMenu(m_id, windowPos); } })
{
    setRadius(kFolderRadius);
    setFocusPolicy(Qt::StrongFocus);
    // Has to come before `buildRow` or `buildCard`, which place the check box and menu button in
    // their layouts, and after `m_id` is set, which goes into the object names.
    makeControls();
    if (kind == Kind::row) {
        setObjectName(QStringLiteral("viewer-project-grid-folder-") + m_id);
        setElevation(ViewerTarnelElevation::inset);
        setPadding(QMargins(kRowInset, 8, kRowInset, 8));
        const QString path = namePath.join(QStringLiteral(" / "));
        setToolTip(path);
        setAccessibleName(
            path + QStringLiteral(" · ") + QString::number(node.count) + QStringLiteral(" slik"));
        setChild(buildRow(node));
    } else {
        setObjectName(QStringLiteral("viewer-grid-folder-card-") + m_id);
        setElevation(ViewerTarnelElevation::raised);
        setPadding(QMargins(kCardInset, kCardInset, kCardInset, kCardInset));
        setToolTip(node.folder.name);
        setAccessibleName(node.folder.name);
        setChild(buildCard(node));
    }
}

void ViewerGridFolderElement::makeControls()
{
    // Created without a parent, like the menu button below; the layout of the row or card gives
    // both their parent once its content widget owns it.
    m_check = new QCheckBox;
    m_check->setObjectName(QStringLiteral("viewer-grid-folder-select-") + m_id);
    // The third state shows a branch of which only some photos are selected.
    m_check->setTristate(true);
    // Keyboard focus stays on the element as a whole, whose own key handler gives Space its
    // meaning.
    m_check->setFocusPolicy(Qt::NoFocus);
    m_check->hide();
    connect(m_check, &QCheckBox::clicked, this, [this] {
        // Qt has already advanced the box to its next state when `clicked` arrives, so the last
        // known state is put back first. Setting it from code does not emit `clicked`, so this
        // does not run in a circle.
        setState(m_state); // the grid decides, then hands the new value
        m_host->toggleFolderGroup(m_id);
    });
    m_menu = new ViewerPopupMenuButton([this] { return m_host->folderMenuEntries(m_id); });
    m_menu->setObjectName(QStringLiteral("viewer-grid-folder-menu-") + m_id);
    m_menu->setIcon(kMoreGlyph);
    connect(m_menu, &ViewerPopupMenuButton::selected, this, [this](const QVariant &value) {
        // An invalid value carries no choice and is not passed on.
        if (value.isValid()) {
            m_host->chooseFolderMenuButton(m_id, value.toString(), m_kind == Kind::card);
        }
    });
}

QWidget *ViewerGridFolderElement::roomIcon(const ViewerGridFolder &node, qreal size) const
{
    auto *icon = new ViewerRoomIcon({ .roomName = node.folder.name,
        .size = size,
        .color = themeOf(this).colorScheme.primary,
        .iconSvg = node.folder.iconSvg,
        .iconKey = node.folder.iconKey });
    // Mouse events pass through the icon to what lies beneath, so that a press on it can start the
    // element's own click or drag. The labels below are set up the same way, while the check box
    // and menu button keep their events.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    return icon;
}

QWidget *ViewerGridFolderElement::buildRow(const ViewerGridFolder &node)
{
    const ThemeData &theme = themeOf(this);
    m_menu->setMenuTooltip(QStringLiteral("Uredi prostor · ") + node.folder.name);
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(m_check);
    row->addWidget(roomIcon(node, 20));
    const TextStyle nameStyle = theme.textTheme.titleSmall.value_or(TextStyle{});
    auto *name =
        new ViewerTextLabel(node.folder.name, nameStyle.withColor(theme.colorScheme.onSurface), 2);
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(name, 1);
    auto *count = new QLabel(countText(node.count));
    count->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(count);
    row->addWidget(m_menu);
    // Only rows have a chevron; for cards the pointer stays null, which `setState` checks. It
    // starts with the glyph of a collapsed folder, matching the default state.
    m_chevron = new QLabel;
    m_chevron->setFont(materialIconFont(20));
    m_chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_chevron->setText(QString(QChar(kFolderExpandMore)));
    row->addWidget(m_chevron);
    return content;
}

QWidget *ViewerGridFolderElement::buildCard(const ViewerGridFolder &node)
{
    const ThemeData &theme = themeOf(this);
    m_menu->setMenuTooltip(QStringLiteral("Uredi prostor · ") + node.folder.name);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->setSpacing(4);
    top->addWidget(roomIcon(node, 40), 0, Qt::AlignTop);
    top->addStretch(1);
    top->addWidget(m_check, 0, Qt::AlignTop);
    top->addWidget(m_menu, 0, Qt::AlignTop);
    // The widgets in `top` get their parent here, when the nested layout joins the column that
    // belongs to `content`.
    column->addLayout(top);
    column->addStretch(1);
    TextStyle nameStyle = theme.textTheme.titleMedium.value_or(TextStyle{});
    auto *name = new ViewerTextLabel(
        node.folder.name, nameStyle.withWeight(800).withColor(theme.colorScheme.onSurface), 2);
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(name);
    column->addSpacing(6);
    // The two numbers differ in reach: photos are counted over the whole branch, subfolders only
    // one level down. A folder with 2 photos of its own and one child holding 3 shows 5 and 1.
    auto *counts = new QLabel(QString::number(node.count) + QStringLiteral(" slik · ")
        + QString::number(node.children.size()) + QStringLiteral(" podmap"));
    counts->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette palette = counts->palette();
    palette.setColor(QPalette::WindowText, theme.colorScheme.onSurfaceVariant);
    counts->setPalette(palette);
    column->addWidget(counts);
    return content;
}

void ViewerGridFolderElement::setState(const ViewerGridFolderState &state)
{
    m_state = state;
    m_check->setVisible(state.selectionMode);
    m_check->setCheckState(state.groupValue == ViewerGroupValue::all ? Qt::Checked
            : state.groupValue == ViewerGroupValue::some             ? Qt::PartiallyChecked
                                                                     : Qt::Unchecked);
    // Two conditions meet here: the grid must not be busy and the check box itself must be
    // allowed. The menu button depends on the first alone.
    m_check->setEnabled(state.enabled && state.checkEnabled);
    m_menu->setMenuEnabled(state.enabled);
    if (m_chevron) {
        m_chevron->setText(QString(QChar(state.expanded ? kFolderExpandLess : kFolderExpandMore)));
    }
    setFillOpacity(state.dragging ? std::optional<qreal>(kFolderDraggedOpacity) : std::nullopt);
    // Emphasis follows keyboard focus and is not part of the state, so it is read again here and a
    // new state does not lose the highlight.
    setEmphasized(hasFocus());
}

void ViewerGridFolderElement::mousePressEvent(QMouseEvent *event)
{
    // The base class gets the press only when the gesture does not take it; moves and releases go
    // to the gesture alone.
    if (!m_gesture.press(event)) {
        ViewerTarnelSurface::mousePressEvent(event);
    }
}

void ViewerGridFolderElement::mouseMoveEvent(QMouseEvent *event)
{
    m_gesture.move(event);
}

void ViewerGridFolderElement::mouseReleaseEvent(QMouseEvent *event)
{
    m_gesture.release(event);
}

void ViewerGridFolderElement::keyPressEvent(QKeyEvent *event)
{
    // Enter activates the folder even in selection mode, while Space toggles its group there and
    // activates it otherwise. Neither looks at `enabled`: the host decides what a report does
    // while the grid is busy.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_host->activateFolder(m_id);
        return;
    }
    if (event->key() == Qt::Key_Space) {
        if (m_state.selectionMode) {
            m_host->toggleFolderGroup(m_id);
        } else {
            m_host->activateFolder(m_id);
        }
        return;
    }
    ViewerTarnelSurface::keyPressEvent(event);
}

void ViewerGridFolderElement::focusInEvent(QFocusEvent *event)
{
    ViewerTarnelSurface::focusInEvent(event);
    // Repeated here and in `focusOutEvent` because a focus change does not go through `setState`.
    setEmphasized(true);
}

void ViewerGridFolderElement::focusOutEvent(QFocusEvent *event)
{
    ViewerTarnelSurface::focusOutEvent(event);
    setEmphasized(false);
}

} // namespace korvane
