/*
 * Holds shared pieces for dialogs: a flat painted panel, the exchange of an icon inside a layout,
 * and a watcher that refits the frame. The watcher sees the body's layout requests and sets the
 * frame's geometry from the event loop, once the current event is done.
 */
#include "shell/dialogs/dialog_parts.h"

#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_modal_dialog.h"
#include "look/viewer_tarnel_surface.h"
#include "look/viewer_theme_scope.h"
#include "markers/icon_widgets/tarnel_icon.h"

#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

namespace korvane {

namespace {

constexpr qreal kPanelRadius = 14;

// Refits once per burst of layout requests, after the body has laid itself out.
class BodyWatcher : public QObject
{
public:
    BodyWatcher(ViewerModalDialog *dialog, QWidget *body)
        : QObject(body)
        , m_dialog(dialog)
    {
        // The watcher is a child of the body, so it lives as long as the body does.
        body->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter runs before the body handles the request, when its new size is not settled
        // yet. Further requests are skipped until the timer has fired.
        if (event->type() == QEvent::LayoutRequest && !m_pending) {
            m_pending = true;
            QTimer::singleShot(0, this, [this] {
                m_pending = false;
                // The dialog may be gone by the time the timer fires.
                if (m_dialog && m_dialog->frame()) {
                    m_dialog->frame()->setGeometry(m_dialog->frameRect());
                }
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<ViewerModalDialog> m_dialog;
    bool m_pending = false;
};

} // namespace

DialogPanel::DialogPanel(Tone tone, QWidget *parent)
    : QWidget(parent)
    , m_tone(tone)
{
}

void DialogPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeData &theme = themeOf(this);
    const ColorScheme &scheme = theme.colorScheme;
    QColor fill = m_tone == Tone::primary ? scheme.primaryContainer : scheme.surfaceContainerLow;
    if (m_tone == Tone::primary) {
        fill.setAlphaF(0.45);
    }
    painter.setPen(QPen(scheme.outlineVariant, 1));
    painter.setBrush(fill);
    // Half a pixel inwards, the one-pixel outline falls on whole pixels and is not clipped at the
    // edge.
    painter.drawRoundedRect(
        QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kPanelRadius, kPanelRadius);
}

TarnelIcon *replaceTarnelIcon(TarnelIcon *old, const TarnelIconOptions &options)
{
    auto *icon = new TarnelIcon(options);
    if (QWidget *parent = old->parentWidget(); parent && parent->layout()) {
        // The search is recursive because the icon may sit in a nested layout. replaceWidget()
        // hands back the old layout item, which the caller must delete; the old widget itself is
        // deleted separately below.
        delete parent->layout()->replaceWidget(old, icon, Qt::FindChildrenRecursively);
    }
    delete old;
    return icon;
}

void refitOnBodyChange(ViewerModalDialog *dialog, QWidget *body)
{
    new BodyWatcher(dialog, body);
}

} // namespace korvane
