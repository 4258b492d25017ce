/*
 * Builds the small widgets that the cloud screens are put together from, and helps those screens
 * replace their content while they are open. The builders return widgets without a parent, so the
 * caller owns one until it goes into a layout or another widget. Colours looked up in the theme
 * around `place` are fixed at build time. A screen redraws by emptying its layout with
 * clearCloudLayout(), adding new widgets and then calling refitCloudFrame().
 */
#include "cloud/screens/cloud_screen_parts.h"

#include "look/material_icons.h"
#include "look/scaled_font.h"
#include "look/theme_data.h"
#include "look/viewer_modal_dialog.h"
#include "look/viewer_tarnel_surface.h"
#include "look/viewer_theme_scope.h"

#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace korvane {

QIcon cloudGlyphIcon(char16_t glyph, const QColor &color, int pixelSize)
{
    constexpr qreal kScale = 2; // sharp on high-density screens
    // At a size of 18 and a scale of 2 the pixmap has 36 by 36 device pixels, while the device
    // pixel ratio keeps the painter's coordinates at 0 to 18.
    QPixmap pixmap(QSize(pixelSize, pixelSize) * kScale);
    pixmap.setDevicePixelRatio(kScale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintMaterialIcon(painter, QRectF(0, 0, pixelSize, pixelSize), glyph, pixelSize, color);
    painter.end();
    return QIcon(pixmap);
}

QLabel *cloudGlyphLabel(char16_t glyph, int pixelSize, const QColor &color)
{
    auto *label = new QLabel(QString(QChar(glyph)));
    label->setFont(materialIconFont(pixelSize));
    label->setFixedSize(pixelSize + 4, pixelSize + 4);
    label->setAlignment(Qt::AlignCenter);
    if (color.isValid()) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
    } else {
        label->setForegroundRole(QPalette::Highlight);
    }
    return label;
}

QPushButton *cloudButton(
    const QString &text, const QString &key, ViewerButtonKind kind, char16_t glyph, QWidget *place)
{
    auto *button = new QPushButton(text);
    button->setObjectName(key);
    setViewerButtonKind(button, kind);
    // An auto-default button in a QDialog could be pressed by Enter typed elsewhere in the dialog.
    button->setAutoDefault(false);
    if (glyph != 0) {
        // The theme is looked up only when there is a glyph to colour, so a button without one can
        // leave `place` out.
        const ColorScheme &scheme = themeOf(place).colorScheme;
        button->setIcon(cloudGlyphIcon(
            glyph, kind == ViewerButtonKind::filled ? scheme.onPrimary : scheme.primary));
    }
    return button;
}

QToolButton *cloudIconButton(char16_t glyph, const QString &tooltip, const QString &key)
{
    auto *button = new QToolButton;
    button->setObjectName(key);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setText(QString(QChar(glyph)));
    button->setFont(materialIconFont(20));
    button->setAutoRaise(true);
    return button;
}

QLabel *cloudText(const QString &text, bool centred)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    if (centred) {
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    }
    return label;
}

QLabel *cloudHeading(const QString &text, bool centred)
{
    QLabel *label = cloudText(text, centred);
    QFont font = scaledFont(label->font(), 1.15);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

QLabel *cloudMutedText(const QString &text, QWidget *place)
{
    QLabel *label = cloudText(text);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, themeOf(place).colorScheme.onSurfaceVariant);
    label->setPalette(palette);
    return label;
}

QFrame *cloudDivider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

void refitCloudFrame(ViewerModalDialog *frame)
{
    if (!frame) {
        return;
    }
    // Waits for the event loop, so that the new content can be laid out first. The frame is the
    // timer's context, so the call is dropped if the dialog is deleted before then.
    QTimer::singleShot(0, frame, [guard = QPointer<ViewerModalDialog>(frame)] {
        if (guard && guard->frame()) {
            guard->frame()->setGeometry(guard->frameRect());
        }
    });
}

void clearCloudLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr); // out of the screen's tree at once
            widget->deleteLater();
        } else if (QLayout *inner = item->layout()) {
            clearCloudLayout(inner);
        }
        // For a nested layout the item is the layout itself, emptied just above. For a widget it
        // is only the wrapper, and the widget lives on until its deferred deletion.
        delete item;
    }
}

} // namespace korvane
