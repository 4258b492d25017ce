/*
 * Finds the active tab, saves the shown view into its record and gathers the files the tabs still
 * need. The shown view lives apart from the records, so the active tab's record can lag behind it
 * until saveActiveSession copies it over.
 */
#include "shell/page/page_tabs.h"

#include "editing/edit_controller.h"
#include "shell/page/page_status.h"

namespace korvane {

PageTab *PageTabs::activeTab() const
{
    // Covers -1 as well as an index left beyond the end after the list shrank: with 2 tabs, index
    // 2 gives none.
    if (m_activeIndex < 0 || m_activeIndex >= m_tabs.size()) {
        return nullptr;
    }
    return m_tabs.at(m_activeIndex).get();
}

void PageTabs::saveActiveSession(const PageStatus &status)
{
    PageTab *tab = activeTab();
    if (!tab) {
        return;
    }
    tab->view = m_view;
    // The view is saved either way, but the home screen's status must not overwrite the tab's own.
    if (!m_showingHome) {
        tab->status = status.text();
        tab->statusIsError = status.isError();
    }
}

namespace {

void addPackageFiles(const PagePackage &package, QSet<QString> &files)
{
    // A standalone photo or an empty page has no package.
    if (!package) {
        return;
    }
    files.insert(package->path);
    for (const ViewerCapture &capture : package->captures) {
        files.insert(capture.sourcePath);
    }
}

void addViewFiles(const PageViewState &view, QSet<QString> &files)
{
    addPackageFiles(view.package, files);
    if (view.imagePath) {
        files.insert(*view.imagePath);
    }
    for (const std::shared_ptr<ViewerEditController> &editor : view.editors) {
        files.unite(editor->photoFiles());
    }
}

} // namespace

QSet<QString> PageTabs::filesInUse() const
{
    QSet<QString> files;
    // Added besides the records because the shown view may name files its record doesn't have yet.
    addViewFiles(m_view, files);
    for (const std::shared_ptr<PageTab> &tab : m_tabs) {
        files.insert(tab->path);
        addViewFiles(tab->view, files);
        for (const PagePackage &retired : tab->retiredPackages) {
            addPackageFiles(retired, files);
        }
        if (const std::optional<ViewerDraftUpload> &upload = tab->pendingUpload) {
            files.insert(upload->file);
            for (const ViewerDraftCapture &capture : upload->captures) {
                // Both sides of an edited capture count, as the upload may name a different photo
                // in each.
                files.insert(capture.base.sourcePath);
                files.insert(capture.current.sourcePath);
            }
        }
    }
    // Paths above are inserted unchecked; one removal at the end drops an empty one from whichever
    // source.
    files.remove(QString());
    return files;
}

} // namespace korvane
