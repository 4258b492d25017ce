/*
 * Fills in the four store factories of the page's services; no store is built here, each is made
 * when its factory is called. The recent files and project covers use the folder read from the
 * settings during this call, while the home sections and card dates take their place from the
 * arguments passed to their factories.
 */
#include "library/viewer_library_stores.h"

#include "base/files.h"
#include "library/viewer_card_dates_store.h"
#include "library/viewer_home_section_store.h"
#include "library/viewer_project_cover_store.h"
#include "library/viewer_recent_files_store.h"
#include "platform/app_paths.h"
#include "shell/page/page_services.h"
#include "shell/settings/viewer_settings_store.h"

namespace korvane {

namespace {

constexpr char16_t kCoverFolder[] = u"project-covers-v1";

} // namespace

void useViewerLibraryStores(PageServices &services, const AppPaths &paths)
{
    // The settings decide where this user's folder is, also without a local data folder.
    const QString folder = ViewerSettingsStore::forPaths(paths)->folder();
    // The folder is captured by value, since the factory can run after this function's local is
    // gone.
    services.recentFilesStore = [folder]() -> std::unique_ptr<PageRecentFilesStore> {
        return std::make_unique<ViewerRecentFilesStore>(folder);
    };
    services.homeSectionStore =
        [](const QString &sectionFolder,
            const QString &channel) -> std::unique_ptr<PageHomeSectionStore> {
        return std::make_unique<ViewerHomeSectionStore>(sectionFolder, channel);
    };
    services.cardDatesStore = [](const QString &file) -> std::unique_ptr<PageCardDatesStore> {
        return std::make_unique<ViewerCardDatesStore>(file);
    };
    services.projectCoverStore = [folder]() -> std::unique_ptr<PageProjectCoverStore> {
        return std::make_unique<ViewerProjectCoverStore>(
            joinPath(folder, QString::fromUtf16(kCoverFolder)));
    };
}

} // namespace korvane
