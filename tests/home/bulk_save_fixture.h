#pragma once

#include "base/background_work.h"
#include "base/failure.h"
#include "base/sha256.h"
#include "cloud/fake_revision_downloads.h"
#include "cloud/screens/fake_cloud_screen_service.h" // draws the screens in the app's theme
#include "cloud/viewer_cloud_gateway.h"
#include "editing/drafts/memory_viewer_draft_store.h"
#include "home/viewer_cloud_bulk_download_result_dialog.h"
#include "home/viewer_cloud_bulk_save.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "shell/page/page_stores.h"
#include "shell/settings/viewer_settings_store.h"
#include "support/event_waits.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>

namespace korvane::testing {

// A cloud whose signed-in account the test switches.
class SwitchableCloud : public ViewerCloudGateway
{
public:
    // Signed in from the start as the same user-1 that the downloads and the projects' revisions
    // are made for.
    std::optional<ViewerCloudAccount> current =
        ViewerCloudAccount{ QStringLiteral("user-1"), QStringLiteral("ana@example.si") };

    std::optional<ViewerCloudAccount> account() const override { return current; }
    void switchTo(const std::optional<ViewerCloudAccount> &account)
    {
        // The account is set before the signal goes out, so a receiver that calls account()
        // already gets the new one.
        current = account;
        Q_EMIT signInChanged(account);
    }

protected:
    void releaseResources() override { }
};

// The recent files in memory, newest first, with every entry recorded in order.
class RecordingRecentFiles : public PageRecentFilesStore
{
public:
    using PageRecentFilesStore::PageRecentFilesStore;

    QList<ViewerRecentFileEntry> entries;

    // Entries are kept in order of arrival and the answer is built in reverse: after a and then b
    // it is b, a. Nothing is merged, so a file recorded twice is listed twice.
    QFuture<QList<ViewerRecentFile>> record(const ViewerRecentFileEntry &entry) override
    {
        entries.append(entry);
        QList<ViewerRecentFile> files;
        for (const ViewerRecentFileEntry &each : std::as_const(entries)) {
            files.prepend(ViewerRecentFile{ .path = each.path, .displayName = each.displayName });
        }
        return QtFuture::makeReadyFuture(files);
    }
};

// Package downloads from memory that can hold every download until the test lets it go.
class HeldRevisionDownloads : public FakeRevisionDownloads
{
public:
    using FakeRevisionDownloads::FakeRevisionDownloads;

    bool hold = false;
    QList<std::pair<ViewerCloudBackup, std::shared_ptr<QPromise<QString>>>> held;

    QFuture<QString> downloadBackup(const ViewerCloudBackup &revision) override
    {
        if (!hold) {
            return FakeRevisionDownloads::downloadBackup(revision);
        }
        // A QPromise can be moved but not copied; the shared pointer lets it sit in a list whose
        // elements are copied.
        auto promise = std::make_shared<QPromise<QString>>();
        promise->start();
        held.append({ revision, promise });
        return promise->future();
    }
    // Lets the held downloads finish as they would have.
    void release()
    {
        // Holding ends before any promise finishes, so a download asked for in reaction to one
        // goes straight through. The list is emptied first for the same reason: the loop runs over
        // its own copy.
        hold = false;
        const auto waiting = std::exchange(held, {});
        for (const auto &[revision, promise] : waiting) {
            const QFuture<QString> done = FakeRevisionDownloads::downloadBackup(revision);
            try {
                // result() waits for the download and throws its failure, which the handler passes
                // on. The promise is finished in both cases, since whoever waits on it would
                // otherwise wait forever.
                promise->addResult(done.result());
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        }
    }
};

// The real page over a switchable cloud, with its save-all over package downloads from memory
// and a folder dialog that answers with `folder`.
struct BulkSavePage
{
    // Declared first and so destroyed last, since other members work with paths inside it.
    QTemporaryDir dir;
    SwitchableCloud cloud;
    // Set when the page asks for its recent-files store. The page's side owns the store, so the
    // pointer is of no use once the page is gone.
    RecordingRecentFiles *recent = nullptr;
    std::unique_ptr<HeldRevisionDownloads> downloads;
    std::unique_ptr<KorvaneViewerPage> page;
    ViewerCloudBulkSave *save = nullptr;
    std::optional<QString> folder; // what the folder dialog answers
    QStringList folderQuestions; // the confirm texts it was asked with
    std::function<void()> whileChoosing; // what happens while the folder dialog stands
    QStringList retried; // projects whose card preview was asked for
    int libraryErrorsCleared = 0;
    QList<std::pair<QString, bool>> statuses; // every status, with its error flag

