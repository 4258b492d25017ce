#pragma once

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

namespace korvane {

class KorvaneWorkspaceController;
class PhotoLinkHoverOverlay;
class WorkspaceCanvasComposition;
class WorkspacePhotoArea;

// The preview of a hovered photo link or tree capture, laid over the whole workspace (give it
// the workspace's size, above everything). It never takes the pointer. Each rebuild works the
// preview out again; a new marker or capture makes a new preview, the same one is kept. It shows
// only while it holds a preview.
class WorkspacePhotoLinkHoverLayer : public QWidget
{
public:
    using ThumbnailBounds = std::function<std::optional<QRectF>(const QString &captureId)>;

    WorkspacePhotoLinkHoverLayer(KorvaneWorkspaceController &workspace,
        WorkspacePhotoArea *photoArea, QWidget *parent = nullptr);
    ~WorkspacePhotoLinkHoverLayer() override;

    // The project tree's thumbnail of a capture in global coordinates; none when not shown.
    void setThumbnailBounds(ThumbnailBounds bounds) { m_thumbnailBounds = std::move(bounds); }

    void rebuild();

    PhotoLinkHoverOverlay *preview() const { return m_preview; }
    const QString &previewKey() const { return m_key; }

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showWhileHolding();

    WorkspaceCanvasComposition &m_composition;
    QPointer<WorkspacePhotoArea> m_photoArea;
    ThumbnailBounds m_thumbnailBounds;
    QPointer<PhotoLinkHoverOverlay> m_preview;
    QString m_key;
};

} // namespace korvane
