/*
 * Shows a modal dialog as a frameless window laid exactly over its parent's window, painting the
 * barrier itself and centring one framed surface in it. The options decide which parts
 * buildContent makes; the padding and the frame's rectangle are worked out afterwards, from the
 * current width. Resizing runs in a chain: the watched window moves or changes size, followWindow
 * copies its geometry, and resizeEvent fits the padding and the frame. Replacing the options
 * rebuilds the content but carries over the caller's widgets that are still in use.
 */
#include "look/viewer_modal_dialog.h"

#include "base/guarded_call.h"
#include "look/colors.h"
#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_tarnel_surface.h"
#include "look/viewer_text_label.h"
#include "look/viewer_theme_scope.h"
#include "look/wrap_row_layout.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

constexpr int s_iconBox = 44;
constexpr int s_iconBoxRadius = 14;

// A 1-pixel rule in the divider colour.
class Divider : public QWidget
{
public:
    explicit Divider(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        // frameHeightFor counts each divider as 1 pixel, so the two must change together.
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), themeOf(this).divider.color);
    }
};

// The 44 × 44 box in primaryContainer that holds the leading element or the icon.
class IconBox : public QWidget
{
public:
    // A leading widget wins over the icon, which is then cleared so that just the box is painted
    // behind it. The widget is cut to the box and centred: a hint of 60 by 20 becomes 44 by 20 at
    // (0, 12).
    IconBox(QWidget *leading, std::optional<char16_t> icon, QWidget *parent)
        : QWidget(parent)
        , m_icon(icon)
    {
        setFixedSize(s_iconBox, s_iconBox);
        if (leading) {
            leading->setParent(this);
            const QSize hint = leading->sizeHint().boundedTo(size());
            leading->setGeometry(QRect(
                QPoint((s_iconBox - hint.width()) / 2, (s_iconBox - hint.height()) / 2), hint));
            m_icon.reset();
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const ColorScheme &scheme = themeOf(this).colorScheme;
        painter.setBrush(scheme.primaryContainer);
        painter.drawRoundedRect(rect(), s_iconBoxRadius, s_iconBoxRadius);
        if (m_icon) {
            paintMaterialIcon(painter, rect(), *m_icon, 22, scheme.primary);
        }
    }

private:
    std::optional<char16_t> m_icon;
};

} // namespace

// The content is built before applyNarrow, which reaches into the header's layout. The background
// is translucent so that the parent's window shows through the barrier colour.
ViewerModalDialog::ViewerModalDialog(Options options, QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog)
    , m_options(std::move(options))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
    setAccessibleName(m_options.title);

    m_frame = new ViewerTarnelSurface(this);
    m_frame->setObjectName(QStringLiteral("viewer-modal-opaque-surface"));
    m_frame->setLook(
        { ViewerTarnelElevation::raised, 24, false, false, true, std::optional<qreal>(1.0), 1 });
    m_frame->setChild(buildContent());
    applyNarrow();
}

// The order matters: widgets are compared with the new options before those are moved into the
// member, and detached before the frame receives its new child. Old widgets that the new options
// do not name stay in the old content.
void ViewerModalDialog::setOptions(Options options)
{
    // The widgets the new options keep leave the old content before it goes, keeping whether
    // they were hidden.
    QList<QWidget *> kept;
    const auto keep = [&options, &kept](QWidget *widget) {
        if (widget
            && (widget == options.body || widget == options.footer || widget == options.leading
                || options.actions.contains(widget))) {
            // Taking a widget out of its parent hides it, so its state is noted first. isHidden
            // tells whether the widget itself was hidden; isVisible would also be false when just
            // the dialog is not on screen.
            widget->setProperty("viewerModalHidden", widget->isHidden());
            widget->setParent(nullptr);
            kept.append(widget);
        }
    };
    for (QWidget *old : { m_options.body, m_options.footer, m_options.leading }) {
        keep(old);
    }
    for (QWidget *old : std::as_const(m_options.actions)) {
        keep(old);
    }
    m_options = std::move(options);
    setAccessibleName(m_options.title);
    // buildContent sets these three only when the options call for them, so a pointer left over
    // would refer to a part of the old content.
    m_close = nullptr;
    m_scroll = nullptr;
    m_footerSection = nullptr;
    m_frame->setChild(buildContent());
    for (QWidget *widget : std::as_const(kept)) {
        widget->setVisible(!widget->property("viewerModalHidden").toBool());
    }
    applyNarrow();
    // The new content can have another natural height, and no resize event comes to fit the frame
    // to it.
    m_frame->setGeometry(frameRect());
}

