#pragma once

#include "cloud/library/viewer_cloud_backup.h"

#include <QString>

namespace korvane {

// Where a project's latest package goes in a folder that other programs may write into at the
// same time. All of it touches the disk: call on a background worker.
struct ViewerCloudBulkDestination
{
    QString file;
    bool alreadyPresent = false; // the file already holds the revision; else new (or reserved)

    bool operator==(const ViewerCloudBulkDestination &) const = default;
};

// A file-name stem from a project name by the program's one file-name rule, the one exports
// name their files by (safeFileNameStem): what it replaces becomes "_", at most 100 UTF-16
// units, and "Korvane-projekt" when nothing is left.
QString viewerCloudSafeFileStem(const QString &projectName);

// The file has the revision's length and SHA-256; a file that cannot be read does not.
bool viewerCloudFileMatches(const QString &file, const ViewerCloudBackup &revision);

// The first of "<stem>.korvane", "<stem>-2.korvane" … "<stem>-9999.korvane" that does not
// exist (new) or already holds the revision (present); others are passed over. Throws
// FileException "V izbrani mapi ni mogoče določiti varnega imena datoteke." after the last.
ViewerCloudBulkDestination viewerCloudBulkDestinationFor(
    const ViewerCloudBackup &revision, const QString &folder, const QString &projectName);

// The name choice made safe: a new name is taken by creating the empty file exclusively, and
// the choice starts again when another writer took it first.
ViewerCloudBulkDestination viewerCloudReserveBulkDestination(
    const ViewerCloudBackup &revision, const QString &folder, const QString &projectName);

} // namespace korvane
