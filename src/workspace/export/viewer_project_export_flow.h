#pragma once

#include "shell/settings/viewer_settings.h"
#include "workspace/export/project_export_dialog.h"
#include "workspace/export/viewer_project_export_service.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace korvane {

class ExportFileDialogs;

// The review the export draws. None by default: no binding, nothing hidden, nothing drawn.
class ExportReviewSource
{
public:
    virtual ~ExportReviewSource();
    // Remembers the review bound to the shown capture now, as an export starts; true when
    // there is one.
    virtual bool rememberBinding() { return false; }
    // Loads the remembered review afresh and draws it from then on; true when the loaded
    // review still belongs to the remembered binding (the same account, scope and actor),
    // false when it changed meanwhile or no review can be loaded.
    virtual QFuture<bool> loadFresh() { return QtFuture::makeReadyFuture(false); }
    virtual QSet<QString> hiddenLineIds(const KorvaneCapture &capture) const
    {
        Q_UNUSED(capture);
        return {};
    }
    virtual ViewerExportOverlayPainter overlayPainter(const KorvaneCapture &capture) const
    {
        Q_UNUSED(capture);
        return {};
    }
};

// What the project export reads and changes of the page.
class ProjectExportPage
{
public:
    virtual ~ProjectExportPage();
    virtual bool isBusy() const = 0;
    virtual void setBusy(bool busy) = 0;
    virtual void setStatus(const QString &text, bool isError) = 0;
    virtual bool isActive() const = 0;
    virtual QWidget *dialogParent() const = 0;
    // The open package; the same object for as long as the same package stays open.
    virtual std::shared_ptr<const ViewerProjectPackage> package() const = 0;
    // The package's captures as the user sees them, in the page's order.
    virtual QList<ViewerCapture> effectiveCaptures() const = 0;
    virtual ViewerCapture effectiveCapture(const ViewerCapture &capture) const = 0;
    // The capture with its visible document (the view's layer visibility applied).
    virtual KorvaneCapture visibleCapture(const ViewerCapture &capture) const
    {
        return capture.capture;
    }
    virtual bool isCaptureVisible(const ViewerCapture &capture) const
    {
        Q_UNUSED(capture);
        return true;
    }
    // Brought up to date first; none archived by default.
    virtual QSet<QString> archivedCaptureIds() { return {}; }
    virtual std::optional<QString> selectedCaptureId() const = 0;
    virtual ViewerSettings settings() const = 0;
    virtual QSet<QString> measuredAnchorIds(const KorvaneCapture &capture) const
    {
        Q_UNUSED(capture);
        return {};
    }
    virtual ExportReviewSource &review() = 0;
    // Moves on when the account changes; a run started under another one is dropped.
    virtual quint64 accountGeneration() const { return 0; }
};

// The dialogs of a project export, behind a seam so that tests answer them.
class ProjectExportDialogs
{
public:
    using Selected = std::function<void(std::optional<ProjectExportSelection>)>;

    virtual ~ProjectExportDialogs();
    virtual void chooseSelection(const QList<ViewerCapture> &candidates,
        ViewerImageExportFormat format, const std::optional<QString> &currentCaptureId,
        const std::optional<QString> &folderName, QWidget *parent, Selected selected);
    virtual void showResult(
        const ViewerProjectExportResult &result, QWidget *parent, std::function<void()> closed);
};

// The folder `folderId` and every folder below it.
QSet<QString> folderTreeIds(const ViewerProjectPackage &package, const QString &folderId);

// The page's side of a project export: the candidates, the dialog or the caller's mode, the
// target folder, a fresh look at the review drawn into the photos (at most 8 s), the run with
// its progress in the status, and the result dialog or the failure text.
class ViewerProjectExportFlow : public QObject
{
public:
    // Starts a wait of `limit`; the future ends when it has passed.
    using Timer = std::function<QFuture<void>(std::chrono::milliseconds limit)>;
    static constexpr std::chrono::milliseconds kReviewLimit{ 8000 };

    ViewerProjectExportFlow(ProjectExportPage &page, ViewerProjectExportService service,
        std::shared_ptr<ExportFileDialogs> fileDialogs,
        std::shared_ptr<ProjectExportDialogs> dialogs = {}, Timer timer = {},
        QObject *parent = nullptr);

    struct Request
    {
        std::optional<QSet<QString>> captureIds;
        std::optional<QString> folderId; // none: the whole project (also for its root folder)
        std::optional<ViewerProjectExportMode> mode; // given: no dialog
    };
    // Never fails: failures end in the status. The future ends when the export has ended.
    QFuture<void> exportProject(const Request &request);
    // The grids' export of their selected photos: PNG for "png", JPG for anything else.
    void exportGridCaptures(const QSet<QString> &captureIds, const QString &format);

private:
    class Run;

    ProjectExportPage &m_page;
    ViewerProjectExportService m_service;
    std::shared_ptr<ExportFileDialogs> m_fileDialogs;
    std::shared_ptr<ProjectExportDialogs> m_dialogs;
    Timer m_timer;
};

} // namespace korvane
