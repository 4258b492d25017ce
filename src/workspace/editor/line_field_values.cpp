/*
 * Converts between stored line values and what the editing fields show: typed lengths are parsed,
 * stored lengths and stroke widths are turned into text, and the width choices are built.
 */
#include "workspace/editor/line_field_values.h"

#include "base/numbers.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace korvane {

using namespace Qt::StringLiterals;

LengthEntry parseLengthEntry(const QString &text)
{
    QString cleaned = text.trimmed();
    cleaned.replace(u',', u'.');
    if (cleaned.isEmpty()) {
        return { LengthEntry::Kind::clear, 0 };
    }
    bool ok = false;
    const double value = QLocale::c().toDouble(cleaned, &ok);
    // "inf", "nan" and overflowing text read as numbers but are no length.
    if (!ok || !std::isfinite(value) || value <= 0) {
        return {};
    }
    return { LengthEntry::Kind::value, value };
}

QString lengthFieldText(const std::optional<double> &valueMm)
{
    if (!valueMm) {
        return {};
    }
    QString text = QString::number(*valueMm, 'g', QLocale::FloatingPointShortest);
    // Exponent text gets no suffix, since "1e+30.0" would not read back as a number.
    if (std::isfinite(*valueMm) && !text.contains(u'.') && !text.contains(u'e')) {
        text += u".0"_s;
    }
    return text;
}

QList<double> strokeWidthChoices(double current)
{
    QList<double> widths{ 1, 2, 3, 4, 5, 6, 8 };
    // NaN equals nothing and would break the ordering std::sort relies on, so only finite widths
    // join the list; 2.5 lands between 2 and 3.
    if (!widths.contains(current) && std::isfinite(current)) {
        widths.append(current);
        std::sort(widths.begin(), widths.end());
    }
    return widths;
}

QString strokeWidthLabel(double width)
{
    return formatFixed(width, 0) + u" px"_s;
}

} // namespace korvane
