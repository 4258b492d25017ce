#pragma once

#include "model/viewer_project_package.h"

#include <QList>
#include <QSet>
#include <QString>

class QWidget;

namespace korvane {

class ViewerModalDialog;

struct CaptureInformationField
{
    QString label;
    QString value;

    bool operator==(const CaptureInformationField &) const = default;
};

// The captures some capture of the package (itself included) links to by a photo link.
QSet<QString> linkedCaptureIds(const ViewerProjectPackage &package);

// The labelled lines of a capture's information dialog, leaving out the folder line for the
// project root, a blank room name and a floor the project does not list.
QList<CaptureInformationField> captureInformationFields(
    const ViewerProjectPackage &package, const ViewerCapture &capture, bool archived);

// "Ustvarjeno": the local medium date of the Slovenian locale and the time in hours and minutes.
QString captureCreatedText(const Instant &createdAt);

// The dialog itself, keyed "capture-information-dialog-" + the capture id, not yet shown.
ViewerModalDialog *makeCaptureInformationDialog(const ViewerProjectPackage &package,
    const ViewerCapture &capture, bool archived, QWidget *parent);

} // namespace korvane
