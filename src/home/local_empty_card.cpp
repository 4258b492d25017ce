#include "home/local_empty_card.h"

#include "cloud/screens/cloud_screen_parts.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace korvane {

LocalEmptyCard::LocalEmptyCard(QPushButton *button, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("home-local-empty"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(16, 14, 16, 14);
    outer->setSpacing(14);
    outer->addWidget(cloudGlyphLabel(cloudGlyphs::inbox, 24), 0, Qt::AlignTop);
    m_box = new QBoxLayout(QBoxLayout::LeftToRight);
    m_box->setSpacing(12);
    m_box->addWidget(
        cloudMutedText(QStringLiteral("Na tem računalniku še ni odprtih lokalnih ali prejetih "
                                      "projektov."),
            this),
        1);
    m_box->addWidget(button, 0, Qt::AlignLeft | Qt::AlignVCenter);
    outer->addLayout(m_box, 1);
    // The section's width decides, not the side-by-side layout's minimum, which would keep the
    // card from ever narrowing below the width where it turns.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

bool LocalEmptyCard::isSideBySide() const
{
    return m_box->direction() == QBoxLayout::LeftToRight;
}

// The width the card itself gets decides, as the section lays it out.
void LocalEmptyCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const auto direction =
        width() >= kSideBySideWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (direction != m_box->direction()) {
        m_box->setDirection(direction);
        updateGeometry();
    }
}

} // namespace korvane
