#pragma once

#include "model/viewer_photo_edit_service.h"
#include "workspace/perspective/perspective_edit_page.h"
#include "workspace/perspective/perspective_editor_launcher.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace korvane {

// Opens the perspective editor for the shown photo and applies what it returns: the
// corrected photo with the document re-projected onto it, or lines re-aligned to an edge.
// A result is applied only to the same package and capture at the same document revision.
class PhotoPerspectiveStep : public QObject
{
    Q_OBJECT

public:
    using Preparer = std::function<QFuture<ViewerPhotoEdit>(const ViewerProjectPackage &,
        const ViewerCapture &, const QByteArray &, int, int, const PhotoPerspectiveCorrection &,
        const MeasurementDocument &)>;

    PhotoPerspectiveStep(PerspectiveEditPage &page,
        std::shared_ptr<PerspectiveEditorLauncher> editor, QObject *parent = nullptr);

    // Tests prepare photo edits of their own.
    void setPreparer(Preparer preparer) { m_preparer = std::move(preparer); }

    // Asynchronous; failures end in the status line.
    void editPhotoPerspective();

private:
    struct Run
    {
        PagePackage package;
        QPointer<ViewerEditController> editor;
        ViewerCapture capture;
        qint64 revision = 0;
        QSet<QString> hiddenLineIds;
        QByteArray photoBytes;
    };

    bool isCurrent(const Run &run) const;
    void apply(const std::shared_ptr<Run> &run, const ViewerPerspectiveEditResult &result);
    void align(const Run &run, const ViewerPerspectiveEditResult &result);
    void correct(const std::shared_ptr<Run> &run, const ViewerPerspectiveEditResult &result);
    void fail(const std::exception_ptr &failure);
    void finish();

    PerspectiveEditPage &m_page;
    std::shared_ptr<PerspectiveEditorLauncher> m_editor;
    Preparer m_preparer;
};

} // namespace korvane