// Stacks the header, the body and, when there are actions or a footer, the footer section, with
// dividers between. The body has the stretch, so it takes up whatever height the others leave.
QWidget *ViewerModalDialog::buildContent()
{
    auto *content = new QWidget;
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = buildHeader();
    column->addWidget(m_header);
    column->addWidget(new Divider);

    m_bodyHolder = new QWidget;
    m_bodyHolder->setAttribute(Qt::WA_TranslucentBackground);
    auto *bodyLayout = new QVBoxLayout(m_bodyHolder);
    bodyLayout->setContentsMargins(m_options.bodyPadding);
    if (m_options.body) {
        bodyLayout->addWidget(m_options.body);
    }
    if (m_options.scrollable) {
        m_scroll = new QScrollArea;
        m_scroll->setFrameShape(QFrame::NoFrame);
        // The body follows the width of the view, and as the horizontal bar is off, content wider
        // than that is cut off.
        m_scroll->setWidgetResizable(true);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setWidget(m_bodyHolder);
        // The frame's fill shows through the scroll area.
        m_scroll->setAutoFillBackground(false);
        m_scroll->viewport()->setAutoFillBackground(false);
        // This has to come after setWidget, which switches the body's background fill on.
        m_bodyHolder->setAutoFillBackground(false);
        column->addWidget(m_scroll, 1);
    } else {
        column->addWidget(m_bodyHolder, 1);
    }
    if (!m_options.actions.isEmpty() || m_options.footer) {
        column->addWidget(new Divider);
        m_footerSection = buildFooterSection();
        column->addWidget(m_footerSection);
    }
    return content;
}

// The header's margins are left to applyNarrow, because they depend on the width. The title styles
// are read from the parent's theme at this point, so the labels keep them until the header is
// built again.
QWidget *ViewerModalDialog::buildHeader()
{
    const ThemeData &theme = themeOf(parentWidget());
    auto *header = new QWidget;
    header->setAttribute(Qt::WA_TranslucentBackground);
    auto *row = new QHBoxLayout(header);
    row->setSpacing(0);
    if (m_options.leading || m_options.icon) {
        row->addWidget(new IconBox(m_options.leading, m_options.icon, header), 0, Qt::AlignVCenter);
        row->addSpacing(14);
    }
    auto *titleBlock = new QWidget;
    auto *titles = new QVBoxLayout(titleBlock);
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(0);
    auto *title = new ViewerTextLabel(m_options.title,
        theme.textTheme.titleLarge->withColor(theme.colorScheme.onSurface).withWeight(700), 2);
    title->setObjectName(QStringLiteral("viewer-modal-title"));
    titles->addWidget(title);
    if (m_options.subtitle) {
        titles->addSpacing(3);
        auto *subtitle = new ViewerTextLabel(*m_options.subtitle,
            theme.textTheme.bodySmall->withColor(theme.colorScheme.onSurfaceVariant), 2);
        subtitle->setObjectName(QStringLiteral("viewer-modal-subtitle"));
        titles->addWidget(subtitle);
    }
    row->addWidget(titleBlock, 1, Qt::AlignVCenter);
    if (m_options.showClose) {
        row->addSpacing(10);
        m_close = new QToolButton;
        m_close->setObjectName(QStringLiteral("viewer-modal-close"));
        m_close->setToolTip(QStringLiteral("Zapri"));
        m_close->setAccessibleName(QStringLiteral("Zapri"));
        m_close->setFont(materialIconFont(20));
        m_close->setText(QString(QChar(materialIcons::close)));
        m_close->setFixedSize(36, 36);
        m_close->setEnabled(m_options.closeEnabled);
        connect(m_close, &QToolButton::clicked, this, [this] {
            // A close callback replaces the default rejection, so with one set it is up to the
            // callback to close the dialog. The options are read at the click, not when the button
            // is made.
            if (m_options.onClose) {
                guardedCall(logFailure, m_options.onClose);
            } else {
                reject();
            }
        });
        row->addWidget(m_close, 0, Qt::AlignVCenter);
    }
    return header;
}

QWidget *ViewerModalDialog::buildFooterSection()
{
    auto *section = new QWidget;
    section->setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(section);
    column->setSpacing(0);
    if (m_options.footer) {
        column->addWidget(m_options.footer);
    }
    // The gap separates footer and actions, so it is left out when either is missing.
    if (m_options.footer && !m_options.actions.isEmpty()) {
        column->addSpacing(14);
    }
    if (!m_options.actions.isEmpty()) {
        auto *actions = new QWidget;
        actions->setObjectName(QStringLiteral("viewer-modal-actions"));
        auto *wrap = new WrapRowLayout(10, 10, actions);
        for (QWidget *action : m_options.actions) {
            wrap->addWidget(action);
        }
        column->addWidget(actions);
    }
    return section;
}

