#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace korvane {

// What the length field's submitted text asks for: clearing the value, a new value, or
// nothing (text that is no finite number above zero).
struct LengthEntry
{
    enum class Kind { clear, value, refused };
    Kind kind = Kind::refused;
    double valueMm = 0;

    bool operator==(const LengthEntry &) const = default;
};

// Trims the text and reads "," as the decimal point.
LengthEntry parseLengthEntry(const QString &text);
// The value as the field shows it: the shortest text of the number, a whole number with one
// decimal zero ("1250.0"); empty without a value.
QString lengthFieldText(const std::optional<double> &valueMm);

// The widths the width picker lists: 1 to 6 and 8 px, with the line's own width among them,
// ascending.
QList<double> strokeWidthChoices(double current);
// "3 px" for 2.5 and 3.
QString strokeWidthLabel(double width);

} // namespace korvane
