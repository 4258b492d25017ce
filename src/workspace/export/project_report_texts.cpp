/*
 * Turns project, photo and measurement data into the strings that the report prints. Lookups by id
 * return nothing or a fallback when the id has no match, so a package with dangling references
 * still yields a complete table. The row builders combine these helpers and return plain string
 * lists, and the layout decides on widths and page breaks. The functions keep no state between
 * calls.
 */
#include "workspace/export/project_report_texts.h"

#include "base/text.h"

#include <QDateTime>

namespace korvane {

namespace {

constexpr qsizetype kMaxReportText = 600;
const QString kNotRecorded = QStringLiteral("Ni zabeleženo");

QString upperHex(const QString &sha256)
{
    return sha256.toUpper();
}

// No id and an id without a folder in the package both give nullopt, which joinPresent then leaves
// out of the text.
std::optional<QString> folderName(
    const ViewerProjectPackage &package, const std::optional<QString> &id)
{
    if (!id) {
        return std::nullopt;
    }
    for (const KorvaneFolder &folder : package.folders) {
        if (folder.id == *id) {
            return folder.name;
        }
    }
    return std::nullopt;
}

// Same rule as folderName, for the package's spaces.
std::optional<QString> spaceName(
    const ViewerProjectPackage &package, const std::optional<QString> &id)
{
    if (!id) {
        return std::nullopt;
    }
    for (const KorvaneSpace &space : package.spaces) {
        if (space.id == *id) {
            return space.name;
        }
    }
    return std::nullopt;
}

QString sourceLabel(const std::optional<MeasurementSource> &source)
{
    if (!source) {
        return QStringLiteral("Ni izmerjeno");
    }
    switch (*source) {
    case MeasurementSource::manual:
        return QStringLiteral("Ročno");
    case MeasurementSource::bluetooth:
        return QStringLiteral("Bluetooth");
    case MeasurementSource::ar:
        return QStringLiteral("AR");
    }
    // Reached only by a value outside the named enumerators; it then reads like a line without a
    // source.
    return QStringLiteral("Ni izmerjeno");
}

// A missing reference prints a dash; a present one other than `front` counts as the rear.
QString laserLabel(const std::optional<MeasurementLaserReference> &reference)
{
    if (!reference) {
        return QStringLiteral("-");
    }
    return *reference == MeasurementLaserReference::front ? QStringLiteral("Spredaj")
                                                          : QStringLiteral("Zadaj");
}

QString layerName(const MeasurementDocument &document, const QString &layerId)
{
    for (const SketchLayer &layer : document.layers) {
        if (layer.id == layerId) {
            return layer.name;
        }
    }
    // An unknown layer shows its raw id, so the cell is not left empty.
    return layerId;
}

} // namespace

QString boundedReportText(const QString &text)
{
    if (text.size() <= kMaxReportText) {
        return text;
    }
    // One unit is left free for the ellipsis, so a text of 601 units comes out no longer than 600,
    // while one of exactly 600 stays whole.
    return cutText(text, kMaxReportText - 1) + QStringLiteral("…");
}

// Keeps the order of the first occurrences. "Klet ", nothing, "Klet" and "Soba 2" give "Klet /
// Soba 2"; the comparison comes after trimming and is case-sensitive, so "klet" would stay as a
// further part.
QString joinPresent(const QList<std::optional<QString>> &texts)
{
    QStringList kept;
    for (const std::optional<QString> &text : texts) {
        if (!text) {
            continue;
        }
        const QString trimmed = trimmedText(*text);
        if (!trimmed.isEmpty() && !kept.contains(trimmed)) {
            kept.append(trimmed);
        }
    }
    return kept.isEmpty() ? kNotRecorded : kept.join(QStringLiteral(" / "));
}

QString reportTime(const QDateTime &localTime)
{
    // Converts to local time first, so a value in UTC prints the hour of this computer's time
    // zone; a value already local is unchanged.
    return localTime.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

QString reportTime(const Instant &instant)
{
    return reportTime(instant.toDateTime());
}

// Returns copies in document order. A line whose layer id matches no layer is left out, just like
// one on an invisible layer. The cover's count, the section heading and the table rows all rest on
// this choice.
std::vector<MeasurementLine> visibleReportLines(const ViewerProjectExportItem &item)
{
    const MeasurementDocument &document = item.capture.document;
    std::vector<MeasurementLine> lines;
    for (const MeasurementLine &line : document.lines) {
        const auto layer = std::find_if(document.layers.begin(), document.layers.end(),
            [&](const SketchLayer &candidate) { return candidate.id == line.layerId; });
        if (layer != document.layers.end() && layer->isVisible
            && !item.hiddenLineIds.contains(line.id)) {
            lines.push_back(line);
        }
    }
    return lines;
}

// The capture's own location wins as a whole; its gaps are not filled from the photo's metadata.
// Accuracy and altitude are appended separately, so either may be missing.
QString reportLocation(const KorvaneCapture &capture, const ViewerPhotoMetadata &metadata)
{
    // Fixed notation with a decimal point whatever the system's locale: 4.25 with 2 decimals gives
    // "4.25".
    const auto number = [](double value, int decimals) {
        return QString::number(value, 'f', decimals);
    };
    if (capture.location) {
        const KorvaneCaptureLocation &location = *capture.location;
        QStringList parts{ location.coordinateLabel() };
        if (location.horizontalAccuracyMeters) {
            parts.append(QStringLiteral("±") + number(*location.horizontalAccuracyMeters, 1)
                + QStringLiteral(" m"));
        }
        if (location.altitudeMeters) {
            parts.append(
                number(*location.altitudeMeters, 1) + QStringLiteral(" m nadmorske višine"));
        }
        return parts.join(QStringLiteral(" · "));
    }
    // Both coordinates are needed; a single one counts as no location.
    if (metadata.latitude && metadata.longitude) {
        return number(*metadata.latitude, 6) + QStringLiteral(", ")
            + number(*metadata.longitude, 6);
    }
    return kNotRecorded;
}

QList<QStringList> reportPhotoRows(const ViewerProjectExportItem &item,
    const ViewerPhotoMetadata &metadata, const ViewerProjectPackage &package)
{
    const KorvaneCapture &capture = item.capture;
    // The time stored in the photo is preferred, since the capture's creation time need not be
    // when the picture was taken.
    const QString taken =
        metadata.capturedAt ? reportTime(*metadata.capturedAt) : reportTime(capture.createdAt);
    return {
        { QStringLiteral("Fotografirano"), taken },
        { QStringLiteral("Mapa / prostor"),
            joinPresent({ folderName(package, capture.folderId),
                spaceName(package, capture.spaceId), capture.roomName }) },
        { QStringLiteral("Naprava"), metadata.deviceLabel().value_or(kNotRecorded) },
        { QStringLiteral("Lokacija"), reportLocation(capture, metadata) },
        { QStringLiteral("Ločljivost"),
            QStringLiteral("%1 x %2 px").arg(capture.imageWidth).arg(capture.imageHeight) },
        { QStringLiteral("Kontrolna vsota izvirnika SHA-256"), upperHex(item.source.sha256) },
    };
}

// The number of entries sets the number of table columns, and their order has to match the cells
// in reportLineRows.
QStringList reportLineHeader()
{
    return { QStringLiteral("#"), QStringLiteral("Meritev"), QStringLiteral("Sloj"),
        QStringLiteral("Izvor"), QStringLiteral("Referenca laserja") };
}

// Numbers the given lines from 1, so hidden lines leave no gaps when the caller passes the
// filtered list. `lines` has to come from the same item, as layer names are looked up in its
// document.
QList<QStringList> reportLineRows(
    const ViewerProjectExportItem &item, const std::vector<MeasurementLine> &lines, bool showUnits)
{
    QList<QStringList> rows;
    int number = 0;
    for (const MeasurementLine &line : lines) {
        rows.append({ QString::number(++number), line.formattedValueWithUnits(showUnits),
            layerName(item.capture.document, line.layerId), sourceLabel(line.source),
            laserLabel(line.laserReference) });
    }
    return rows;
}

} // namespace korvane
