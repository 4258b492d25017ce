/*
 * Builds the first package of a new project on disk. The input is trimmed and checked, the
 * project, folders and spaces are assembled in memory and validated, and only then is the zip
 * written, measured and hashed. Without sibling ids the spaces lie together in the root folder;
 * with them each space gets a folder of its own. Project, folders and spaces share one instant as
 * their creation and update time. The caller has to dispose the returned artifact once the file is
 * no longer needed.
 */
#include "transfer/viewer_cloud_project_package.h"

#include "base/files.h"
#include "base/sha256.h"
#include "base/text.h"
#include "model/korvane_folder.h"
#include "model/korvane_space.h"
#include "model/package_manifest_writer.h"
#include "model/package_zip_writer.h"
#include "transfer/viewer_cloud_package_building.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace korvane {

namespace {

const QString kProjectFolderPrefix = QStringLiteral("korvane-viewer-cloud-project-");

constexpr qsizetype kMaxNewProjectNameLength = 80;
constexpr qsizetype kMaxNewAddressLength = 240;
constexpr qsizetype kMaxNewClientNameLength = 120;
constexpr qsizetype kMaxNewSpaceNameLength = 80;
constexpr qsizetype kMaxNewSpaces = 100;
// Every sibling space has a folder of its own beside the root: 200 folders in all.
constexpr qsizetype kMaxSiblingSpaces = 199;
constexpr qint64 kMaxSiblingSortOrder = 100000;

// The literals passed in hold Slovenian letters such as "č", so their bytes are decoded as UTF-8.
[[noreturn]] void refuseNewProject(const char *message)
{
    throw FormatException(QString::fromUtf8(message));
}

// One text serves the different refusals: an id of the wrong form, lists of unequal length and a
// sort order out of range are reported with it too.
[[noreturn]] void refuseNewSpaces()
{
    refuseNewProject("Dodaj med 1 in 100 enoličnih prostorov z največ 80 znaki.");
}

bool isSiblingId(const QString &id)
{
    // The prefix is seven characters long, and create cuts off exactly that many when it derives a
    // folder id. The remaining 36 may be hexadecimal digits or hyphens in any arrangement.
    static const QRegularExpression form(QStringLiteral("^tarnel-[0-9a-f-]{36}$"));
    return form.match(id).hasMatch();
}

// Expects names that are already trimmed, since a name of blanks would pass the isEmpty test.
// Whether sibling ids are present decides which limits apply.
void validateNewSpaces(const QStringList &names, const ViewerCloudProjectPackageOptions &options)
{
    const bool sibling = options.tarnelSpaceIds.has_value();
    // With sibling ids an empty list passes and gives a project with the root folder alone; 199
    // names pass and 200 are refused.
    if (sibling && names.size() > kMaxSiblingSpaces) {
        refuseNewProject("Projekt lahko vsebuje največ 200 map, vključno s korensko mapo.");
    }
    if (!sibling && (names.isEmpty() || names.size() > kMaxNewSpaces)) {
        refuseNewSpaces();
    }
    QSet<QString> folded;
    for (const QString &name : names) {
        if (name.isEmpty() || name.size() > kMaxNewSpaceNameLength) {
            refuseNewSpaces();
        }
        // Names are compared in lower case, so "Soba" and "soba" collide. Sibling spaces may share
        // a name, because their ids tell them apart.
        if (!sibling && folded.contains(name.toLower())) {
            refuseNewSpaces();
        }
        folded.insert(name.toLower());
    }
    if (sibling) {
        const QStringList &ids = *options.tarnelSpaceIds;
        // The set drops repeats, so ids holding one value twice give sizes 1 and 2 and are
        // refused. The equal counts also let create read the ids by the index of the name.
        const QSet<QString> distinct(ids.begin(), ids.end());
        if (ids.size() != names.size() || distinct.size() != ids.size()) {
            refuseNewSpaces();
        }
        for (const QString &id : ids) {
            if (!isSiblingId(id)) {
                refuseNewSpaces();
            }
        }
    }
    // Checked even without sibling ids, because create applies the orders in both cases. Repeated
    // orders are allowed; only the count and the range 0 to 100000 matter.
    if (options.tarnelSpaceSortOrders) {
        const QList<qint64> &orders = *options.tarnelSpaceSortOrders;
        if (orders.size() != names.size()) {
            refuseNewSpaces();
        }
        for (const qint64 order : orders) {
            if (order < 0 || order > kMaxSiblingSortOrder) {
                refuseNewSpaces();
            }
        }
    }
    if (options.tarnelProjectId && !isSiblingId(*options.tarnelProjectId)) {
        refuseNewSpaces();
    }
}

// Both times come from the project, so its createdAt must be set before this is called. Sort order
// and root flag are left to the caller.
KorvaneFolder newFolder(const QString &id, const KorvaneProject &project, const QString &name)
{
    KorvaneFolder folder;
    folder.id = id;
    folder.projectId = project.id;
    folder.name = name;
    folder.createdAt = project.createdAt;
    folder.updatedAt = project.createdAt;
    return folder;
}

} // namespace

