/*
 * Gives the tree's tests a complete set of inputs whose callbacks write what happened into a log.
 * houseTreeInputs takes the package from houseTreePackage, adds the archive state and the rights,
 * and binds each callback to the caller's TreeCalls. A test then works the tree and compares the
 * log with the lines it expects. The record ids are used as plain strings by the tests, so
 * renaming one here means changing them there too.
 */
#pragma once

#include "shell/tree/project_tree_inputs.h"
#include "tree_records.h"

#include <QStringList>

// A small house for the tree's tests: a root with one promoted space and one other space, a
// folder "Kuhinja" with one space, a structure-managed folder from the sibling program, two
// floors, a floor plan and an archived photo.
namespace korvane::testing {

// Lines are added in the order of the calls, each a short verb and the ids concerned, such as
// "move linked to kitchen". One log takes the lines of all callbacks, so the order between
// different kinds of calls can be checked as well.
struct TreeCalls
{
    QStringList log;
};

inline ViewerProjectPackage houseTreePackage()
{
    using namespace Qt::StringLiterals;
    // The project's name matters: the space "main" is called "hiša novak" and is promoted because
    // it matches this apart from case, while "garage" keeps a section of its own.
    ViewerProjectPackage package = treePackage(u"Hiša Novak"_s);
    package.project.floorLevels = { { u"ground"_s, u"Pritličje"_s, 0 },
        { u"upper"_s, u"1. nadstropje"_s, 1 } };
    KorvaneFolder root = treeFolder(u"root"_s, u"Hiša Novak"_s);
    root.isProjectRoot = true;
    KorvaneFolder managed = treeFolder(u"managed"_s, u"Tarnel sobe"_s, std::nullopt, 2);
    // Managed folders come before plain ones, so this one is listed ahead of "Kuhinja" although
    // its sort order is 2 against 1.
    managed.structureManaged = true;
    package.folders = { root, treeFolder(u"kitchen"_s, u"Kuhinja"_s, std::nullopt, 1), managed };
    package.spaces = {
        treeSpace(u"main"_s, u"hiša novak"_s, u"root"_s),
        treeSpace(u"garage"_s, u"Garaža"_s, u"root"_s, 1),
        treeSpace(u"kitchen-space"_s, u"Kuhinja"_s, u"kitchen"_s),
        treeSpace(u"managed-space"_s, u"Dnevna"_s, u"managed"_s),
    };
    package.captures = {
        treeCapture(u"plan"_s, u"Tloris pritličja"_s,
            { .folderId = u"root"_s,
                .spaceId = u"main"_s,
                .floorLevelId = u"ground"_s,
                .kind = KorvaneCaptureKind::floorPlan,
                .photoLinkTargets = { u"linked"_s } }),
        treeCapture(u"linked"_s, u"Vhod"_s,
            { .folderId = u"root"_s,
                .spaceId = u"main"_s,
                .floorLevelId = u"ground"_s,
                .sortOrder = 1 }),
        treeCapture(u"garage-1"_s, u"Garaža vrata"_s,
            { .folderId = u"root"_s, .spaceId = u"garage"_s, .floorLevelId = u"ground"_s }),
        treeCapture(u"kitchen-1"_s, u"Kuhinja 1"_s,
            { .folderId = u"kitchen"_s,
                .spaceId = u"kitchen-space"_s,
                .floorLevelId = u"upper"_s }),
        treeCapture(u"kitchen-2"_s, u"Kuhinja 2"_s,
            { .folderId = u"kitchen"_s,
                .spaceId = u"kitchen-space"_s,
                .floorLevelId = u"upper"_s,
                .sortOrder = 1 }),
        treeCapture(u"loose"_s, u"Brez etaže"_s,
            { .folderId = u"managed"_s, .spaceId = u"managed-space"_s }),
        treeCapture(u"old"_s, u"Stara"_s,
            { .folderId = u"kitchen"_s,
                .spaceId = u"kitchen-space"_s,
                .floorLevelId = u"upper"_s }),
    };
    // This runs over the finished list so that no capture keeps an empty path. A test that needs
    // real pictures replaces the paths, as the gallery does.
    for (ViewerCapture &capture : package.captures) {
        capture.sourcePath = u"/missing/"_s + capture.capture.id + u".jpg"_s; // a broken image
    }
    return package;
}

// The callbacks keep a reference to calls, and so does every copy of the inputs, including one
// held by a tree. The log must therefore outlive them all. With canEdit false the four rights are
// off and the archive and restore callbacks are left unset, for a read-only tree.
inline KorvaneProjectTreeInputs houseTreeInputs(TreeCalls &calls, bool canEdit = true)
{
    using namespace Qt::StringLiterals;
    KorvaneProjectTreeInputs inputs;
    inputs.package = houseTreePackage();
    inputs.cloudProjectId = u"cloud-1"_s;
    // The archive state lives in the inputs and not in the package, where "old" is an ordinary
    // capture of the kitchen space.
    inputs.archivedCaptureIds = { u"old"_s };
    inputs.canEditStructure = canEdit;
    inputs.canDropPhotos = canEdit;
    inputs.canManageFloorLevels = canEdit;
    inputs.canReassignPhoto = canEdit;
    inputs.onCaptureSelected = [&calls](const ViewerCapture &capture) {
        calls.log.append(u"select "_s + capture.capture.id);
    };
    inputs.onSpaceSelected = [&calls](const KorvaneSpace &space) {
        calls.log.append(u"space "_s + space.id);
    };
    inputs.onMoveCaptureToFolder = [&calls](const ViewerCapture &capture, const QString &folder) {
        calls.log.append(u"move "_s + capture.capture.id + u" to "_s + folder);
    };
    inputs.onCreateFolder = [&calls](const std::optional<QString> &parent) {
        // A new folder without a parent is logged as "create top", so it can be told from one made
        // inside a folder, such as "create kitchen".
        calls.log.append(u"create "_s + parent.value_or(u"top"_s));
    };
    inputs.onExportFolder = [&calls](const KorvaneFolder &folder, const QString &format) {
        calls.log.append(u"export "_s + folder.id + u' ' + format);
    };
    inputs.onImportFloorPlan = [&calls] { calls.log.append(u"import plan"_s); };
    // Only these three callbacks depend on the right to edit. Moving, creating, renaming and
    // deleting stay bound in a read-only tree too, so a call to them there still shows up in the
    // log.
    if (canEdit) {
        inputs.onArchiveCapture = [&calls](const ViewerCapture &capture) {
            calls.log.append(u"archive "_s + capture.capture.id);
        };
        inputs.onRestoreCapture = [&calls](const ViewerCapture &capture) {
            calls.log.append(u"restore "_s + capture.capture.id);
        };
        inputs.onArchiveFolder = [&calls](const KorvaneFolder &folder) {
            calls.log.append(u"archive folder "_s + folder.id);
        };
    }
    // Bound without regard to canEdit, and logged as "download" with the capture's id.
    inputs.onSaveCloudPhotoLocally = [&calls](const ViewerCapture &capture) {
        calls.log.append(u"download "_s + capture.capture.id);
    };
    inputs.onRenameFolder = [&calls](const KorvaneFolder &folder) {
        calls.log.append(u"rename "_s + folder.id);
    };
    inputs.onDeleteFolder = [&calls](const KorvaneFolder &folder) {
        calls.log.append(u"delete "_s + folder.id);
    };
    return inputs;
}

} // namespace korvane::testing
