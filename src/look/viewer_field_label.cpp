/*
 * Makes a parentless label, left for the caller to own, with only the weight changed.
 */
#include "look/viewer_field_label.h"

#include <QLabel>

namespace korvane {

QLabel *viewerFieldLabel(const QString &text)
{
    auto *label = new QLabel(text);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

} // namespace korvane
