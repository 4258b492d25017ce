#include "shell/page/page_empty_view.h"

#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_style.h"
#include "look/viewer_tarnel_surface.h"
#include "look/viewer_text_label.h"
#include "look/viewer_theme_scope.h"
#include "shell/page/page_status.h"

#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

// Material Icons "folder_open", the glyph of the top bar's open button.
constexpr char16_t kFolderOpenGlyph = 0xe2c8;
constexpr int kIconSize = 20;
constexpr int kCardWidth = 420;
constexpr int kCardPadding = 28;

// A glyph of the icon font as a button icon in `color`, sharp at `ratio`.
QIcon glyphIcon(char16_t glyph, const QColor &color, qreal ratio)
{
    QPixmap pixmap(QSize(kIconSize, kIconSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintMaterialIcon(painter, QRectF(0, 0, kIconSize, kIconSize), glyph, kIconSize, color);
    return QIcon(pixmap);
}

} // namespace

PageEmptyView::PageEmptyView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("viewer-empty-page"));
    const ThemeData &theme = themeOf(this);

    auto *card = new ViewerTarnelSurface;
    card->setFixedWidth(kCardWidth);
    card->setPadding(QMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding - 4));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    const TextStyle hintStyle =
        theme.textTheme.titleMedium.value_or(TextStyle{}).withColor(theme.colorScheme.onSurface);
    auto *hint = new ViewerTextLabel(PageStatus::initialText(), hintStyle, 3);
    hint->setObjectName(QStringLiteral("viewer-empty-page-hint"));
    // The surface lays its child out without asking heights for widths: give the wrapped
    // hint the height it needs at the card's fixed width.
    hint->setMinimumHeight(hint->heightForWidth(kCardWidth - 2 * kCardPadding));
    column->addWidget(hint);

    m_openButton = new QPushButton(QStringLiteral("Odpri datoteko"));
    m_openButton->setObjectName(QStringLiteral("viewer-open-file"));
    setViewerButtonKind(m_openButton, ViewerButtonKind::filled);
    m_openButton->setIcon(glyphIcon(kFolderOpenGlyph,
        theme.filledButton.foreground.isValid() ? theme.filledButton.foreground : Qt::white,
        devicePixelRatioF()));
    m_openButton->setIconSize(QSize(kIconSize, kIconSize));
    column->addWidget(m_openButton, 0, Qt::AlignLeft);
    card->setChild(content);

    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(card, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

} // namespace korvane
