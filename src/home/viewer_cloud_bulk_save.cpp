/*
 * Carries a run through a chain of callbacks: saveAll checks and asks for the folder, folderChosen
 * checks again and calls start, and the download's future leads to downloaded, recordSaved and
 * finished, or to failed. A shared Run travels along with the account and the ticket it began
 * with. Comparing its ticket with the member's tells whether a late step may still touch the
 * running flag and the progress. Steps that follow a wait ask anew whether the page is active, as
 * it may have changed meanwhile.
 */
#include "home/viewer_cloud_bulk_save.h"

#include "base/when_finished.h"
#include "cloud/viewer_cloud_gateway.h"
#include "home/home_actions_library.h"
#include "home/viewer_cloud_bulk_download_result_dialog.h"
#include "shell/error_message.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "shell/tabs/page_file_opener.h"
#include "shell/tabs/page_open_tabs.h"
#include "workspace/export/export_file_dialogs.h"

namespace korvane {

namespace {

// Projects that were already there count as saved: 3 downloaded, 2 present and 1 failed give "5
// projektov je shranjenih, 1 ni uspelo." The folder is named when nothing failed.
QString bulkSaveFinishedText(const ViewerCloudBulkDownloadResult &result)
{
    const QString saved = QString::number(result.downloadedCount() + result.alreadyPresentCount());
    if (result.failedCount() > 0) {
        return saved + QStringLiteral(" projektov je shranjenih, ")
            + QString::number(result.failedCount()) + QStringLiteral(" ni uspelo.");
    }
    return saved + QStringLiteral(" projektov je varno shranjenih v ") + result.folder + u'.';
}

void chooseFolderWithSystemDialog(const QString &confirmText, QWidget *parent,
    std::function<void(const std::optional<QString> &)> chosen)
{
    SystemExportFileDialogs().chooseFolder(confirmText, parent, std::move(chosen));
}

} // namespace

// One run from the folder question to the result: the projects as listed then and the
// account that started it.
struct ViewerCloudBulkSave::Run
{
    QList<ViewerCloudProject> projects;
    QString accountId;
    QString folder;
    // Stays 0 until start() gives out a number; the first one is 1, so a run still at the folder
    // question matches no ticket in use.
    quint64 ticket = 0;
};

ViewerCloudBulkSave::ViewerCloudBulkSave(
    KorvaneViewerPage &page, ViewerCloudBulkSaveServices services)
    : ViewerCloudSaveAll(&page)
    , m_page(page)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("viewer-cloud-bulk-save"));
    if (!m_services.chooseFolder) {
        m_services.chooseFolder = chooseFolderWithSystemDialog;
    }
    if (!m_services.clearLibraryError) {
        // The library is looked up once, at construction, and kept in the lambda, so it has to
        // stay usable as long as this object.
        m_services.clearLibraryError = [library = pageHomeActionsLibrary(page)] {
            library->setActionError(std::nullopt);
        };
    }
    // Without a cloud service at construction there is no account to watch, and
    // signedInAccountId() reads the service afresh at each call.
    if (ViewerCloudGateway *cloud = page.inputs().cloudService) {
        connect(cloud, &ViewerCloudGateway::signInChanged, this, [this] { accountChanged(); });
    }
    // The entry follows the page's busy state (not every status text).
    m_pageWasBusy = page.status().isBusy();
    connect(&page.status(), &PageStatus::changed, this, [this] {
        const bool busy = m_page.status().isBusy();
        if (busy != m_pageWasBusy) {
            m_pageWasBusy = busy;
            Q_EMIT availabilityChanged();
        }
    });
}

ViewerCloudBulkSave::~ViewerCloudBulkSave() = default;

bool ViewerCloudBulkSave::isPageActive() const
{
    return m_page.liveness().isActive();
}

