#include "review/screens/viewer_review_screen_parts.h"

#include <QLabel>
#include <QProgressBar>

namespace korvane {

QLabel *reviewWrappedLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

QProgressBar *reviewProgressBar()
{
    auto *bar = new QProgressBar;
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    bar->setAccessibleName(QStringLiteral("Nalaganje"));
    return bar;
}

} // namespace korvane
