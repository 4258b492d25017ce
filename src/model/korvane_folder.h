#pragma once

#include "base/instant.h"
#include "base/json.h"

#include <QString>

#include <optional>

namespace korvane {

enum class KorvaneFolderKind { standard, door };

// Where a folder comes from: the system's own project tree or the sibling program Tarnel.
enum class KorvaneFolderOrigin { korvane, tarnel };

// One folder of a project tree. A folder that is read is always valid; the package writers
// call validate() on every folder before they write one.
struct KorvaneFolder
{
    KorvaneFolderKind kind = KorvaneFolderKind::standard;
    // Absent in older data; origin() then derives it from the ids.
    std::optional<KorvaneFolderOrigin> storedOrigin;
    QString id;
    std::optional<QString> cloudFolderId;
    QString projectId;
    QString name;
    std::optional<QString> parentFolderId; // absent for a top-level folder
    bool isProjectRoot = false; // at most one per package, checked by the package code
    qint64 sortOrder = 0;
    std::optional<QString> floorLevelId;
    std::optional<QString> iconKey;
    std::optional<QString> iconSvg;
    std::optional<QString> sourceRoomId; // the sibling program's room it was made from
    bool structureManaged = false; // kept in step with a linked project structure
    Instant createdAt;
    Instant updatedAt;

    bool operator==(const KorvaneFolder &) const = default;

    // The stored origin, else tarnel when the cloud id (or the id, without one) is of the
    // sibling program's form "tarnel-folder-" + 36 hex digits or hyphens, else korvane.
    KorvaneFolderOrigin origin() const;

    // Throws FormatException "Folder metadata is invalid." unless the folder is valid.
    void validate() const;

    struct Changes
    {
        std::optional<QString> name{};
        std::optional<QString> parentFolderId{};
        std::optional<qint64> sortOrder{};
        std::optional<QString> floorLevelId{};
        std::optional<Instant> updatedAt{};
        bool clearParentFolderId = false; // wins over parentFolderId
    };
    // The copy stores the effective origin, so a copy always carries an explicit origin.
    KorvaneFolder copyWith(const Changes &changes) const;

    // Reads and validates. An unknown kind or origin fails with "Folder kind is invalid."
    // or "Folder origin is invalid."; times are held in local time.
    static KorvaneFolder fromJson(const Json &value);
    Json toJson() const;
};

QString folderKindName(KorvaneFolderKind kind);
QString folderOriginName(KorvaneFolderOrigin origin);

} // namespace korvane