std::optional<QString> ViewerCloudBulkSave::signedInAccountId() const
{
    ViewerCloudGateway *cloud = m_page.inputs().cloudService;
    // The order matters: the function object is tested before it is called, since calling an empty
    // std::function throws.
    if (!cloud || cloud->isDisposed() || !m_services.downloads || !m_services.downloads()) {
        return std::nullopt;
    }
    const std::optional<ViewerCloudAccount> account = cloud->account();
    return account ? std::optional<QString>(account->id) : std::nullopt;
}

bool ViewerCloudBulkSave::isAvailable() const
{
    return isPageActive() && !m_running && !m_page.status().isBusy() && signedInAccountId();
}

bool ViewerCloudBulkSave::canStart(const QList<ViewerCloudProject> &projects) const
{
    return !projects.isEmpty() && isAvailable();
}

void ViewerCloudBulkSave::saveAll(const QList<ViewerCloudProject> &projects)
{
    try {
        if (!canStart(projects)) {
            return;
        }
        auto run = std::make_shared<Run>();
        run->projects = projects;
        // canStart() has just found an account and nothing waits in between, so the optional holds
        // a value here.
        run->accountId = *signedInAccountId();
        // The dialog may answer after the page, and this object with it, is gone; the answer is
        // then dropped.
        QPointer<ViewerCloudBulkSave> self(this);
        m_services.chooseFolder(QStringLiteral("Izberi mapo"), &m_page,
            [self, run](const std::optional<QString> &folder) {
                if (self) {
                    self->folderChosen(run, folder);
                }
            });
    } catch (...) {
        qWarning("Saving the cloud projects could not start.");
    }
}

// The account is compared by id, so signing out or switching from A to B while the dialog stood
// drops the run. Nothing has been set yet at this point, so returning needs no cleanup.
void ViewerCloudBulkSave::folderChosen(
    const std::shared_ptr<Run> &run, const std::optional<QString> &folder)
{
    // A run that started while the folder dialog stood (another window's way in) keeps it.
    if (!folder || !isPageActive() || signedInAccountId() != run->accountId || m_running) {
        return;
    }
    run->folder = *folder;
    // start() raises the running flag early; should it throw later on, failed() lowers the flag
    // again, which would otherwise block further runs.
    try {
        start(run);
    } catch (...) {
        failed(run, std::current_exception());
    }
}

void ViewerCloudBulkSave::start(const std::shared_ptr<Run> &run)
{
    m_running = true;
    m_progress.reset();
    // Run and object get the same number, for instance 6. An account change makes the member 7,
    // and from then on this run no longer owns the flag.
    run->ticket = ++m_runTicket;
    m_services.clearLibraryError();
    m_page.status().setStatus(QStringLiteral("Pripravljam varen prenos ")
            + QString::number(run->projects.size()) + QStringLiteral(" projektov…"),
        false);
    // Sent after the flag is up, so that listeners asking isAvailable() get false.
    Q_EMIT availabilityChanged();

    QPointer<ViewerCloudBulkSave> self(this);
    const auto progress = [self, run](const ViewerCloudBulkDownloadProgress &step) {
        if (self) {
            self->reportProgress(run, step);
        }
    };
    // downloads() is called again and dereferenced; this relies on the account check in
    // folderChosen(), which fails when it gives null.
    whenFinished(this,
        ViewerCloudBulkDownloader().downloadLatestProjects(
            run->folder, *m_services.downloads(), progress, run->projects),
        [this, run](QFuture<ViewerCloudBulkDownloadResult> done) {
            ViewerCloudBulkDownloadResult result;
            try {
                // result() rethrows what the download threw. The return after failed() keeps the
                // empty result from being reported as a finished one.
                result = done.result();
            } catch (...) {
                failed(run, std::current_exception());
                return;
            }
            downloaded(run, result);
        });
}