void ViewerCloudInitialProjectArtifact::dispose() const
{
    removeViewerPackageFolder(file, kProjectFolderPrefix);
}

ViewerCloudInitialProjectArtifact ViewerCloudProjectPackageService::create(const QString &name,
    const QStringList &spaceNames, const ViewerCloudProjectPackageOptions &options) const
{
    const QString projectName = trimmedText(name);
    const QString address = trimmedText(options.address);
    const QString clientName = trimmedText(options.clientName);
    // Blank entries are kept as empty strings and refused later. Dropping them here would shift
    // the names against the ids and sort orders, which are matched by index.
    QStringList names;
    for (const QString &spaceName : spaceNames) {
        names.append(trimmedText(spaceName));
    }
    if (projectName.isEmpty() || projectName.size() > kMaxNewProjectNameLength) {
        refuseNewProject("Ime projekta mora vsebovati med 1 in 80 znakov.");
    }
    if (address.size() > kMaxNewAddressLength) {
        refuseNewProject("Naslov lahko vsebuje največ 240 znakov.");
    }
    if (clientName.size() > kMaxNewClientNameLength) {
        refuseNewProject("Ime naročnika lahko vsebuje največ 120 znakov.");
    }
    validateNewSpaces(names, options);

    const Instant now = Instant::now().toUtc();
    KorvaneProject project;
    // The argument of value_or is evaluated first, so a UUID is drawn from m_random even when the
    // caller brings a project id. A random source with a fixed sequence has to allow for that
    // draw.
    project.id = options.tarnelProjectId.value_or(makeUuidV4(m_random));
    project.name = projectName;
    project.createdAt = now;
    project.updatedAt = now;
    project.address = address;
    project.clientName = clientName;

    KorvaneFolder root = newFolder(makeUuidV4(m_random), project, projectName);
    root.isProjectRoot = true;
    QList<KorvaneFolder> folders{ root };
    QList<KorvaneSpace> spaces;
    for (qsizetype i = 0; i < names.size(); ++i) {
        QString folderId = root.id;
        if (options.tarnelSpaceIds) {
            const QString siblingId = options.tarnelSpaceIds->at(i);
            // Skipping the seven characters of "tarnel-" turns "tarnel-4f…" into
            // "tarnel-folder-4f…". The folder id thus follows from the space id, and distinct
            // spaces get distinct folders.
            KorvaneFolder own = newFolder(
                QStringLiteral("tarnel-folder-") + siblingId.mid(qsizetype(7)), project, names[i]);
            own.sortOrder =
                options.tarnelSpaceSortOrders ? options.tarnelSpaceSortOrders->at(i) : i;
            folders.append(own);
            folderId = own.id;
        }
        KorvaneSpace space;
        space.id = options.tarnelSpaceIds ? options.tarnelSpaceIds->at(i) : makeUuidV4(m_random);
        space.projectId = project.id;
        space.folderId = folderId;
        space.name = names[i];
        // Without given orders the position counts, so the third space gets 2. A sibling's own
        // folder received the same number above.
        space.sortOrder = options.tarnelSpaceSortOrders ? options.tarnelSpaceSortOrders->at(i) : i;
        space.createdAt = now;
        space.updatedAt = now;
        spaces.append(space);
    }
    // Validation and the manifest come before the temporary folder, so an exception from either
    // leaves nothing on disk to remove.
    for (const KorvaneFolder &folder : folders) {
        folder.validate();
    }
    for (const KorvaneSpace &space : spaces) {
        space.validate();
    }

    const QByteArray manifest = writeJsonBytes(
        package::buildManifest(project, folders, spaces, {}, now, viewerNewProjectCapabilities()),
        JsonStyle::Indented);
    ViewerCloudInitialProjectArtifact artifact{ .project = project, .createdAt = now };
    // The writer fills length and digest through a reference to the local artifact, so it has to
    // run before this call returns.
    artifact.file = writeViewerPackageInNewFolder(
        kProjectFolderPrefix, project.id + QStringLiteral(".korvane"), [&](const QString &file) {
            package::writePackageZip(file, manifest, {}, now);
            artifact.byteLength = QFileInfo(file).size();
            artifact.sha256 = sha256HexOfFile(file);
            // An empty digest is treated as a file that could not be read. Throwing keeps an
            // artifact without a digest from reaching the caller.
            if (artifact.sha256.isEmpty()) {
                throw FileException(
                    FileFailure::readFailed, QStringLiteral("Could not read %1 back.").arg(file));
            }
        });
    return artifact;
}

} // namespace korvane
