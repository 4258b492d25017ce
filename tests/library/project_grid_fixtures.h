/*
 * Builds project packages in memory for the grid's tests through chained calls that append to one
 * package and return the builder. Sort orders and creation times that a call does not take as
 * arguments come from the list sizes at that moment, so the order of the calls is the order in the
 * package. package() and shared() hand out copies, which later calls on the builder leave
 * unchanged. Image files are written only once a folder for them has been given.
 */
#pragma once

#include "model/viewer_project_package.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace korvane::testing {

// Small packages for the project grid, built in code: folders and captures by id, in package
// order; photos get files of their own when a folder for them is given.
class GridPackageBuilder
{
public:
    explicit GridPackageBuilder(QString projectId = QStringLiteral("project-1"))
    {
        m_package.project.id = projectId;
        m_package.project.name = QStringLiteral("Hiša Novak");
        m_package.path = QStringLiteral("/tmp/hisa.korvane");
        m_package.sha256 = QStringLiteral("a1b2");
    }

    GridPackageBuilder &root(const QString &id = QStringLiteral("root"))
    {
        KorvaneFolder folder = makeFolder(id, QStringLiteral("Projekt"), std::nullopt);
        folder.isProjectRoot = true;
        m_package.folders.append(folder);
        return *this;
    }

    // Parent and level ids are stored as given and not looked up, so a mistyped id gives a folder
    // that points nowhere instead of an error.
    GridPackageBuilder &folder(const QString &id, const QString &name,
        std::optional<QString> parent = std::nullopt, std::optional<QString> level = std::nullopt)
    {
        KorvaneFolder folder = makeFolder(id, name, parent);
        folder.floorLevelId = level;
        m_package.folders.append(folder);
        return *this;
    }

    GridPackageBuilder &managed(const QString &id, const QString &name, qint64 sortOrder)
    {
        KorvaneFolder folder = makeFolder(id, name, std::nullopt);
        folder.structureManaged = true;
        // Replaces the order that makeFolder() took from the list size.
        folder.sortOrder = sortOrder;
        m_package.folders.append(folder);
        return *this;
    }

    GridPackageBuilder &level(const QString &id, const QString &name, qint64 sortOrder)
    {
        m_package.project.floorLevels.append({ .id = id, .name = name, .sortOrder = sortOrder });
        return *this;
    }

    GridPackageBuilder &photo(
        const QString &id, std::optional<QString> folder = std::nullopt, const QString &name = {})
    {
        ViewerCapture capture;
        capture.capture.id = id;
        capture.capture.projectId = m_package.project.id;
        capture.capture.photoName = name.isEmpty() ? id : name;
        capture.capture.folderId = folder;
        // The size is read before the capture is appended: the first one gets order 0 and time 0,
        // the third gets order 2 and 120000 ms, one minute apart each.
        capture.capture.sortOrder = m_package.captures.size();
        capture.capture.createdAt =
            Instant::fromMilliseconds(qint64(m_package.captures.size()) * 60000);
        // Must come before the append, which stores a copy; a path set afterwards would be missing
        // from the package.
        writePhotoFile(capture);
        m_package.captures.append(capture);
        return *this;
    }

    GridPackageBuilder &floorPlan(const QString &id, const QString &level, qint64 sortOrder)
    {
        photo(id);
        // photo() has just appended the capture, so last() is the one to turn into a floor plan.
        m_package.captures.last().capture.kind = KorvaneCaptureKind::floorPlan;
        m_package.captures.last().capture.floorLevelId = level;
        m_package.captures.last().capture.sortOrder = sortOrder;
        return *this;
    }

    // Photos added before and after get files.
    GridPackageBuilder &withPhotoFiles(const QTemporaryDir &folder)
    {
        // Only the address is kept, so the directory must outlive every later call that adds a
        // photo. Its files also vanish with it.
        m_photos = &folder;
        for (ViewerCapture &capture : m_package.captures) {
            writePhotoFile(capture);
        }
        return *this;
    }

    ViewerProjectPackage package() const { return m_package; }
    std::shared_ptr<const ViewerProjectPackage> shared() const
    {
        return std::make_shared<const ViewerProjectPackage>(m_package);
    }

private:
    void writePhotoFile(ViewerCapture &capture) const
    {
        if (!m_photos || capture.capture.kind != KorvaneCaptureKind::photo) {
            return;
        }
        const QString &id = capture.capture.id;
        capture.sourcePath = m_photos->filePath(id + QStringLiteral(".jpg"));
        QImage image(320, 240, QImage::Format_RGB32);
        // The hue lies between 0 and 359, the range fromHsv() accepts, and follows from the id, so
        // photos with different ids are mostly easy to tell apart.
        const int hue = int(qHash(id) % 360);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 320, 240);
        gradient.setColorAt(0, QColor::fromHsv(hue, 80, 235));
        gradient.setColorAt(1, QColor::fromHsv(hue, 150, 140));
        painter.fillRect(image.rect(), gradient);
        painter.end();
        image.save(capture.sourcePath, "JPEG");
    }

    KorvaneFolder makeFolder(
        const QString &id, const QString &name, std::optional<QString> parent) const
    {
        KorvaneFolder folder;
        folder.id = id;
        folder.projectId = m_package.project.id;
        folder.name = name;
        folder.parentFolderId = parent;
        // Counts the folders already present: the second folder gets order 1 and a creation time
        // of 1000 ms.
        folder.sortOrder = m_package.folders.size();
        folder.createdAt = Instant::fromMilliseconds(qint64(m_package.folders.size()) * 1000);
        folder.storedOrigin = KorvaneFolderOrigin::korvane;
        return folder;
    }

    ViewerProjectPackage m_package;
    const QTemporaryDir *m_photos = nullptr;
};

} // namespace korvane::testing
