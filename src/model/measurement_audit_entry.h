#pragma once

#include "base/instant.h"
#include "base/json.h"
#include "model/measurement_enums.h"

#include <QString>

#include <optional>

namespace korvane {

// The device that delivered a Bluetooth value.
struct MeasurementDeviceMetadata
{
    MeasurementDeviceKind kind = MeasurementDeviceKind::laserDistanceMeter;
    QString manufacturer;
    QString model;
    MeasurementDeviceTransport transport = MeasurementDeviceTransport::bluetoothKeyboard;

    bool operator==(const MeasurementDeviceMetadata &) const = default;

    // Manufacturer, one blank and model, trimmed.
    QString displayLabel() const;

    void validate() const;

    static MeasurementDeviceMetadata fromJson(const Json &value);
    Json toJson() const;
};

// One change of a line's value. The three previous fields are all set or all absent.
struct MeasurementAuditEntry
{
    Instant occurredAt;
    MeasurementAuditAction action = MeasurementAuditAction::assigned;
    std::optional<double> previousValueMm;
    std::optional<MeasurementUnit> previousDisplayUnit;
    std::optional<MeasurementSource> previousSource;
    double valueMm = 0;
    MeasurementUnit displayUnit = MeasurementUnit::millimeter;
    MeasurementSource source = MeasurementSource::manual;
    QString inputLabel; // who or what entered the value
    std::optional<MeasurementDeviceMetadata> device; // only with source bluetooth

    bool operator==(const MeasurementAuditEntry &) const = default;

    void validate() const;

    static MeasurementAuditEntry fromJson(const Json &value);
    Json toJson() const;
};

} // namespace korvane
