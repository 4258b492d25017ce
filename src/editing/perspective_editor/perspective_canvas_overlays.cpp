/*
 * Two widgets that lie over the photo canvas: a pill with two choices, and a dim layer that takes
 * the pointer while work is running. Both read the shared dialog state by reference, so it must
 * outlive them, and both copy what they show from its fields in refresh(). Clicks on the pill only
 * change the state. Nothing here listens for state changes, so refresh() has to be called from
 * outside after one.
 */
#include "editing/perspective_editor/perspective_canvas_overlays.h"

#include "editing/perspective_editor/perspective_button.h"
#include "editing/perspective_editor/perspective_editor_look.h"
#include "editing/perspective_editor/perspective_editor_state.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace korvane {

namespace {

// The top byte is the alpha: 0xEC is 236 of 255, about 93 percent opaque, and 0x66 below is 102 of
// 255, so the cover dims by 40 percent.
const QColor kSwitchFill = QColor::fromRgba(0xEC23282E);
const QColor kCoverFill = QColor::fromRgba(0x66000000);
constexpr int kCoverMarkSide = 32;
constexpr int kCoverTextGap = 14;

PerspectiveButtonLook switchLook(bool selected)
{
    // The unselected button stays transparent so that the pill drawn in paintEvent() shows through
    // it.
    PerspectiveButtonLook look;
    look.fill = selected ? perspectiveLook::accent : QColor(Qt::transparent);
    look.text = Qt::white;
    look.radius = 10;
    look.bold = selected;
    return look;
}

} // namespace

PerspectiveViewSwitch::PerspectiveViewSwitch(PerspectiveEditorState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_first(new PerspectiveButton(QString(), std::nullopt, this))
    , m_second(new PerspectiveButton(QString(), std::nullopt, this))
{
    // The margin of 4 around buttons 34 high makes the pill 42 high and leaves its fill visible as
    // a rim.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(0);
    for (PerspectiveButton *button : { m_first, m_second }) {
        button->setMinimumContentSize(QSize(96, 34));
        button->setFixedHeight(34);
        row->addWidget(button);
    }
    // The action is read at each click, not when connecting, because the same two buttons serve
    // both actions.
    connect(m_first, &QAbstractButton::clicked, this, [this] {
        if (m_state.fields().action == ViewerPerspectiveAction::alignKorvanes) {
            m_state.setShowBefore(true);
        } else {
            m_state.showCorners();
        }
    });
    connect(m_second, &QAbstractButton::clicked, this, [this] {
        if (m_state.fields().action == ViewerPerspectiveAction::alignKorvanes) {
            m_state.setShowBefore(false);
        } else {
            // Shows a kept preview at once; without one the state starts to generate it.
            m_state.showPreview();
        }
    });
    refresh();
}

void PerspectiveViewSwitch::refresh()
{
    const PerspectiveEditorFields &fields = m_state.fields();
    const bool aligning = fields.action == ViewerPerspectiveAction::alignKorvanes;
    m_first->setText(aligning ? QStringLiteral("Prej") : QStringLiteral("Vogali"));
    m_second->setText(aligning ? QStringLiteral("Po robu") : QStringLiteral("Predogled"));
    // Exactly one button is lit. While correcting with showingPreview true, firstSelected is false
    // and "Predogled" takes the accent.
    const bool firstSelected = aligning ? fields.showBefore : !fields.showingPreview;
    m_first->setLook(switchLook(firstSelected));
    m_second->setLook(switchLook(!firstSelected));
    // While aligning, a click merely flips showBefore, so the switch stays usable when busy; while
    // correcting, it could start a preview.
    const bool enabled = aligning || !fields.isBusy();
    m_first->setEnabled(enabled);
    m_second->setEnabled(enabled);
    // The texts differ in width between the actions. The top left corner stays put, so a centred
    // switch must be placed again after this.
    adjustSize();
}

void PerspectiveViewSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kSwitchFill);
    painter.drawRoundedRect(QRectF(rect()), 13, 13);
}

PerspectiveBusyCover::PerspectiveBusyCover(PerspectiveEditorState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_label(new QLabel(this))
{
    // The factory may be empty or return null; m_mark then stays null and resizeEvent() leaves no
    // room for it.
    if (state.shell().busyIndicator) {
        m_mark = state.shell().busyIndicator(kCoverMarkSide, perspectiveLook::accent);
        if (m_mark) {
            m_mark->setParent(this);
        }
    }
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_label->setPalette(palette);
    m_label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_label->setWordWrap(true);
    refresh();
}

QString PerspectiveBusyCover::text() const
{
    const PerspectiveEditorFields &fields = m_state.fields();
    if (fields.analyzing) {
        return QStringLiteral("Analiziram robove …");
    }
    if (fields.applying) {
        return QStringLiteral("Obdelujem izvorno ločljivost …");
    }
    // Also the answer when nothing runs, but refresh() hides the cover then.
    return QStringLiteral("Pripravljam predogled …");
}

void PerspectiveBusyCover::refresh()
{
    m_label->setText(text());
    setVisible(m_state.fields().isBusy());
    if (isVisible()) {
        raise();
    }
}

void PerspectiveBusyCover::resizeEvent(QResizeEvent *)
{
    // Mark, gap and text are centred as one block. With a mark, a height of 400 and a label 20
    // high, top is (400 - 32 - 14 - 20) / 2 = 167 and the label starts at 167 + 32 + 14 = 213.
    const int markSide = m_mark ? kCoverMarkSide : 0;
    const int labelHeight = m_label->heightForWidth(width() - 32);
    const int top = (height() - markSide - kCoverTextGap - labelHeight) / 2;
    if (m_mark) {
        m_mark->setGeometry((width() - markSide) / 2, top, markSide, markSide);
    }
    m_label->setGeometry(16, top + markSide + kCoverTextGap, width() - 32, labelHeight);
}

void PerspectiveBusyCover::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), kCoverFill);
}

// The cover swallows every press, move and release so nothing reaches the canvas below.
void PerspectiveBusyCover::mousePressEvent(QMouseEvent *event)
{
    // QWidget's own handler would ignore the event, and Qt hands an ignored mouse event on to the
    // parent widget.
    event->accept();
}

void PerspectiveBusyCover::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void PerspectiveBusyCover::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

} // namespace korvane
