#pragma once

#include "canvas/sketch_selection.h"
#include "model/measurement_document.h"
#include "model/photo_metadata.h"
#include "model/viewer_project_package.h"

#include <QList>
#include <QString>

#include <optional>

namespace korvane {

// What the photo information reads of the page.
struct PhotoInfoInputs
{
    std::optional<ViewerCapture> capture; // the selected capture with its edited document
    const ViewerProjectPackage *package = nullptr; // none for a standalone photo
    MeasurementDocument document; // the document shown
    std::optional<SketchSelection> selection; // the page's selection
    ViewerPhotoMetadata metadata;
    bool showUnits = true;
};

// One entry of a section: a label with its value, a plain line of text, or an annotation
// (a text note or a marker) that focuses its element when pressed.
struct PhotoInfoRowData
{
    enum class Kind { field, note, annotation };
    Kind kind = Kind::field;
    QString label; // field: the label; annotation: the title
    QString value; // field: the value; note: the text; annotation: the subtitle
    bool monospace = false;
    QString key; // object name, empty for none
    char16_t glyph = 0; // annotation icon
    std::optional<SketchSelection> focus; // annotation: the element it stands for
    std::optional<QString> linkedCaptureId; // a photo link's target capture

    bool operator==(const PhotoInfoRowData &) const = default;
};

struct PhotoInfoSectionData
{
    QString storageKey; // capture id and the section's suffix
    QString title;
    char16_t glyph = 0;
    QString summary;
    QList<PhotoInfoRowData> rows;

    bool operator==(const PhotoInfoSectionData &) const = default;
};

// The line at the selection's index when the selection is of a line inside the document.
std::optional<int> selectedMeasurementIndex(
    const MeasurementDocument &document, const std::optional<SketchSelection> &selection);

// The sections of the photo information in their order; none without a capture.
QList<PhotoInfoSectionData> photoInfoSections(const PhotoInfoInputs &inputs);

} // namespace korvane