void ViewerCloudBulkSave::reportProgress(
    const std::shared_ptr<Run> &run, const ViewerCloudBulkDownloadProgress &step)
{
    if (!isPageActive()) {
        return;
    }
    if (run->ticket == m_runTicket) {
        m_progress = step; // not after an account change cleared it
    }
    // Stands outside the ticket check, so a run that outlived an account change still shows its
    // steps, such as "(2/7)".
    m_page.status().setStatus(QStringLiteral("Prenašam ") + step.projectName + QStringLiteral(" (")
            + QString::number(step.number) + u'/' + QString::number(step.count)
            + QStringLiteral(")…"),
        false);
}

void ViewerCloudBulkSave::downloaded(
    const std::shared_ptr<Run> &run, const ViewerCloudBulkDownloadResult &result)
{
    // Previews are asked for while the account that started the run is still signed in; the recent
    // files below are recorded without that condition.
    if (isPageActive() && signedInAccountId() == run->accountId && m_services.retryCardPreview) {
        // Only a copied project's package now lies in the package cache.
        for (const ViewerCloudBulkDownloadItem &item : result.items) {
            if (item.file) {
                m_services.retryCardPreview(item.project);
            }
        }
    }
    recordSaved(run, result, 0);
}

// One saved file after the other, in the result's order, so the recent files keep it.
void ViewerCloudBulkSave::recordSaved(
    const std::shared_ptr<Run> &run, const ViewerCloudBulkDownloadResult &result, qsizetype index)
{
    // Skips items with nothing to record. For failed, saved, saved, the call with index 0 records
    // item 1, the next calls record item 2 and reach the end at 3.
    while (index < result.items.size()
        && (!result.items.at(index).file
            || result.items.at(index).disposition == ViewerCloudBulkDownloadDisposition::failed)) {
        ++index;
    }
    if (index == result.items.size() || !isPageActive()) {
        finished(run, result);
        return;
    }
    const ViewerCloudBulkDownloadItem &item = result.items.at(index);
    QFuture<void> recorded;
    try {
        recorded = m_page.openTabs().opener().recordRecent(std::nullopt, item.project.projectName,
            std::nullopt, ViewerRecentFileKind::korvane, *item.file);
    } catch (...) {
        recordSaved(run, result, index + 1); // the file stays saved; only its entry is missing
        return;
    }
    // The lambda copies the result, as the reference would not outlive this call. It ignores the
    // future's outcome, so a recording that fails later also leads on to the next item.
    whenFinished(this, recorded,
        [this, run, result, index](QFuture<void>) { recordSaved(run, result, index + 1); });
}

void ViewerCloudBulkSave::finished(
    const std::shared_ptr<Run> &run, const ViewerCloudBulkDownloadResult &result)
{
    if (!isPageActive()) {
        return;
    }
    // Does nothing for a run whose ticket is out of date, while the status and the dialog below
    // follow all the same.
    endRun(*run);
    m_page.status().setStatus(bulkSaveFinishedText(result), !result.succeeded());
    ViewerCloudBulkDownloadResultDialog::showOver(&m_page, result);
}

// Reached both when start() throws and when the download's future holds an exception.
void ViewerCloudBulkSave::failed(const std::shared_ptr<Run> &run, const std::exception_ptr &failure)
{
    if (!isPageActive()) {
        return;
    }
    endRun(*run);
    m_page.status().setStatus(
        QStringLiteral("Množični prenos ni uspel: ") + viewerErrorMessage(failure), true);
}

void ViewerCloudBulkSave::endRun(const Run &run)
{
    // Say this run has ticket 6, an account change made it 7 and a new run took 8: clearing here
    // would lower the flag of run 8.
    if (run.ticket != m_runTicket) {
        return; // an account change already cleared what this run had set
    }
    m_running = false;
    m_progress.reset();
    Q_EMIT availabilityChanged();
}

void ViewerCloudBulkSave::accountChanged()
{
    // Cuts the run under way off from the flag and the progress without stopping it.
    m_runTicket += 1;
    if (m_running || m_progress) {
        m_running = false;
        m_progress.reset();
    }
    // Sent even when no run was under way, because availability also depends on who is signed in.
    Q_EMIT availabilityChanged();
}

} // namespace korvane
