/*
 * Builds the fixed inputs that the edit controller tests share, and counts a controller's change
 * signals. The sample document starts from the empty one and replaces its layer, line, area, note
 * and marker lists, so both carry the same capture id and timestamp. No clock or random value is
 * used, so two calls give equal documents, and tests can compare a controller's state with a
 * freshly built sample.
 */
#include "editing/edit_controller_fixtures.h"

namespace korvane::testing {

namespace {

SketchLayer layer(const QString &id, const QString &name, bool visible, bool locked)
{
    SketchLayer layer;
    layer.id = id;
    layer.name = name;
    layer.isVisible = visible;
    layer.isLocked = locked;
    return layer;
}

MeasurementLine line(
    const QString &id, NormalizedPoint start, NormalizedPoint end, const QString &layerId)
{
    MeasurementLine line;
    line.id = id;
    line.start = start;
    line.end = end;
    line.layerId = layerId;
    return line;
}

} // namespace

MeasurementDocument sampleDocument()
{
    MeasurementDocument document = emptyDocument();
    document.layers = {
        defaultSketchLayer(),
        layer(kHiddenLayerId, QStringLiteral("Skrito"), false, false),
        layer(kLockedLayerId, QStringLiteral("Zaklenjeno"), true, true),
        layer(kSpareLayerId, QStringLiteral("Rezerva"), true, false),
    };

    MeasurementLine plain =
        line(QStringLiteral("line-plain"), { 0.1, 0.2 }, { 0.5, 0.2 }, kDefaultLayerId);
    plain.valueMm = 1200;
    plain.displayUnit = MeasurementUnit::centimeter;
    plain.source = MeasurementSource::bluetooth;
    plain.laserReference = MeasurementLaserReference::rear;
    // The three unanchored lines on the default layer have distinct y values and differ from one
    // another in a flag, so a test can tell a line's own visibility or lock from that of its
    // layer.
    MeasurementLine hiddenFlag =
        line(QStringLiteral("line-hidden-flag"), { 0.1, 0.3 }, { 0.5, 0.3 }, kDefaultLayerId);
    hiddenFlag.isVisible = false;
    MeasurementLine locked =
        line(QStringLiteral("line-locked"), { 0.1, 0.4 }, { 0.5, 0.4 }, kDefaultLayerId);
    locked.isLocked = true;
    MeasurementLine anchored =
        line(QStringLiteral("line-anchored"), { 0.6, 0.5 }, { 0.9, 0.5 }, kDefaultLayerId);
    anchored.isOrthogonalKorvane = true;
    // The anchors lie off the line itself, at y 0.55 and 0.58 against the line's 0.5, so anchors
    // and end points can't be mistaken for each other.
    anchored.korvaneStartAnchor = NormalizedPoint{ 0.6, 0.55 };
    anchored.korvaneEndAnchor = NormalizedPoint{ 0.9, 0.58 };
    anchored.startNodeId = QStringLiteral("node-a");
    anchored.endNodeId = QStringLiteral("node-b");
    // The order must match the SampleLine enum, because tests use its values as indices into this
    // list.
    document.lines = {
        plain,
        hiddenFlag,
        locked,
        line(QStringLiteral("line-on-hidden"), { 0.1, 0.5 }, { 0.5, 0.5 }, kHiddenLayerId),
        line(QStringLiteral("line-on-locked"), { 0.1, 0.6 }, { 0.5, 0.6 }, kLockedLayerId),
        anchored,
    };

    SketchArea area;
    area.id = QStringLiteral("area-room");
    area.label = QStringLiteral("Soba");
    area.points = { { 0.2, 0.7 }, { 0.4, 0.7 }, { 0.3, 0.9 } };
    area.scaleMmPerNormalizedUnit = 3000;
    area.referenceLineId = QStringLiteral("line-plain");
    area.layerId = kDefaultLayerId;
    document.areas = { area };

    SketchTextNote note;
    note.id = QStringLiteral("text-note");
    note.position = { 0.3, 0.6 };
    note.text = QStringLiteral("Opomba");
    note.layerId = kDefaultLayerId;
    document.textNotes = { note };

    SketchMarker marker;
    marker.id = QStringLiteral("marker-pin");
    marker.position = { 0.7, 0.7 };
    marker.label = QStringLiteral("A");
    marker.layerId = kDefaultLayerId;
    document.markers = { marker };
    return document;
}

MeasurementDocument emptyDocument()
{
    return MeasurementDocument::createEmpty(
        kCaptureId, Instant::fromMilliseconds(1765000000000, false));
}

ViewerPhotoEdit correctedPhoto(const QString &captureId)
{
    ViewerPhotoEdit edit;
    edit.capture.capture.id = captureId;
    edit.capture.capture.imageWidth = 1000;
    edit.capture.capture.imageHeight = 3000;
    edit.capture.mediaType = QStringLiteral("image/png");
    edit.capture.sha256 = kOtherPhotoSha256;
    edit.pngBytes = QByteArrayLiteral("corrected png");
    // The length is taken from the bytes, so it must be set after them. The hash is a constant and
    // isn't computed from them.
    edit.capture.byteLength = edit.pngBytes.size();
    return edit;
}

// The lambda captures this, so the counter must stay at one address while connected; that is why
// copying is deleted.
ChangeCounter::ChangeCounter(ViewerEditController &controller)
    : m_connection(
        QObject::connect(&controller, &ViewerEditController::changed, [this] { ++m_count; }))
{
}

ChangeCounter::~ChangeCounter()
{
    // A counter may end before its controller; stop counting into it.
    QObject::disconnect(m_connection);
}

} // namespace korvane::testing
