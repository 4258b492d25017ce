#pragma once

#include "base/instant.h"
#include "model/measurement_document.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace korvane {

// One row of the measurement details: a label and its value.
struct DetailRowText
{
    QString label;
    QString value;

    bool operator==(const DetailRowText &) const = default;
};

// "Sloj", "Milimetri", "Vir", "Zanesljivost", "Posodobljeno" and "Zaklenjeno" of a line.
QList<DetailRowText> measurementDetailRows(const MeasurementLine &line, bool showUnits,
    const SketchLayer &layer, const Instant &updatedAt);
// The document's layer of the line, else the stand-in "Neznan sloj" (teal, shown, unlocked).
SketchLayer measurementDetailsLayer(
    const MeasurementDocument &document, const MeasurementLine &line);

// A label in the small body style and muted colour, the value beneath it selectable and bold.
class DetailRow : public QWidget
{
public:
    DetailRow(const QString &label, const QString &value, QWidget *parent = nullptr);
};

// The body of the "Podrobnosti meritve" dialog: a header with the close button, the value as
// the user reads it, the laser reference of a Bluetooth value, and the detail rows, which
// scroll under the fixed header.
class MeasurementDetailsPanel : public QWidget
{
public:
    MeasurementDetailsPanel(const MeasurementLine &line, bool showUnits, const SketchLayer &layer,
        const Instant &updatedAt, std::function<void()> onClose, QWidget *parent = nullptr);
};

// Opens the modal "Podrobnosti meritve" dialog over `context`'s window; it closes itself.
QWidget *showMeasurementDetailsDialog(QWidget *context, const MeasurementLine &line, bool showUnits,
    const SketchLayer &layer, const Instant &updatedAt);

} // namespace korvane
