#pragma once

#include "model/viewer_project_package.h"

#include <QSet>
#include <QString>

#include <memory>

namespace korvane {

// The open package as the project tree and the project grid show it: without the folders the
// folder archive hides, their spaces and the photos in them (archived photos outside them stay
// and are marked by the screens). It is a view of the open package, not a package of its own:
// it shares the open package's file, SHA-256, extraction folder and photos, which the open
// package's tab alone releases, so this type has no way to dispose anything and hands its
// records out only for reading.
class FolderVisiblePackage
{
public:
    FolderVisiblePackage() = default;
    // `open` without the folders in `hiddenFolderIds`; `open` itself when none of them is one
    // of its folders.
    FolderVisiblePackage(
        std::shared_ptr<const ViewerProjectPackage> open, const QSet<QString> &hiddenFolderIds);

    bool isNull() const { return !m_records; }
    // Nothing hidden: the records are the open package itself.
    bool isWhole() const { return m_records && m_records == m_open; }
    // The open package this view is made of.
    const std::shared_ptr<const ViewerProjectPackage> &open() const { return m_open; }

    const QString &path() const { return m_records->path; }
    const QString &sha256() const { return m_records->sha256; }
    const KorvaneProject &project() const { return m_records->project; }
    const QList<KorvaneFolder> &folders() const { return m_records->folders; }
    const QList<KorvaneSpace> &spaces() const { return m_records->spaces; }
    const QList<ViewerCapture> &captures() const { return m_records->captures; }

    // The shown records for screens that read package records (the tree, the grid); they
    // read them only, and nothing hands them to a disposal.
    const std::shared_ptr<const ViewerProjectPackage> &records() const { return m_records; }

private:
    std::shared_ptr<const ViewerProjectPackage> m_open;
    std::shared_ptr<const ViewerProjectPackage> m_records;
};

// The records the project grid shows: the folder archive's view without the photos archived by
// themselves, which the grid leaves out while the tree keeps and marks them. While neither input
// changes the same records come back, so the grid, which compares its package by identity,
// keeps its place; with no archived photo among them they are `shown` itself.
class GridVisiblePackage
{
public:
    const std::shared_ptr<const ViewerProjectPackage> &records(
        const std::shared_ptr<const ViewerProjectPackage> &shown,
        const QSet<QString> &archivedCaptureIds);

private:
    std::shared_ptr<const ViewerProjectPackage> m_shown;
    QSet<QString> m_archived;
    std::shared_ptr<const ViewerProjectPackage> m_records;
};

} // namespace korvane
