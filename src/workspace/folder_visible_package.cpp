/*
 * Builds reduced copies of the open package's records for the screens, and falls back to the very
 * same object when nothing has to be left out. One class filters by hidden folders once, at
 * construction; the other drops archived captures and keeps its last result until an input
 * changes. Neither alters the package it was given.
 */
#include "workspace/folder_visible_package.h"

namespace korvane {

FolderVisiblePackage::FolderVisiblePackage(
    std::shared_ptr<const ViewerProjectPackage> open, const QSet<QString> &hiddenFolderIds)
    : m_open(std::move(open))
    , m_records(m_open)
{
    if (!m_open) {
        return;
    }
    const auto hidden = [&hiddenFolderIds](const std::optional<QString> &folderId) {
        // A capture without a folder is never hidden.
        return folderId && hiddenFolderIds.contains(*folderId);
    };
    ViewerProjectPackage shown;
    shown.path = m_open->path;
    shown.sha256 = m_open->sha256;
    shown.extractionDirectory = m_open->extractionDirectory;
    shown.project = m_open->project;
    for (const KorvaneFolder &folder : m_open->folders) {
        if (!hiddenFolderIds.contains(folder.id)) {
            shown.folders.append(folder);
        }
    }
    // Folders are only ever left out, so equal counts mean that none was. With folders a and b and
    // only x hidden, 2 equals 2 and m_records stays the open package.
    if (shown.folders.size() == m_open->folders.size()) {
        return; // none of its folders is hidden
    }
    for (const KorvaneSpace &space : m_open->spaces) {
        if (!hiddenFolderIds.contains(space.folderId)) {
            shown.spaces.append(space);
        }
    }
    for (const ViewerCapture &capture : m_open->captures) {
        if (!hidden(capture.capture.folderId)) {
            shown.captures.append(capture);
        }
    }
    m_records = std::make_shared<const ViewerProjectPackage>(std::move(shown));
}

const std::shared_ptr<const ViewerProjectPackage> &GridVisiblePackage::records(
    const std::shared_ptr<const ViewerProjectPackage> &shown,
    const QSet<QString> &archivedCaptureIds)
{
    // The package is compared by pointer and the archived ids by content, so an equal set built
    // anew still returns the earlier records.
    if (m_records == nullptr || shown != m_shown || archivedCaptureIds != m_archived) {
        m_shown = shown;
        m_archived = archivedCaptureIds;
        m_records = shown;
        if (shown) {
            QList<ViewerCapture> kept;
            kept.reserve(shown->captures.size());
            for (const ViewerCapture &capture : shown->captures) {
                if (!archivedCaptureIds.contains(capture.capture.id)) {
                    kept.append(capture);
                }
            }
            if (kept.size() != shown->captures.size()) {
                ViewerProjectPackage grid = *shown; // records only: the tab owns the files
                grid.captures = std::move(kept);
                m_records = std::make_shared<const ViewerProjectPackage>(std::move(grid));
            }
        }
    }
    return m_records;
}

} // namespace korvane
