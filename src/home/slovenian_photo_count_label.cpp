/*
 * Picks the noun by the last two digits of the count.
 */
#include "home/slovenian_photo_count_label.h"

#include <cstdlib>

namespace korvane {

QString slovenianPhotoCountLabel(int count)
{
    // Widened first, since the lowest int has no positive counterpart; 101 gives 1, 111 gives 11,
    // -2 gives 2.
    const int rest = int(std::abs(qint64(count)) % 100);
    QString word = QStringLiteral("fotografij");
    if (rest == 1) {
        word = QStringLiteral("fotografija");
    } else if (rest == 2) {
        word = QStringLiteral("fotografiji");
    } else if (rest == 3 || rest == 4) {
        word = QStringLiteral("fotografije");
    }
    return QString::number(count) + u' ' + word;
}

} // namespace korvane
