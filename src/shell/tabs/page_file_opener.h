#pragma once

#include "model/korvane_viewer_package_reader.h"
#include "shell/page/viewer_recent_file.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace korvane {

class KorvaneViewerPage;
class PageSessions;
class ViewerTeamOpenedProject;

// Where a file to open came from, beyond its path: a cloud project's download carries its ids
// and is recorded as such, a team-shared download carries the shared project.
struct PageOpenRequest
{
    std::optional<QString> cloudOwnerId{};
    std::optional<QString> cloudProjectId{};
    ViewerRecentFileOrigin recentOrigin = ViewerRecentFileOrigin::local;
    std::shared_ptr<ViewerTeamOpenedProject> sharedProject{};
};

// The one road by which files enter the page's tabs: the file chooser, dropped files, the
// command line, the recent files and cloud downloads all open through `openPath`. It shows the
// tab that already holds the file, or opens a package progressively (its photos extracted in
// the background afterwards) or a photo on its own into a new tab, and records the file in the
// recent files. The page is busy from the start of an opening to its end, and every failure
// ends as one status line.
class PageFileOpener : public QObject
{
public:
    using Rebuild = std::function<void()>;

    PageFileOpener(KorvaneViewerPage &page, PageSessions &sessions, Rebuild rebuild);
    ~PageFileOpener() override;

    // Relative paths are taken from here; the process's working folder unless set.
    void setWorkingDirectory(const QString &folder) { m_workingDirectory = folder; }
    QString workingDirectory() const;

    // Each ends when its opening has ended (also when it did nothing).
    QFuture<void> openPath(const QString &path, const PageOpenRequest &request = {});
    // `draftWriterId` opens the package for another writer's pending draft: the tab gets
    // "|draft:" and the writer id after its path.
    QFuture<void> openKorvanePath(const QString &absolutePath, const PageOpenRequest &request,
        const std::optional<QString> &draftWriterId = std::nullopt);
    QFuture<void> openImagePath(const QString &absolutePath);

    // Records the file in the recent files, then again with its thumbnail when one can be made;
    // failures leave the entry as it is. Ends when both writes have ended.
    QFuture<void> recordRecent(const std::optional<ViewerCapture> &capture,
        const QString &displayName, const std::optional<QByteArray> &photoBytes,
        ViewerRecentFileKind kind, const QString &path, const PageOpenRequest &request = {});

    // A PNG of the image at most 320 pixels wide (a smaller one is not enlarged); none when the
    // image cannot be read or encoded. On a background worker.
    static QFuture<std::optional<QByteArray>> thumbnailPng(const QByteArray &imageBytes);

private:
    struct KorvaneOpening;

    void installPackage(const std::shared_ptr<KorvaneOpening> &opening);
    void continueAfterLinkedStructure(const std::shared_ptr<KorvaneOpening> &opening);
    void restoreDraft(const std::shared_ptr<KorvaneOpening> &opening);
    void finishKorvane(const std::shared_ptr<KorvaneOpening> &opening);
    void failKorvane(const std::shared_ptr<KorvaneOpening> &opening, std::exception_ptr failure);
    void endKorvane(const std::shared_ptr<KorvaneOpening> &opening);

    KorvaneViewerPage &m_page;
    PageSessions &m_sessions;
    Rebuild m_rebuild;
    KorvaneViewerPackageReader m_reader;
    std::optional<QString> m_workingDirectory;
};

} // namespace korvane
