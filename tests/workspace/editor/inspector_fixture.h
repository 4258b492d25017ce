#pragma once

#include "editing/edit_controller.h"

#include <QString>

#include <memory>

// An edit controller over a document with a measured line in centimetres, a pending line of
// width 2.5, an area, a text note, a photo-link marker and an ordinary one, on layer "a";
// layer "b" is hidden and "c" locked.
namespace korvane::testing {

inline std::unique_ptr<ViewerEditController> inspectorController()
{
    using namespace Qt::StringLiterals;
    MeasurementDocument document =
        MeasurementDocument::createEmpty(u"capture"_s, Instant::fromMilliseconds(0));
    SketchLayer a;
    a.id = u"a"_s;
    a.name = u"Stene"_s;
    // Copied from a, so any field not set below stays equal across the layers.
    SketchLayer b = a;
    b.id = u"b"_s;
    b.name = u"Skrito"_s;
    b.isVisible = false;
    SketchLayer c = a;
    c.id = u"c"_s;
    c.name = u"Zaklenjeno"_s;
    c.isLocked = true;
    document.layers = { a, b, c };
    document.activeLayerId = u"a"_s;

    MeasurementLine measured;
    measured.id = u"line-1"_s;
    measured.start = { 0.1, 0.2 };
    measured.end = { 0.6, 0.2 };
    measured.layerId = u"a"_s;
    measured.valueMm = 1250;
    measured.displayUnit = MeasurementUnit::centimeter;
    measured.source = MeasurementSource::manual;
    // Starts as a copy of the measured line, so value, unit and source have to be reset; with
    // valueMm left in place it would no longer be pending.
    MeasurementLine pending = measured;
    pending.id = u"line-2"_s;
    pending.start = { 0.1, 0.4 };
    pending.end = { 0.6, 0.4 };
    pending.valueMm.reset();
    pending.displayUnit.reset();
    pending.source.reset();
    pending.strokeWidth = 2.5;
    document.lines = { measured, pending };

    SketchArea area;
    area.id = u"area-1"_s;
    area.label = u"Soba"_s;
    area.points = { { 0.2, 0.7 }, { 0.4, 0.7 }, { 0.3, 0.9 } };
    area.layerId = u"a"_s;
    document.areas = { area };

    SketchTextNote note;
    note.id = u"text-1"_s;
    note.position = { 0.3, 0.6 };
    note.text = u"Vlaga ob oknu"_s;
    note.layerId = u"a"_s;
    document.textNotes = { note };

    SketchMarker link;
    link.id = u"marker-link"_s;
    link.position = { 0.5, 0.5 };
    link.label = u"Kopalnica"_s;
    link.symbol = SketchMarkerSymbol::photoLink;
    link.targetCaptureId = u"other"_s;
    link.layerId = u"a"_s;
    // Keeps the position of link, so both markers lie at 0.5, 0.5. The target must be reset, or
    // the ordinary marker would still lead to another capture.
    SketchMarker pin = link;
    pin.id = u"marker-pin"_s;
    pin.label = u"Vtičnica"_s;
    pin.symbol = SketchMarkerSymbol::electricalOutlet;
    pin.targetCaptureId.reset();
    document.markers = { link, pin };

    auto controller =
        std::make_unique<ViewerEditController>(document, QString(64, u'a'), 4000, 3000);
    controller->setTool(ViewerEditorTool::select);
    return controller;
}

} // namespace korvane::testing
