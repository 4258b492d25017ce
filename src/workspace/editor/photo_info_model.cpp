/*
 * Builds the photo information as plain data, without widgets: a list of sections, each with a
 * title, an icon, a one-line summary and rows. photoInfoSections is the entry point; it checks
 * that a capture exists and then calls one helper per section in display order. The helpers
 * dereference the capture, and for the project section the package, without testing them again, so
 * they rely on those checks. Missing values are handled here too, either by a fallback text or by
 * leaving the row out. Annotation rows carry a selection and a linked capture id, so a view can
 * act on them without knowing the document.
 */
#include "workspace/editor/photo_info_model.h"

#include "base/numbers.h"
#include "base/text.h"
#include "model/line_values.h"
#include "model/polyline_summary.h"
#include "workspace/editor/editor_glyphs.h"
#include "workspace/editor/viewer_enum_label.h"
#include "workspace/editor/workspace_text_formats.h"

namespace korvane {

using namespace Qt::StringLiterals;
using Row = PhotoInfoRowData;

namespace {

// Fills a row by member name and leaves the kind at its default, which is the field kind; the
// glyph, focus and link stay empty.
Row field(
    const QString &label, const QString &value, const QString &key = {}, bool monospace = false)
{
    Row row;
    row.label = label;
    row.value = value;
    row.key = key;
    row.monospace = monospace;
    return row;
}

QString layerName(const MeasurementDocument &document, const QString &layerId)
{
    const SketchLayer *layer = document.layerById(layerId);
    return layer ? layer->name : u"Neznan sloj"_s;
}

// Counts whether a value is present, not what it is, so a latitude of 0 still counts as recorded.
// A new metadata member has to be added here too, or a photo holding nothing else would be
// described as having no EXIF data.
bool holdsExif(const ViewerPhotoMetadata &m)
{
    return m.capturedAt || m.cameraMake || m.cameraModel || m.lensMake || m.lensModel || m.software
        || m.latitude || m.longitude || m.altitudeMeters || m.exposureTimeSeconds || m.fNumber
        || m.isoSpeed || m.focalLengthMm || m.orientation;
}

PhotoInfoSectionData photograph(const PhotoInfoInputs &in, const QString &id)
{
    const ViewerCapture &capture = *in.capture;
    const KorvaneCapture &record = capture.capture;
    const QString name = record.displayPhotoName();
    QString purpose = u"Za mere in opombe"_s;
    // The floor plan test comes first, so a floor plan that is also photo-only is still called
    // "Tloris".
    if (record.kind == KorvaneCaptureKind::floorPlan) {
        purpose = u"Tloris"_s;
    } else if (record.isPhotoOnly()) {
        purpose = u"Le fotografije"_s;
    }
    // The source label and the time below must follow the same choice. An EXIF time wins;
    // otherwise the record's creation time is shown, named "projekt" with a package and "datum
    // datoteke" for a standalone photo.
    const QString capturedSource =
        in.metadata.capturedAt ? u"EXIF"_s : (in.package ? u"projekt"_s : u"datum datoteke"_s);
    const Instant capturedAt = in.metadata.capturedAt.value_or(record.createdAt);
    return { id + u"-photograph"_s, u"Fotografija"_s, editorGlyphs::photo, name,
        {
            field(u"Ime"_s, name),
            field(u"Namen"_s, purpose, u"photo-info-purpose"_s),
            field(u"Izvorna datoteka"_s, record.originalFileName),
            field(u"Posneto"_s, formatDateTime(capturedAt) + u" · "_s + capturedSource,
                u"photo-info-captured"_s),
            field(u"Posodobljeno"_s, formatDateTime(record.updatedAt)),
            field(u"Ločljivost"_s,
                QString::number(record.imageWidth) + u" × "_s + QString::number(record.imageHeight)
                    + u" px"_s),
            field(u"Vrsta datoteke"_s, capture.mediaType),
            field(u"Velikost datoteke"_s, formatFileSize(capture.byteLength)),
        } };
}

PhotoInfoSectionData camera(const PhotoInfoInputs &in, const QString &id)
{
    const ViewerPhotoMetadata &m = in.metadata;
    const QString missing = u"Ni zapisano v fotografiji"_s;
    // Device and lens have rows even when nothing is known of them, whereas the exposure values
    // below get a row only when present.
    QList<Row> rows{
        field(u"Naprava"_s, m.deviceLabel().value_or(missing), u"photo-info-device"_s),
        field(u"Objektiv"_s, m.lensLabel().value_or(missing)),
    };
    if (m.exposureTimeSeconds) {
        rows << field(u"Čas osvetlitve"_s, formatExposure(*m.exposureTimeSeconds));
    }
    if (m.fNumber) {
        rows << field(u"Zaslonka"_s, u"f/"_s + formatNumber(*m.fNumber));
    }
    if (m.isoSpeed) {
        rows << field(u"ISO"_s, QString::number(*m.isoSpeed));
    }
    if (m.focalLengthMm) {
        rows << field(u"Goriščna razdalja"_s, formatNumber(*m.focalLengthMm) + u" mm"_s);
    }
    if (m.orientation) {
        rows << field(u"Usmerjenost"_s, formatOrientation(*m.orientation));
    }
    if (m.software) {
        rows << field(u"Programska oprema"_s, *m.software);
    }
    // One recorded value of those holdsExif tests is enough to drop this note, so a photo with
    // nothing but GPS data does not get it.
    if (!holdsExif(m)) {
        Row note;
        note.kind = Row::Kind::note;
        note.value = u"Fotografija ne vsebuje berljivih podatkov EXIF."_s;
        rows << note;
    }
    return { id + u"-camera"_s, u"Fotoaparat"_s, editorGlyphs::camera,
        m.deviceLabel().value_or(u"Ni podatkov o fotoaparatu"_s), rows };
}

QString coordinates(double latitude, double longitude)
{
    return formatFixed(latitude, 6) + u", "_s + formatFixed(longitude, 6);
}

PhotoInfoSectionData location(const PhotoInfoInputs &in, const QString &id)
{
    const ViewerPhotoMetadata &m = in.metadata;
    const std::optional<KorvaneCaptureLocation> &recorded = in.capture->capture.location;
    // Both halves are needed: with a latitude but no longitude the EXIF position is ignored and
    // the location recorded with the capture is used, if there is one.
    const bool fromExif = m.latitude && m.longitude;
    std::optional<QString> coords;
    std::optional<double> altitude;
    if (fromExif) {
        coords = coordinates(*m.latitude, *m.longitude);
        // The altitude comes from the same source as the coordinates, so the two are not mixed. An
        // EXIF altitude without a full EXIF position is therefore not shown.
        altitude = m.altitudeMeters;
    } else if (recorded) {
        coords = recorded->coordinateLabel();
        altitude = recorded->altitudeMeters;
    }
    QList<Row> rows{ field(u"Koordinate GPS"_s,
        coords.value_or(u"Lokacija te fotografije ni zabeležena"_s), u"photo-info-location"_s) };
    if (coords) {
        rows << field(
            u"Vir"_s, fromExif ? u"Lokacija iz fotografije (EXIF)"_s : u"Podatki zajema Korvane"_s);
        // The dereference needs no test of its own: coords is set in two branches only, and when
        // it did not come from EXIF, recorded held a value.
        if (!fromExif && recorded->horizontalAccuracyMeters) {
            rows << field(u"Natančnost"_s,
                u"±"_s + formatNumber(*recorded->horizontalAccuracyMeters) + u" m"_s);
        }
    }
    if (altitude) {
        rows << field(u"Nadmorska višina"_s, formatNumber(*altitude) + u" m nad morjem"_s);
    }
    return { id + u"-location"_s, u"Lokacija fotografiranja"_s, editorGlyphs::locationOn,
        coords.value_or(u"Lokacija ni zabeležena"_s), rows };
}

PhotoInfoSectionData project(const PhotoInfoInputs &in, const QString &id)
{
    // Trimming first makes an address of nothing but spaces read "Ni podatka" instead of showing
    // as blank.
    const QString address = in.package->project.address.trimmed();
    return { id + u"-project-context"_s, u"Podatki o projektu"_s, editorGlyphs::folder,
        in.package->project.name,
        {
            field(u"Projekt"_s, in.package->project.name),
            field(u"Naslov projekta"_s, address.isEmpty() ? u"Ni podatka"_s : address),
            field(u"Prostor"_s, in.capture->capture.roomName),
        } };
}

// Symbols without an icon of their own, including ones added later, fall back to the location pin.
char16_t markerGlyph(SketchMarkerSymbol symbol)
{
    switch (symbol) {
    case SketchMarkerSymbol::photoLink:
        return editorGlyphs::addPhoto;
    case SketchMarkerSymbol::note:
        return editorGlyphs::stickyNote;
    default:
        return editorGlyphs::locationOn;
    }
}

PhotoInfoSectionData annotations(const PhotoInfoInputs &in, const QString &id)
{
    const MeasurementDocument &document = in.document;
    QList<Row> rows;
    // The note stands in for an empty list: it is added only when both loops below have nothing to
    // add.
    if (document.textNotes.empty() && document.markers.empty()) {
        Row empty;
        empty.kind = Row::Kind::note;
        empty.value = u"Na tej fotografiji ni shranjenih opomb ali oznak."_s;
        rows << empty;
    }
    for (std::size_t i = 0; i < document.textNotes.size(); ++i) {
        const SketchTextNote &note = document.textNotes[i];
        Row row;
        row.kind = Row::Kind::annotation;
        row.key = u"photo-info-text-note-"_s + note.id;
        row.glyph = editorGlyphs::textFields;
        row.label = note.text;
        row.value = layerName(document, note.layerId);
        // The focus is a position in textNotes, not an id, so it fits only the document as it was
        // when the rows were built. After notes are added, removed or reordered the sections have
        // to be built again.
        row.focus = SketchSelection{ SketchElementKind::text, int(i) };
        rows << row;
    }
    for (std::size_t i = 0; i < document.markers.size(); ++i) {
        const SketchMarker &marker = document.markers[i];
        const QString label = trimmedText(marker.label);
        const QString note = trimmedText(marker.note);
        Row row;
        row.kind = Row::Kind::annotation;
        row.key = u"photo-info-marker-"_s + marker.id;
        row.glyph = markerGlyph(marker.symbol);
        // The number is the marker's place among all markers, counted from 1, and not among the
        // unnamed ones. If the first two have labels and the third has none, i is 2 and the title
        // is "Oznaka 3".
        row.label = label.isEmpty() ? u"Oznaka "_s + QString::number(i + 1) : label;
        // A marker without a note, or with one of only spaces, is described by the name of its
        // symbol.
        row.value = note.isEmpty() ? viewerEnumLabel(marker.symbol) : note;
        row.focus = SketchSelection{ SketchElementKind::marker, int(i) };
        // Copied whatever the symbol is, so a row is linked by its target id and not by its icon.
        row.linkedCaptureId = marker.targetCaptureId;
        rows << row;
    }
    return { id + u"-annotations"_s, u"Opombe in oznake"_s, editorGlyphs::comment,
        QString::number(document.textNotes.size()) + u" opomb · "_s
            + QString::number(document.markers.size()) + u" markerjev"_s,
        rows };
}

QString transportText(MeasurementDeviceTransport transport)
{
    switch (transport) {
    case MeasurementDeviceTransport::bluetoothKeyboard:
        return u"Tipkovnica Bluetooth"_s;
    case MeasurementDeviceTransport::bluetoothClassicSpp:
        return u"Bluetooth Classic SPP"_s;
    case MeasurementDeviceTransport::bleGatt:
        return u"Bluetooth LE (GATT)"_s;
    case MeasurementDeviceTransport::simulator:
        return u"Simulator"_s;
    }
    return {};
}

// The index is used unchecked and must be one that selectedMeasurementIndex returned for this same
// document.
PhotoInfoSectionData measurement(const PhotoInfoInputs &in, const QString &id, int index)
{
    const MeasurementDocument &document = in.document;
    const MeasurementLine &line = document.lines[std::size_t(index)];
    // The last history entry is taken as the newest. The pointer leads into the inputs' document
    // and is null for an empty history, so each use below tests it first.
    const MeasurementAuditEntry *last = line.history.empty() ? nullptr : &line.history.back();
    const QString unrecorded = u"Ni zabeleženo"_s;
    // An entry with an empty input label is shown the same way as no entry at all, as "Ni
    // zabeleženo".
    QList<Row> rows{
        field(u"Videz"_s,
            viewerEnumLabel(line.pattern) + u", "_s + formatNumber(line.strokeWidth) + u" px"_s),
        field(u"Zadnji zapis"_s,
            last ? viewerEnumLabel(last->action) + u" · "_s + formatDateTime(last->occurredAt)
                 : unrecorded),
        field(u"Število zapisov"_s, QString::number(line.history.size())),
        field(
            u"Oznaka vnosa"_s, last && !last->inputLabel.isEmpty() ? last->inputLabel : unrecorded),
    };
    // Only the device of the last entry is looked at; if an earlier entry had one and the last has
    // none, no laser meter rows appear.
    if (last && last->device) {
        rows << field(u"Laserski merilnik"_s, last->device->displayLabel())
             << field(u"Povezava"_s, transportText(last->device->transport));
    }
    // Ids are shown in monospace. The layer id is listed even when the document has no such layer,
    // in which case the name row below is left out.
    rows << field(u"ID meritve"_s, line.id, u"photo-info-measurement-id"_s, true)
         << field(u"ID sloja"_s, line.layerId, {}, true)
         << field(u"ID fotografije"_s, in.capture->capture.id, {}, true);
    if (const SketchLayer *layer = document.layerById(line.layerId)) {
        rows << field(u"Ime sloja"_s, layer->name);
    }
    // Without a polyline summary for the line, none of the rows for segments, length and area
    // appear.
    if (const auto summary = polylineSummaryForLine(document, index)) {
        // Measured segments over all segments: three measured out of four give "3/4".
        rows << field(u"Odseki lomljenke"_s,
            QString::number(summary->measuredLineCount) + u"/"_s
                + QString::number(summary->lineCount));
        // A closed polyline has a perimeter, an open one a length. The total is optional, and
        // without it the row says that not everything is measured.
        rows << field(summary->isClosed ? u"Obseg"_s : u"Dolžina lomljenke"_s,
            summary->totalLengthMm ? MeasurementUnitLabel::format(
                MeasurementUnit::meter, *summary->totalLengthMm, in.showUnits)
                                   : u"Ni v celoti izmerjeno"_s);
        if (summary->areaMm2) {
            // A square metre is 1,000,000 square millimetres, so 12,345,678 mm² becomes 12.35 and,
            // with the decimal comma, "12,35".
            QString area = formatFixed(*summary->areaMm2 / 1e6, 2).replace(u'.', u',');
            rows << field(u"Ocenjena površina"_s, area + (in.showUnits ? u" m²"_s : QString()));
        }
    }
    return { id + u"-measurement-metadata"_s, u"Podatki o meritvi"_s, editorGlyphs::dataObject,
        line.formattedValueWithUnits(in.showUnits), rows };
}

PhotoInfoSectionData integrity(const PhotoInfoInputs &in, const QString &id)
{
    QList<Row> rows{ field(u"Kontrolna vsota fotografije"_s, in.capture->sha256, {}, true) };
    // A standalone photo has no package, so its section holds the photo's checksum alone.
    if (in.package) {
        rows << field(u"Kontrolna vsota projekta"_s, in.package->sha256, {}, true);
    }
    return { id + u"-integrity"_s, u"Celovitost"_s, editorGlyphs::shield,
        u"Kontrolna vsota je preverjena"_s, rows };
}

} // namespace

std::optional<int> selectedMeasurementIndex(
    const MeasurementDocument &document, const std::optional<SketchSelection> &selection)
{
    // The sign is tested before the cast, because a negative index would turn into a huge unsigned
    // number. With three lines, indexes 0 to 2 pass and 3 is refused.
    if (!selection || selection->kind != SketchElementKind::line || selection->index < 0
        || std::size_t(selection->index) >= document.lines.size()) {
        return std::nullopt;
    }
    return selection->index;
}

QList<PhotoInfoSectionData> photoInfoSections(const PhotoInfoInputs &inputs)
{
    if (!inputs.capture) {
        return {};
    }
    // The capture id starts every storage key, so the same section of two photos has two keys and
    // can be expanded separately.
    const QString id = inputs.capture->capture.id;
    QList<PhotoInfoSectionData> sections{ photograph(inputs, id), camera(inputs, id),
        location(inputs, id) };
    if (inputs.package) {
        sections << project(inputs, id);
    }
    sections << annotations(inputs, id);
    // The measurement section depends on the selection, so the list has to be built again when
    // another line is selected.
    if (const auto index = selectedMeasurementIndex(inputs.document, inputs.selection)) {
        sections << measurement(inputs, id, *index);
    }
    sections << integrity(inputs, id);
    return sections;
}

} // namespace korvane
