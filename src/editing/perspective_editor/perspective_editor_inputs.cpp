/*
 * Supplies the dialog's standard detectors and photo warp, and turns a caught exception into a
 * text for the user.
 */
#include "editing/perspective_editor/perspective_editor_inputs.h"

#include "base/failure.h"
#include "editing/perspective/photo_edge_guide_detector.h"
#include "editing/perspective/photo_perspective_auto_detector.h"
#include "editing/perspective/photo_perspective_service.h"

namespace korvane {

ViewerPerspectiveEditorServices ViewerPerspectiveEditorServices::standard()
{
    ViewerPerspectiveEditorServices services;
    services.edgeGuideDetector = std::make_shared<LocalPhotoEdgeGuideDetector>();
    services.autoDetector = std::make_shared<LocalPhotoPerspectiveAutoDetector>();
    // Captures nothing, so copies of the services share no state through it. The service object
    // lives only for the call; the result comes through the returned future.
    services.render = [](const PhotoPerspectiveCorrection &correction, const QByteArray &photo,
                          std::optional<int> maximumSide) {
        return PhotoPerspectiveService().correct(correction, photo, maximumSide);
    };
    return services;
}

QString ViewerPerspectiveEditorShellParts::wordFailure(const std::exception_ptr &failure) const
{
    if (errorMessage) {
        return errorMessage(failure);
    }
    // Rethrowing is how the stored exception's type is found, so `failure` must not be null. A
    // type matched by neither named handler ends at the general sentence below.
    try {
        std::rethrow_exception(failure);
    } catch (const Failure &known) {
        return known.message();
    } catch (const std::exception &other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
    }
    return QStringLiteral("Prišlo je do nepričakovane napake.");
}

} // namespace korvane
