/*
 * Saves the shown photo, or the zoomed view, to a file the user picks. exportCurrent takes the
 * subject from the page and opens the save dialog; run then marks the page busy, has a PNG
 * rendered, and converts and writes it in the background; finish reports the outcome and releases
 * the page. Both kinds of rendering yield PNG, from which JPG and PDF are made. The page is held
 * by reference, so it must outlive this object, and it is asked again after the dialog and after
 * the write whether it is still active.
 */
#include "workspace/export/viewer_quick_export.h"

#include "base/async.h"
#include "base/files.h"
#include "shell/error_message.h"
#include "workspace/export/export_file_dialogs.h"

#include <QPointer>

namespace korvane {

namespace {

// Any format other than png and jpg counts as PDF, as it does in run().
QString typeLabel(const QString &format)
{
    if (format == QStringLiteral("png")) {
        return QStringLiteral("Slika PNG");
    }
    if (format == QStringLiteral("jpg")) {
        return QStringLiteral("Slika JPG");
    }
    return QStringLiteral("Dokument PDF");
}

} // namespace

QuickExportPage::~QuickExportPage() = default;

ViewerQuickExport::ViewerQuickExport(QuickExportPage &page, KorvaneViewerExportService service,
    std::shared_ptr<ExportFileDialogs> dialogs, QObject *parent)
    : QObject(parent)
    , m_page(page)
    , m_service(std::move(service))
    , m_dialogs(std::move(dialogs))
{
}

void ViewerQuickExport::exportCurrent(const QString &format, bool viewportOnly)
{
    if (m_page.isBusy()) {
        return;
    }
    // The subject is fixed before the dialog opens, so a change of selection meanwhile does not
    // change which photo is exported.
    const std::optional<QuickExportSubject> subject = m_page.subject();
    if (!subject) {
        return;
    }
    const bool standalone = !subject->package;
    const ExportSaveRequest request{ typeLabel(format), format, QStringLiteral("Izvozi"),
        KorvaneViewerExportService::fileNameFor(
            subject->visibleCapture, format, subject->package.get(), standalone) };
    QPointer<ViewerQuickExport> self(this);
    m_dialogs->chooseSavePath(request, m_page.dialogParent(),
        [self, format, viewportOnly, subject = *subject](const std::optional<QString> &path) {
            // self is tested first because the page checks go through it. Busy is checked again:
            // this export does not set it while the dialog is open, so another one may have
            // started. No path means no export.
            if (!self || !path || !self->m_page.isActive() || self->m_page.isBusy()) {
                return;
            }
            self->run(format, viewportOnly, subject, *path);
        });
}

void ViewerQuickExport::run(const QString &format, bool viewportOnly,
    const QuickExportSubject &subject, const QString &path)
{
    const QString word = format.toUpper();
    // Set only now, so a dismissed dialog has no busy flag to reset; finish() clears it.
    m_page.setBusy(true);
    m_page.setStatus(viewportOnly
            ? QStringLiteral("Izvažam trenutno vidni izrez v ") + word + QStringLiteral("…")
            : QStringLiteral("Izvažam fotografijo z vidnimi meritvami v ") + word
                + QStringLiteral(" …"),
        false);
    QFuture<QByteArray> png;
    if (viewportOnly) {
        const QuickExportViewport view = m_page.viewport();
        png = m_service.renderViewportPng(subject.visibleCapture, view.canvasSize,
            subject.hiddenLineIds, subject.measuredAnchorIds, subject.overlayPainter,
            view.quarterTurns, subject.showMeasurementUnits, subject.photoBytes, view.visibleRect);
    } else {
        png = m_service.renderAnnotatedPng(subject.visibleCapture, subject.hiddenLineIds,
            subject.measuredAnchorIds, subject.overlayPainter, subject.showMeasurementUnits,
            subject.photoBytes);
    }
    // Copied because subject is a reference and the callbacks below can run after this function
    // has returned.
    const KorvaneCapture capture = subject.visibleCapture;
    const bool standalone = !subject.package;
    // Converting and writing run off the UI thread; every failure comes back as a value.
    QFuture<std::exception_ptr> written =
        continueOn(this, png, [format, capture, standalone, path](QFuture<QByteArray> done) {
            return runInBackground([done, format, capture, standalone, path] {
                try {
                    // finishedResult throws a rendering failure here, inside the try, so it takes
                    // the same way back as a failed write.
                    const QByteArray rendered = finishedResult(done);
                    QByteArray bytes = rendered;
                    if (format == QStringLiteral("jpg")) {
                        bytes = KorvaneViewerExportService::encodeJpg(rendered);
                    } else if (format != QStringLiteral("png")) {
                        bytes =
                            KorvaneViewerExportService::renderPdf(rendered, capture, standalone);
                    }
                    writeFileAtomically(path, bytes);
                    return std::exception_ptr();
                } catch (...) {
                    return std::current_exception();
                }
            });
        });
    deliverTo(this, written,
        [this, format, path](std::exception_ptr failure) { finish(format, path, failure); });
}

void ViewerQuickExport::finish(
    const QString &format, const QString &path, std::exception_ptr failure)
{
    // An inactive page gets no status and no busy change.
    if (!m_page.isActive()) {
        return;
    }
    if (failure) {
        m_page.setStatus(QStringLiteral("Izvoz ni uspel: ") + viewerErrorMessage(failure), true);
    } else {
        m_page.setStatus(QStringLiteral("Datoteka ") + format.toUpper()
                + QStringLiteral(" je shranjena: ") + path,
            false);
    }
    m_page.setBusy(false);
}

} // namespace korvane
