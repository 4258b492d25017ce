/*
 * Builds a title and a set of controls once, then refreshes them from the last input record it was
 * given. setInputs stores that record in m_inputs and derives texts, checks, visibility and
 * enabled states from it, while the click handlers read the same record when they fire and pass
 * the choice to its callbacks. A click never edits the record, so a new layout or sort shows only
 * after the owner calls setInputs again. arrange picks one line or two from the width and the
 * selection mode, after new inputs and on every resize.
 */
#include "library/viewer_project_grid_header.h"

#include "base/guarded_call.h"
#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_popup_menu_button.h"
#include "look/viewer_style.h"
#include "look/viewer_theme_scope.h"
#include "look/wrap_row_layout.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace korvane {

namespace {

constexpr char16_t kGridGlyph = 0xe8f0; // view_module
constexpr char16_t kListGlyph = 0xe896; // list
constexpr char16_t kSortGlyph = 0xe164; // sort
constexpr char16_t kNewFolderGlyph = 0xe2cc; // create_new_folder
constexpr char16_t kMoveGlyph = 0xe675; // drive_file_move
constexpr int kControlGap = 4;
constexpr int kTitleMinimumWidth = 200; // the title keeps one line beside the controls

// The sort menu walks this array, so its order is the menu order and a sort left out here can't be
// picked.
const ViewerCaptureSort kSorts[] = { ViewerCaptureSort::packageOrder,
    ViewerCaptureSort::capturedNewestFirst, ViewerCaptureSort::capturedOldestFirst,
    ViewerCaptureSort::nameAscending, ViewerCaptureSort::nameDescending };

QIcon glyphIcon(char16_t glyph, const QColor &color)
{
    // 40 device pixels at ratio 2 give a 20 by 20 logical icon: the painter works in 0 to 20
    // coordinates while the glyph keeps its detail on dense screens. The ratio has to be set
    // before the painter opens.
    QPixmap pixmap(QSize(40, 40));
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintMaterialIcon(painter, QRectF(0, 0, 20, 20), glyph, 20, color);
    // Painting ends before the pixmap is copied into the icon, so the copy is not made from a
    // pixmap still being drawn on.
    painter.end();
    return QIcon(pixmap);
}

// The glyph is set as the button's text in the icon font, so a screen reader would get a
// meaningless character; the tooltip doubles as the accessible name for that reason. The button
// has no parent until the caller puts it in a layout.
QToolButton *iconButton(const char *key, const QString &tip, char16_t glyph)
{
    auto *button = new QToolButton;
    button->setObjectName(QString::fromLatin1(key));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setFont(materialIconFont(20));
    button->setText(QString(QChar(glyph)));
    button->setAutoRaise(true);
    return button;
}

// A layout choice: a text button that shows the chosen layout as selected with a tinted
// fill under its label (the app's text buttons draw no checked state of their own).
class LayoutChoiceButton : public QPushButton
{
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The fill goes down first so that the base class draws icon and label over it. The
        // painter lives only inside this block, because the base class opens its own painter and a
        // widget can't have two active at once.
        if (isChecked()) {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(themeOf(this).colorScheme.secondaryContainer);
            // Half the height as radius gives fully rounded ends: a 40 px high button gets a
            // radius of 20.
            const qreal radius = height() / 2.0;
            painter.drawRoundedRect(QRectF(rect()), radius, radius);
        }
        QPushButton::paintEvent(event);
    }
};

} // namespace

