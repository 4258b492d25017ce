/*
 * Builds a cloud project in memory and wires the import classes to fakes, so that a test can start
 * an import and read its outcome. The constructor fills one package, opens it on the page and
 * gives the gateway the same hash as the project's latest revision. The imports share that page,
 * gateway and set of dialogs, so a test scripts the dialogs first, starts the import, and calls
 * finish before it reads what a busy import left behind.
 */
#pragma once

#include "import_fakes.h"
#include "support/event_waits.h"
#include "workspace/imports/cloud_floor_plan_import.h"
#include "workspace/imports/cloud_photo_import.h"
#include "workspace/imports/cloud_revision_publish.h"
#include "workspace/imports/import_choices.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <memory>

namespace korvane::testing {

// The owner's cloud project open at its latest revision, with `spaceCount` spaces in two
// folders, and every import over fakes.
struct ImportFixture
{
    explicit ImportFixture(int spaceCount = 1)
    {
        auto package = std::make_shared<ViewerProjectPackage>();
        package->sha256 = QStringLiteral("head-sha");
        package->project.id = QStringLiteral("project-1");
        package->project.name = QStringLiteral("Hiša Novak");
        package->folders.append(folder(QStringLiteral("folder-1"), QStringLiteral("Pritličje")));
        for (int i = 1; i <= spaceCount; ++i) {
            KorvaneSpace space;
            space.id = QStringLiteral("space-%1").arg(i);
            // The third space names a folder the package does not hold: ImportFixture(3) gives two
            // spaces in folder-1 and one whose folder is missing.
            space.folderId = i == 3 ? QStringLiteral("gone") : QStringLiteral("folder-1");
            space.name = QStringLiteral("Prostor %1").arg(i);
            package->spaces.append(space);
        }
        page.openPackage = package;
        page.projectId = package->project.id;
        page.ownerId = QStringLiteral("owner");
        page.account = QStringLiteral("owner");
        gateway.latest.insert(package->project.id, package->sha256);
        photoPath = writeImage(QStringLiteral("photo.jpg"), QSize(40, 30), "JPEG");
    }

    static KorvaneFolder folder(const QString &id, const QString &name)
    {
        KorvaneFolder folder;
        folder.id = id;
        folder.name = name;
        return folder;
    }

    QString writeImage(const QString &name, const QSize &size, const char *format)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = QDir(files.path()).filePath(name);
        image.save(path, format);
        return path;
    }

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = QDir(files.path()).filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    ViewerProjectPackage &package()
    {
        // The page keeps a pointer to const, but the constructor made the object non-const, so the
        // cast is legal and a test's changes show through page.openPackage.
        return const_cast<ViewerProjectPackage &>(*page.openPackage);
    }

    // Runs the event loop until the import's busy time has ended and its last step ran.
    void finish()
    {
        // Not being busy is also true before an import starts, so at least one ended busy time is
        // required too.
        runUntil([&] { return page.busyEnds > 0 && !page.busy; });
        runUntil([] { return false; }, 30);
    }

    QTemporaryDir files;
    QString photoPath;
    // Declaration order matters: the objects below are built from references to these fakes, and
    // publish and choices must exist before the imports that take them.
    FakeImportPage page;
    FakeImportGateway gateway;
    ScriptedImportDialogs dialogs;
    std::shared_ptr<ScriptedFileDialog> fileDialog = std::make_shared<ScriptedFileDialog>();
    CloudImportChoices choices{ page, dialogs, [] { return qint64(1700000000000000); } };
    CloudRevisionPublish publish{ page, gateway };
    CloudPhotoImport photos{ page, gateway, dialogs, fileDialog, publish };
    CloudFloorPlanImport floorPlans{ page, gateway, dialogs, choices, fileDialog, publish };
};

} // namespace korvane::testing
