#pragma once

#include "base/instant.h"
#include "base/uuid_v4.h"
#include "model/korvane_project.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvane {

// The first revision of a new cloud project: a package file alone in its own owner-only
// temporary folder, with the project record written into it. The artifact owns the folder
// until dispose removes it.
struct ViewerCloudInitialProjectArtifact
{
    QString file{}; // ".../korvane-viewer-cloud-project-XXXXXX/<project id>.korvane"
    KorvaneProject project;
    qint64 byteLength = 0;
    QString sha256{}; // lower-case hexadecimal
    Instant createdAt; // UTC; the project's creation and update time

    // Deletes the package's folder with its contents; file-system failures are ignored.
    void dispose() const;
};

// What the sibling program brings along when it connects one of its projects: its project
// id and, per space, its room id and sort order (all three or none).
struct ViewerCloudProjectPackageOptions
{
    QString address;
    QString clientName;
    std::optional<QString> tarnelProjectId;
    std::optional<QStringList> tarnelSpaceIds;
    std::optional<QList<qint64>> tarnelSpaceSortOrders;
};

// Builds the package of a new cloud project: a project record, its root folder, its spaces
// and no captures. Fails with a FormatException carrying the Slovenian text the user sees,
// or a FileException. Stateless.
class ViewerCloudProjectPackageService
{
public:
    explicit ViewerCloudProjectPackageService(SecureRandomSource random = openSslRandomBytes)
        : m_random(std::move(random))
    {
    }

    ViewerCloudInitialProjectArtifact create(const QString &name, const QStringList &spaceNames,
        const ViewerCloudProjectPackageOptions &options = {}) const;

private:
    SecureRandomSource m_random;
};

} // namespace korvane