ViewerProjectGridHeader::ViewerProjectGridHeader(QWidget *dropRoot, QWidget *parent)
    : QWidget(parent)
    , m_dropRoot(dropRoot)
{
    const ThemeData &theme = themeOf(this);
    m_lines = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_lines->setContentsMargins(16, 16, 16, 16);
    m_lines->setSpacing(8);

    auto *titleLine = new QWidget;
    auto *titleRow = new QHBoxLayout(titleLine);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(10);
    auto *icon = new QLabel(QString(QChar(kGridGlyph)));
    icon->setFont(materialIconFont(20));
    // Top alignment keeps the icon beside the first line when the title wraps.
    titleRow->addWidget(icon, 0, Qt::AlignTop);
    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("viewer-project-grid-title"));
    m_title->setWordWrap(true);
    m_title->setMinimumWidth(kTitleMinimumWidth);
    // A theme without this text style leaves the label in its default font.
    if (theme.textTheme.titleLarge) {
        m_title->setFont(theme.textTheme.titleLarge->font());
    }
    titleRow->addWidget(m_title, 1);
    // Stretch 1 here against 0 for the controls gives the spare width to the title in the one-line
    // arrangement.
    m_lines->addWidget(titleLine, 1);

    auto *controls = new QWidget;
    auto *wrap = new WrapRowLayout(kControlGap, kControlGap, controls);
    m_sections =
        layoutButton(ViewerFolderLayout::sections, QStringLiteral("Seznam map"), kListGlyph);
    m_cards = layoutButton(ViewerFolderLayout::cards, QStringLiteral("Kartice map"), kGridGlyph);
    wrap->addWidget(m_sections);
    wrap->addWidget(m_cards);

    m_sort = new ViewerPopupMenuButton({});
    m_sort->setObjectName(QStringLiteral("viewer-grid-sort"));
    m_sort->setMenuTooltip(QStringLiteral("Razvrsti fotografije in prostore"));
    auto *trigger = new QWidget;
    auto *triggerRow = new QHBoxLayout(trigger);
    triggerRow->setContentsMargins(8, 4, 8, 4);
    triggerRow->setSpacing(6);
    auto *sortIcon = new QLabel(QString(QChar(kSortGlyph)));
    sortIcon->setFont(materialIconFont(20));
    triggerRow->addWidget(sortIcon);
    m_sortLabel = new QLabel;
    triggerRow->addWidget(m_sortLabel);
    m_sort->setTrigger(trigger);
    // The entries are built from m_inputs when the builder runs, not when the header is made, so
    // the tick follows the latest inputs.
    m_sort->setItemBuilder([this] {
        QList<ViewerMenuEntry> entries;
        for (const ViewerCaptureSort sort : kSorts) {
            entries.append({ .value = viewerEnumName(sort),
                .text = viewerCaptureSortLabel(sort),
                .height = 48,
                .checked = sort == m_inputs.captureSort });
        }
        return entries;
    });
    // The value is the enum name that the builder stored; a name that matches no sort is dropped.
    // Busy is tested here as well as in setInputs, so a choice that arrives after the inputs
    // turned busy does nothing.
    connect(m_sort, &ViewerPopupMenuButton::selected, this, [this](const QVariant &value) {
        const auto sort = viewerEnumFromName<ViewerCaptureSort>(value.toString());
        if (sort && !m_inputs.busy) {
            guardedCallCopy(logFailure, m_inputs.onSort, *sort);
        }
    });
    wrap->addWidget(m_sort);

    m_create = new QPushButton(QStringLiteral("Nova mapa"));
    m_create->setObjectName(QStringLiteral("viewer-grid-create-folder"));
    m_create->setIcon(glyphIcon(kNewFolderGlyph, theme.colorScheme.primary));
    setViewerButtonKind(m_create, ViewerButtonKind::text);
    // Every action runs as a copy: the grid gives the header new inputs while it runs.
    connect(m_create, &QPushButton::clicked, this,
        [this] { guardedCallCopy(logFailure, m_inputs.onCreateFolder); });
    wrap->addWidget(m_create);
    // The drop target must not be null: setInputs uses it without a check. Its place between the
    // folder button and the selection buttons comes from this call order.
    wrap->addWidget(m_dropRoot);

    m_selectAll = new QPushButton(QStringLiteral("Izberi vse"));
    m_selectAll->setObjectName(QStringLiteral("viewer-grid-select-all"));
    setViewerButtonKind(m_selectAll, ViewerButtonKind::text);
    connect(m_selectAll, &QPushButton::clicked, this,
        [this] { guardedCallCopy(logFailure, m_inputs.onSelectAll); });
    wrap->addWidget(m_selectAll);
    m_move = iconButton(
        "viewer-grid-move-project", QStringLiteral("Premakni v drug projekt"), kMoveGlyph);
    connect(m_move, &QToolButton::clicked, this,
        [this] { guardedCallCopy(logFailure, m_inputs.onMoveToProject); });
    wrap->addWidget(m_move);
    m_end = iconButton(
        "viewer-grid-clear-selection", QStringLiteral("Končaj označevanje"), materialIcons::close);
    connect(m_end, &QToolButton::clicked, this,
        [this] { guardedCallCopy(logFailure, m_inputs.onEndSelection); });
    wrap->addWidget(m_end);
    m_lines->addWidget(controls, 0);
}

