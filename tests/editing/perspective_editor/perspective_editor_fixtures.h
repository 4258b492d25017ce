#pragma once

#include "editing/perspective/photo_edge_guide_detector.h"
#include "editing/perspective/photo_perspective_auto_detector.h"
#include "editing/perspective_editor/perspective_editor_inputs.h"

#include <QPromise>

#include <memory>
#include <vector>

namespace korvane::testing {

// A call that waits until the test answers it.
template <typename T>
struct PendingCall
{
    std::shared_ptr<QPromise<BackgroundOutcome<T>>> promise =
        std::make_shared<QPromise<BackgroundOutcome<T>>>();

    QFuture<BackgroundOutcome<T>> start() const
    {
        promise->start();
        return promise->future();
    }
    void succeed(T value) const
    {
        promise->addResult(BackgroundOutcome<T>::success(std::move(value)));
        promise->finish();
    }
    void fail(std::exception_ptr failure) const
    {
        promise->addResult(BackgroundOutcome<T>::failure(std::move(failure)));
        promise->finish();
    }
};

class FakeAutoDetector : public PhotoPerspectiveAutoDetector
{
public:
    using Result = std::optional<PhotoPerspectiveSuggestion>;
    QFuture<BackgroundOutcome<Result>> detect(
        PhotoPerspectiveAutoMode mode, const QByteArray &, bool) const override
    {
        modes.push_back(mode);
        calls.emplace_back();
        return calls.back().start();
    }
    mutable std::vector<PhotoPerspectiveAutoMode> modes;
    mutable std::vector<PendingCall<Result>> calls;
};

class FakeEdgeGuideDetector : public PhotoEdgeGuideDetector
{
public:
    using Result = std::optional<PhotoEdgeGuide>;
    QFuture<BackgroundOutcome<Result>> detect(
        const PhotoEdgeGuide &guide, const QByteArray &) const override
    {
        hints.push_back(guide);
        calls.emplace_back();
        return calls.back().start();
    }
    mutable std::vector<PhotoEdgeGuide> hints;
    mutable std::vector<PendingCall<Result>> calls;
};

struct FakeRenderer
{
    std::vector<std::optional<int>> maximumSides;
    std::vector<PendingCall<PhotoPerspectiveRenderResult>> calls;
};

// Fakes for every service, kept by the test for answering the calls.
struct FakeServices
{
    std::shared_ptr<FakeAutoDetector> autoDetector = std::make_shared<FakeAutoDetector>();
    std::shared_ptr<FakeEdgeGuideDetector> edgeDetector = std::make_shared<FakeEdgeGuideDetector>();
    std::shared_ptr<FakeRenderer> renderer = std::make_shared<FakeRenderer>();

    ViewerPerspectiveEditorServices services() const;
};

// A drawn photo of a room's wall with a door in perspective, PNG, `width` by `height`.
QByteArray roomPhotoPng(int width = 480, int height = 360);
// A render result of the given size with real PNG bytes.
PhotoPerspectiveRenderResult renderOf(int width, int height);

MeasurementLine perspectiveLine(const QString &id, NormalizedPoint start, NormalizedPoint end);
// A document with the given lines on its default layer.
MeasurementDocument documentWith(std::vector<MeasurementLine> lines);

// Inputs recorded as 4000 by 3000 pixels over the drawn photo.
ViewerPerspectiveEditorInputs perspectiveInputs(
    MeasurementDocument document, std::optional<QString> selectedLineId = std::nullopt);

// Lets queued deliveries run.
void settleEvents();

} // namespace korvane::testing
