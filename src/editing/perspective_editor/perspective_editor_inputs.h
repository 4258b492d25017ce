#pragma once

#include "base/background_outcome.h"
#include "editing/perspective/photo_warp.h"
#include "model/measurement_document.h"

#include <QByteArray>
#include <QColor>
#include <QFuture>
#include <QSet>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace korvane {

class PhotoEdgeGuideDetector;
class PhotoPerspectiveAutoDetector;
struct PhotoPerspectiveCorrection;

// What the perspective editor opens with; it never changes while the dialog is open.
struct ViewerPerspectiveEditorInputs
{
    QByteArray sourceBytes; // the capture's photo as stored
    // The capture's recorded pixel size: every pixel-based step (line direction, key steps,
    // loupe size, footer) uses it, not the decoded size.
    int imageWidth = 0;
    int imageHeight = 0;
    MeasurementDocument document;
    std::optional<QString> selectedLineId;
    bool showMeasurementUnits = true;
    QSet<QString> hiddenLineIds;
};

// The background services of the dialog; tests hand in fakes.
struct ViewerPerspectiveEditorServices
{
    using Renderer = std::function<QFuture<BackgroundOutcome<PhotoPerspectiveRenderResult>>(
        const PhotoPerspectiveCorrection &, const QByteArray &, std::optional<int> maximumSide)>;

    std::shared_ptr<const PhotoEdgeGuideDetector> edgeGuideDetector;
    std::shared_ptr<const PhotoPerspectiveAutoDetector> autoDetector;
    Renderer render; // the photo warp

    // The local edge guide detector, the automatic detector and the photo warp service.
    static ViewerPerspectiveEditorServices standard();
};

// What the dialog takes from the app shell above this folder: the one wording of caught
// failures and the app's busy mark. Without them a failure shows its own message and the busy
// states show their text alone.
struct ViewerPerspectiveEditorShellParts
{
    std::function<QString(const std::exception_ptr &)> errorMessage;
    std::function<QWidget *(int side, const QColor &color)> busyIndicator;

    QString wordFailure(const std::exception_ptr &failure) const;
};

} // namespace korvane
