#pragma once

#include "base/background_work.h"
#include "cloud/viewer_cloud_gateway.h"
#include "cloud/viewer_cloud_team_gateway.h"
#include "editing/drafts/memory_viewer_draft_store.h"
#include "look/accessibility_settings.h"
#include "look/viewer_theme_scope.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "shell/page/page_stores.h"
#include "shell/settings/viewer_settings_store.h"
#include "support/event_waits.h"
#include "support/package_fixture.h"
#include "workspace/korvane_workspace_controller.h"
#include "workspace/layout/workspace_layout_controller.h"
#include "workspace/layout/workspace_screen.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace korvane::testing {

// A cloud service with one signed-in account, and the team gateway `teams` (none by default).
class SignedInCloud : public ViewerCloudGateway
{
public:
    std::optional<ViewerCloudAccount> account() const override
    {
        ViewerCloudAccount account;
        account.id = QStringLiteral("user-1");
        account.email = QStringLiteral("ana@example.si");
        return account;
    }
    ViewerCloudTeamGateway *teamGateway() override { return teams; }

    ViewerCloudTeamGateway *teams = nullptr;

protected:
    void releaseResources() override { }
};

// A JPEG of a room-like gradient, so that photos show something.
inline std::string photoJpeg(int seed, QSize size = QSize(640, 480))
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor::fromHsv((seed * 67) % 360, 90, 230));
    gradient.setColorAt(1, QColor::fromHsv((seed * 67 + 40) % 360, 140, 120));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(QColor(255, 255, 255, 160), 6));
    painter.drawRect(image.rect().adjusted(60, 50, -60, -50));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return bytes.toStdString();
}

// A package file `name` of `count` photos under `dir`, named `projectName`; `adjust` changes
// the package's records before it is written.
inline QString writeProject(const QTemporaryDir &dir, const QString &name,
    const QString &projectName, int count, int seed,
    const std::function<void(PackageFixture &)> &adjust = {})
{
    PackageFixture fixture = PackageFixture::sample(count);
    fixture.project.name = projectName;
    for (int i = 0; i < count; ++i) {
        fixture.captures[i].photo = photoJpeg(seed + i);
        fixture.captures[i].capture.imageWidth = 640;
        fixture.captures[i].capture.imageHeight = 480;
        fixture.captures[i].capture.roomName = QStringLiteral("Soba %1").arg(i + 1);
    }
    if (adjust) {
        adjust(fixture);
    }
    return fixture.writeTo(dir.filePath(name));
}

// The real page with the real workspace and its window, its stores in a temporary folder and a
// signed-in account.
// The page's stores in `dir`, with drafts kept in memory.
inline PageServices pageServicesIn(const QTemporaryDir &dir, KorvaneWorkspaceSeamsMaker seams = {})
{
    PageServices services;
    services.settingsStore = [&dir] {
        return std::make_unique<ViewerSettingsStore>(dir.filePath(QStringLiteral("settings")));
    };
    services.draftStore = [] { return std::make_unique<MemoryViewerDraftStore>(); };
    services.recentFilesStore = [&dir] {
        return std::make_unique<PageRecentFilesStore>(dir.filePath(QStringLiteral("recent")));
    };
    services.workspace = KorvaneWorkspaceController::factory(std::move(seams));
    return services;
}

struct MainWindowFixture
{
    QTemporaryDir dir;
    SignedInCloud cloud;
    std::unique_ptr<KorvaneViewerPage> page;

    // `adjust` changes the page's services before the page is made.
    void make(QSize size = QSize(1280, 800), KorvaneWorkspaceSeamsMaker seams = {},
        const std::function<void(PageServices &)> &adjust = {})
    {
        PageServices services = pageServicesIn(dir, std::move(seams));
        if (adjust) {
            adjust(services);
        }
        ViewerPageInputs inputs;
        inputs.cloudService = &cloud;
        page = std::make_unique<KorvaneViewerPage>(inputs, services);
        page->resize(size);
        page->show();
        page->activateWindow();
        QApplication::processEvents();
        page->liveness().runFrameActions();
    }

    ~MainWindowFixture()
    {
        page.reset();
        korvane::backgroundPool()->waitForDone();
    }

    WorkspaceScreen *screen() const
    {
        return dynamic_cast<WorkspaceScreen *>(page->workspaceView());
    }
    WorkspaceLayoutController &layout() const
    {
        return *dynamic_cast<KorvaneWorkspaceController &>(page->workspace()).layout();
    }

    // Opens a file as the file chooser does and waits until the page is idle again.
    bool open(const QString &path)
    {
        const QFuture<void> opened = page->openPath(path);
        return waitFor(opened) && runUntil([&] { return !page->status().isBusy(); })
            && runUntil([&] {
                   const PageViewState &view = page->tabs().view();
                   return view.projectGridOpen || view.photoBytes.has_value();
               });
    }
};

} // namespace korvane::testing
