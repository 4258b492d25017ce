/*
 * Checks audit entries and the device data attached to them. An entry tests its own fields first
 * and then hands over to its device, and the first broken rule ends the check through
 * checks::fail.
 */
#include "model/measurement_audit_entry.h"

#include "model/record_checks_p.h"

#include <algorithm>

namespace korvane {

namespace {

// Limits of a device's texts, counted in UTF-16 code units.
constexpr qsizetype kMaxDeviceNameLength = 80;
// Tighter than two full names: a manufacturer of 80 units and the blank leave 39 for the model.
constexpr qsizetype kMaxDeviceLabelLength = 120;
constexpr qsizetype kMaxInputLabelLength = 80;

bool hasControlCharacter(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(),
        [](QChar c) { return c.unicode() <= 0x1F || c.unicode() == 0x7F; });
}

bool isDeviceName(const QString &text)
{
    // Length and control characters are judged on the trimmed text, so what trimming removes at
    // the edges does not count.
    const QString trimmed = trimmedText(text);
    return !trimmed.isEmpty() && trimmed.size() <= kMaxDeviceNameLength
        && !hasControlCharacter(trimmed);
}

} // namespace

QString MeasurementDeviceMetadata::displayLabel() const
{
    return trimmedText(manufacturer + QLatin1Char(' ') + model);
}

void MeasurementDeviceMetadata::validate() const
{
    if (!isDeviceName(manufacturer) || !isDeviceName(model)
        || displayLabel().size() > kMaxDeviceLabelLength) {
        checks::fail(QStringLiteral("Measurement device metadata is invalid."));
    }
}

void MeasurementAuditEntry::validate() const
{
    const QString message = QStringLiteral("A measurement audit entry is invalid.");
    // A previous value without its unit or source, or the reverse, matches neither case and is
    // rejected.
    const bool previousComplete = previousValueMm && previousDisplayUnit && previousSource;
    const bool previousAbsent = !previousValueMm && !previousDisplayUnit && !previousSource;
    if (!previousComplete && !previousAbsent) {
        checks::fail(message);
    }
    // The previous value is tested for presence first, so an entry without one is not
    // dereferenced.
    if ((previousValueMm && !checks::isPositive(*previousValueMm)) || !checks::isPositive(valueMm)
        || !checks::trimmedLengthIn(inputLabel, 1, kMaxInputLabelLength)) {
        checks::fail(message);
    }
    // A Bluetooth entry may lack a device, but a device with any other source is rejected.
    if (device) {
        if (source != MeasurementSource::bluetooth) {
            checks::fail(message);
        }
        device->validate();
    }
}

} // namespace korvane