QPushButton *ViewerProjectGridHeader::layoutButton(
    ViewerFolderLayout layout, const QString &text, char16_t glyph)
{
    auto *button = new LayoutChoiceButton(text);
    button->setObjectName(QStringLiteral("viewer-folder-layout-") + viewerEnumName(layout));
    button->setIcon(glyphIcon(glyph, themeOf(this).colorScheme.primary));
    button->setCheckable(true);
    setViewerButtonKind(button, ViewerButtonKind::text);
    // Qt flips a checkable button before it emits clicked, so the check is first put back to what
    // the inputs say. With sections active, a click on cards checks it, this line unchecks it, and
    // onLayout(cards) runs; the check moves once setInputs brings the new layout. A click on the
    // active layout likewise stays checked, though onLayout is still called.
    connect(button, &QPushButton::clicked, this, [this, layout, button] {
        button->setChecked(m_inputs.folderLayout == layout);
        if (!m_inputs.busy) {
            guardedCallCopy(logFailure, m_inputs.onLayout, layout);
        }
    });
    return button;
}

void ViewerProjectGridHeader::setInputs(ViewerProjectGridHeaderInputs inputs)
{
    // The record is replaced before anything else because the lines below, arrange and the click
    // handlers all read it.
    m_inputs = std::move(inputs);
    const bool busy = m_inputs.busy;
    m_title->setText(m_inputs.title);
    m_sections->setChecked(m_inputs.folderLayout == ViewerFolderLayout::sections);
    m_cards->setChecked(m_inputs.folderLayout == ViewerFolderLayout::cards);
    m_sections->setEnabled(!busy);
    m_cards->setEnabled(!busy);
    m_sortLabel->setText(viewerCaptureSortLabel(m_inputs.captureSort));
    // This has to be the same enum name the item builder uses as an entry's value, or the two
    // would not match.
    m_sort->setInitialValue(viewerEnumName(m_inputs.captureSort));
    m_sort->setMenuEnabled(!busy);
    // Missing permission hides the button, while busy or no room for another folder only greys it
    // out.
    m_create->setVisible(m_inputs.canEditFolders);
    m_create->setEnabled(!busy && m_inputs.canCreateFolder);
    m_dropRoot->setVisible(m_inputs.showDropRoot);
    m_selectAll->setVisible(m_inputs.selectionMode);
    m_selectAll->setEnabled(!busy);
    // Moving is hidden outside selection mode or when not offered; with an empty selection it
    // stays visible but disabled.
    m_move->setVisible(m_inputs.selectionMode && m_inputs.canMoveToProject);
    m_move->setEnabled(!busy && !m_inputs.selectionEmpty);
    m_end->setVisible(m_inputs.selectionMode);
    m_end->setEnabled(!busy);
    // Last step, since entering or leaving selection mode changes the width needed even when the
    // header's size stays the same.
    arrange();
}

// The limit itself counts as wide enough. At 900 px the header is on one line normally (900 >=
// 800) but stacks in selection mode (900 < 1050).
void ViewerProjectGridHeader::arrange()
{
    const int needed = m_inputs.selectionMode ? kOneLineSelectionWidth : kOneLineWidth;
    m_oneLine = width() >= needed;
    m_lines->setDirection(m_oneLine ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void ViewerProjectGridHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool wasOneLine = m_oneLine;
    arrange();
    // Stacking changes the height the header needs, so the parent layout is asked to measure it
    // again, but only when the arrangement flips; asking on every resize would trigger needless
    // layout passes.
    if (wasOneLine != m_oneLine) {
        updateGeometry();
    }
}

void ViewerProjectGridHeader::mousePressEvent(QMouseEvent *event)
{
    // The callback gets window coordinates, converted from the header's own. Other buttons, a busy
    // header or an empty callback fall through to QWidget, which ignores the press so that a
    // parent can handle it.
    if (event->button() == Qt::RightButton && !m_inputs.busy && m_inputs.onProjectMenu) {
        guardedCallCopy(
            logFailure, m_inputs.onProjectMenu, mapTo(window(), event->position().toPoint()));
        return;
    }
    QWidget::mousePressEvent(event);
}

} // namespace korvane