QSize ViewerModalDialog::windowMargins() const
{
    return isNarrow() ? QSize(12, 16) : QSize(24, 28);
}

// Sets the paddings that depend on the width. They enter the natural height, so this must run
// before frameRect measures the content.
void ViewerModalDialog::applyNarrow()
{
    const bool narrow = isNarrow();
    // The right padding stays 14 with or without the close button.
    m_header->layout()->setContentsMargins(narrow ? 16 : 24, 18, 14, 18);
    if (m_footerSection) {
        const int padding = narrow ? 16 : 24;
        m_footerSection->layout()->setContentsMargins(padding, padding, padding, padding);
    }
}

// With a header of 80, a body of 300 and a footer section of 92, the two dividers bring the
// natural height to 474. If 744 is available the frame is 474 high; if the limit is 400 it gets
// 400 and the body scrolls.
int ViewerModalDialog::frameHeightFor(int frameWidth, int availableHeight) const
{
    const int limit =
        m_options.maxHeight ? qMin(availableHeight, int(*m_options.maxHeight)) : availableHeight;
    if (!m_options.scrollable) {
        return limit; // a non-scrolling dialog grows to its greatest height
    }
    // Text that wraps gets higher as the frame gets narrower, so a widget that can tell its height
    // for this width is asked for that instead of its plain hint.
    auto heightOf = [frameWidth](QWidget *w) {
        return w->hasHeightForWidth() ? w->heightForWidth(frameWidth) : w->sizeHint().height();
    };
    int natural = heightOf(m_header) + 1;
    natural += m_bodyHolder->hasHeightForWidth() ? m_bodyHolder->heightForWidth(frameWidth)
                                                 : m_bodyHolder->sizeHint().height();
    if (m_footerSection) {
        natural += 1 + m_footerSection->layout()->totalHeightForWidth(frameWidth);
    }
    return qMin(natural, limit);
}

// In a window of 1000 by 800 with the wide margins, 952 by 744 is available. A greatest width of
// 560 and a height of 474 then put the frame at (220, 163). In a window smaller than its margins
// the size becomes 0, not negative.
QRect ViewerModalDialog::frameRect() const
{
    const QSize margins = windowMargins();
    const int availableWidth = qMax(0, width() - 2 * margins.width());
    const int availableHeight = qMax(0, height() - 2 * margins.height());
    const int frameWidth = qMin(availableWidth, int(m_options.maxWidth));
    const int frameHeight = frameHeightFor(frameWidth, availableHeight);
    return QRect((width() - frameWidth) / 2, (height() - frameHeight) / 2, frameWidth, frameHeight);
}

void ViewerModalDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), themeOf(this).dialog.barrierColor);
}

void ViewerModalDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    applyNarrow();
    m_frame->setGeometry(frameRect());
}

void ViewerModalDialog::showEvent(QShowEvent *event)
{
    // Done before the dialog appears, so that it opens over the window's present place. The frame
    // is then placed explicitly, since an unchanged size brings no resize event.
    followWindow();
    QDialog::showEvent(event);
    m_frame->setGeometry(frameRect());
}

void ViewerModalDialog::followWindow()
{
    QWidget *window = parentWidget() ? parentWidget()->window() : nullptr;
    // The parent may have moved to another window since the last call, so the filter moves along
    // with it and the old window no longer steers the dialog.
    if (window != m_watchedWindow) {
        if (m_watchedWindow) {
            m_watchedWindow->removeEventFilter(this);
        }
        m_watchedWindow = window;
        if (window) {
            window->installEventFilter(this);
        }
    }
    if (window) {
        // Mapping the inner corner leaves the window's title bar uncovered. Without a parent the
        // dialog keeps its own geometry.
        setGeometry(QRect(window->mapToGlobal(QPoint(0, 0)), window->size()));
    }
}

bool ViewerModalDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow
        && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        followWindow();
    }
    // The event is only observed, so the window still handles its own move or resize.
    return QDialog::eventFilter(watched, event);
}

void ViewerModalDialog::mousePressEvent(QMouseEvent *event)
{
    // A press on the barrier dismisses the dialog, as a press beside a modal dialog does.
    if (m_options.barrierDismissible
        && !m_frame->geometry().contains(event->position().toPoint())) {
        reject();
        return;
    }
    QDialog::mousePressEvent(event);
}

} // namespace korvane