    BulkSavePage()
    {
        QDir(dir.path()).mkpath(QStringLiteral("cache"));
        QDir(dir.path()).mkpath(QStringLiteral("target"));
        folder = targetFolder();
        downloads = std::make_unique<HeldRevisionDownloads>(
            dir.filePath(QStringLiteral("cache")), QStringLiteral("user-1"));
        QDir(dir.filePath(QStringLiteral("cache"))).mkpath(QStringLiteral("user-1"));
        PageServices services;
        services.settingsStore = [this] {
            return std::make_unique<ViewerSettingsStore>(dir.filePath(QStringLiteral("settings")));
        };
        services.draftStore = [] { return std::make_unique<MemoryViewerDraftStore>(); };
        services.recentFilesStore = [this] {
            auto store =
                std::make_unique<RecordingRecentFiles>(dir.filePath(QStringLiteral("recent")));
            // The plain pointer has to be taken here, before the ownership is handed over.
            recent = store.get();
            return store;
        };
        ViewerPageInputs inputs;
        inputs.cloudService = &cloud;
        page = std::make_unique<KorvaneViewerPage>(inputs, services);
        page->resize(1100, 760);
        page->show();
        // The page's start-up events and frame actions run before the save is attached, so they do
        // not mix with what a test observes.
        QApplication::processEvents();
        page->liveness().runFrameActions();

        ViewerCloudBulkSaveServices saveServices;
        saveServices.downloads = [this]() -> ViewerCloudRevisionDownloads * {
            return downloads.get();
        };
        saveServices.chooseFolder =
            [this](const QString &confirm, QWidget *,
                std::function<void(const std::optional<QString> &)> chosen) {
                // The question is recorded, then the hook runs, and only then is the answer read.
                // The hook can therefore still change the folder or switch the account while the
                // dialog stands.
                folderQuestions.append(confirm);
                if (whileChoosing) {
                    whileChoosing();
                }
                chosen(folder);
            };
        saveServices.retryCardPreview = [this](const ViewerCloudProject &project) {
            retried.append(project.projectId);
        };
        saveServices.clearLibraryError = [this] { libraryErrorsCleared += 1; };
        save = new ViewerCloudBulkSave(*page, std::move(saveServices));
        // Connected last, so the list starts without the statuses of the page's construction.
        QObject::connect(&page->status(), &PageStatus::changed, &page->status(), [this] {
            statuses.append({ page->status().text(), page->status().isError() });
        });
    }

    ~BulkSavePage()
    {
        // The page goes while the cloud, the downloads and the stores' paths still exist. The pool
        // is then emptied, so no job is left working in the temporary folder when it is removed.
        page.reset();
        korvane::backgroundPool()->waitForDone();
    }

    QString targetFolder() const { return dir.filePath(QStringLiteral("target")); }

    // A project whose latest revision holds `bytes`, downloadable unless `stored` is false.
    ViewerCloudProject project(const QString &id, const QString &name, bool stored = true)
    {
        // The bytes contain the id, so each id has a digest of its own: the id a gives "paket a",
        // 7 bytes long.
        const QByteArray bytes = "paket " + id.toUtf8();
        ViewerCloudProject project;
        project.projectId = id;
        project.projectName = name;
        project.latestBackup.id = id + QStringLiteral("-latest");
        project.latestBackup.userId = QStringLiteral("user-1");
        project.latestBackup.projectId = id;
        project.latestBackup.projectName = name;
        project.latestBackup.sha256 = sha256Hex(bytes);
        project.latestBackup.revisionKey = project.latestBackup.sha256;
        project.latestBackup.byteLength = bytes.size();
        project.latestBackup.createdAt = Instant::fromMilliseconds(1'794'000'000'000);
        project.backups = { project.latestBackup };
        if (stored) {
            downloads->packages.insert(project.latestBackup.sha256, bytes);
        }
        return project;
    }

    ViewerCloudBulkDownloadResultDialog *resultDialog() const
    {
        for (QWidget *child : page->findChildren<QWidget *>()) {
            // Only a visible dialog counts, so one that is closed but not yet deleted is passed
            // over.
            if (auto *dialog = dynamic_cast<ViewerCloudBulkDownloadResultDialog *>(child);
                dialog && dialog->isVisible()) {
                return dialog;
            }
        }
        return nullptr;
    }

    // Runs the action and waits until it has ended (its flag down and the status settled).
    bool run(const QList<ViewerCloudProject> &projects)
    {
        save->saveAll(projects);
        // The lowered flag is not enough: a result dialog or an error status must show too. A run
        // that ends with neither gives false once the time limit has passed.
        return runUntil(
            [&] { return !save->isRunning() && (resultDialog() || page->status().isError()); },
            10000);
    }

    // Closes the result dialog as the user does.
    void finishResult()
    {
        if (ViewerCloudBulkDownloadResultDialog *dialog = resultDialog()) {
            dialog->accept();
        }
        QApplication::processEvents();
    }
};

} // namespace korvane::testing
