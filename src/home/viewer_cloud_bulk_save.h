#pragma once

#include "cloud/screens/viewer_cloud_save_all.h"
#include "transfer/viewer_cloud_bulk_downloader.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace korvane {

class KorvaneViewerPage;
class ViewerCloudRevisionDownloads;

// The folder dialog: `chosen` gets the folder, or none when the user cancelled. Folders may be
// created in it; `confirmText` labels its confirm button.
using ViewerFolderChooser = std::function<void(const QString &confirmText, QWidget *parent,
    std::function<void(const std::optional<QString> &folder)> chosen)>;

// What one window's saving of all cloud projects works with; each empty one takes the
// program's own.
struct ViewerCloudBulkSaveServices
{
    // The cloud's revision downloads as they are now; none ends the action before it asks.
    std::function<ViewerCloudRevisionDownloads *()> downloads;
    ViewerFolderChooser chooseFolder; // the system's folder dialog
    // Asks for a fresh card preview of a project whose package now lies in the package cache;
    // none asks nothing.
    std::function<void(const ViewerCloudProject &project)> retryCardPreview;
    // Clears the cloud library section's error text when a run starts; empty: the page's
    // cloud synchronisation's.
    std::function<void()> clearLibraryError;
};

// Saves the latest revision of every listed cloud project into one folder the user chooses:
// progress goes to the page's status, every saved file joins the recent files, and a result
// dialog shows the counts and the projects that failed. One per window, owned by its page.
//
// While a run goes on its running flag holds back a second run (and the cloud dialog's entry);
// the page itself is not set busy. A change of account clears the flag and the progress, but
// the run goes on to its end and still reports.
class ViewerCloudBulkSave : public ViewerCloudSaveAll
{
public:
    ViewerCloudBulkSave(KorvaneViewerPage &page, ViewerCloudBulkSaveServices services = {});
    ~ViewerCloudBulkSave() override;

    bool isRunning() const { return m_running; }
    // The latest progress report of the run under way.
    const std::optional<ViewerCloudBulkDownloadProgress> &progress() const { return m_progress; }

    bool isAvailable() const override;
    // The whole action for the projects as listed; never throws.
    void saveAll(const QList<ViewerCloudProject> &projects) override;

private:
    struct Run;

    // The account signed in now, none without a usable cloud.
    std::optional<QString> signedInAccountId() const;
    bool canStart(const QList<ViewerCloudProject> &projects) const;
    void folderChosen(const std::shared_ptr<Run> &run, const std::optional<QString> &folder);
    void start(const std::shared_ptr<Run> &run);
    void reportProgress(
        const std::shared_ptr<Run> &run, const ViewerCloudBulkDownloadProgress &step);
    void downloaded(const std::shared_ptr<Run> &run, const ViewerCloudBulkDownloadResult &result);
    void recordSaved(const std::shared_ptr<Run> &run, const ViewerCloudBulkDownloadResult &result,
        qsizetype index);
    void finished(const std::shared_ptr<Run> &run, const ViewerCloudBulkDownloadResult &result);
    void failed(const std::shared_ptr<Run> &run, const std::exception_ptr &failure);
    // Clears the flag and the progress when they still belong to `run`.
    void endRun(const Run &run);
    void accountChanged();
    bool isPageActive() const;

    KorvaneViewerPage &m_page;
    ViewerCloudBulkSaveServices m_services;
    bool m_running = false;
    std::optional<ViewerCloudBulkDownloadProgress> m_progress;
    // Rises with every run and account change: a run clears only the flag it set.
    quint64 m_runTicket = 0;
    bool m_pageWasBusy = false;
};

} // namespace korvane
