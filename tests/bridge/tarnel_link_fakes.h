/*
 * Lets link actions run against answers that a test writes into public fields. ports() packs the
 * fields into callbacks that read them at call time, so a test may change an answer between two
 * calls or even during a download. The callbacks point back to the ScriptedLinkCloud, which must
 * therefore outlive the services built from them. The free helpers build matching projects,
 * packages and health records, and run a request file through a service up to its receipt.
 */
#pragma once

// A scripted cloud for the retarget and the read-only open: projects, their packages, the
// link's health, the backend's answers and the shared projects a test sets; every call is
// counted, and each opened package gets an extraction folder of its own, so that a test sees
// it released.
#include "bridge/service/viewer_tarnel_link_services.h"
#include "bridge_service_fakes.h"
#include "platform/app_paths.h"
#include "support/event_waits.h"
#include "support/tarnel_request_builder.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace korvane::testing {

inline const ViewerCloudAccount kAnaAccount{ QStringLiteral("ana"),
    QStringLiteral("ana@example.com") };
inline const ViewerCloudAccount kBorAccount{ QStringLiteral("bor"),
    QStringLiteral("bor@example.com") };

// One character stands for a whole revision: 'a' becomes 64 times a in both the revision key and
// the digest. Two calls with different characters thus give the same project at two revisions.
inline ViewerCloudProject cloudProjectOf(const QString &id, const QString &owner, char digest)
{
    ViewerCloudProject project;
    project.projectId = id;
    project.projectName = id;
    project.latestBackup.id = id + QStringLiteral("-rev");
    project.latestBackup.userId = owner;
    project.latestBackup.projectId = id;
    project.latestBackup.projectName = id;
    project.latestBackup.revisionKey = QString(64, QLatin1Char(digest));
    project.latestBackup.sha256 = QString(64, QLatin1Char(digest));
    return project;
}

// The epoch exists only inside the JSON record, under control, while the switches are plain
// fields. The state is written in both places and has to agree.
inline KorvaneStructureHealth liveHealth(qint64 epoch = 3, bool receiver = true)
{
    KorvaneStructureHealth health;
    health.state = QStringLiteral("synchronized");
    health.receiverEnabled = receiver;
    health.sourceEnabled = true;
    health.record = Json::object();
    health.record["state"] = "synchronized";
    health.record["control"] = Json{ { "pending", false }, { "epoch", epoch } };
    return health;
}

// A package of `projectId` with one top-level folder per space.
inline ViewerProjectPackage packageWithSpaces(const QString &projectId, const QString &sha256,
    const QList<std::pair<QString, QString>> &spaces)
{
    ViewerProjectPackage package;
    package.path = QStringLiteral("/tmp/") + projectId + QStringLiteral(".korvane");
    package.sha256 = sha256;
    package.project.id = projectId;
    package.project.name = QStringLiteral("Hiša");
    // Each space gets a folder of its own, folder- plus the space id, and both carry the same
    // name. The space refers to the folder through that id.
    for (const auto &[id, name] : spaces) {
        KorvaneFolder folder;
        folder.id = QStringLiteral("folder-") + id;
        folder.projectId = projectId;
        folder.name = name;
        package.folders.append(folder);
        KorvaneSpace space;
        space.id = id;
        space.projectId = projectId;
        space.folderId = folder.id;
        space.name = name;
        package.spaces.append(space);
    }
    // The extraction directory is still unset here; openPackage fills it in anew for each opening.
    return package;
}

class ScriptedLinkCloud
{
public:
    explicit ScriptedLinkCloud(FakeBridgeCloud &account)
        : m_account(account)
    {
    }

    QList<ViewerCloudProject> projects;
    std::map<QString, ViewerProjectPackage> packages; // by project id
    // Returned for each health read. Emptying it makes the backend report no health at all.
    std::optional<KorvaneStructureHealth> health = liveHealth();
    // The backend's switch: none echoes what was sent.
    std::function<QFuture<std::optional<ViewerStructureRetargetResult>>(
        const ViewerStructureRetargetRequest &)>
        answer;
    // Structure reads, in order; the last one repeats.
    QList<std::optional<KorvaneStructureSnapshot>> structures;
    // Empty means that no team account is signed in. It can be set apart from the cloud account to
    // test a mismatch.
    std::optional<QString> teamAccount = QStringLiteral("ana");
    QList<ViewerTeamSharedProject> shared;
    // Runs in the middle of a request, after the download is counted and before it returns, so a
    // test can change accounts or data at that moment.
    std::function<void()> duringDownload;

    int listings = 0;
    int confirmations = 0;
    int downloads = 0;
    int structureReads = 0;
    int sharedOpens = 0;
    // The waits the code asked for, in order. They are only noted down, so a test can check the
    // retry rhythm without spending the time.
    std::vector<std::chrono::milliseconds> pauses;
    std::vector<ViewerStructureRetargetRequest> retargets;
    QStringList extractionFolders;
    std::vector<std::shared_ptr<ViewerTeamOpenedProject>> opened;

    ViewerTarnelLinkServices ports()
    {
        ViewerTarnelLinkServices ports;
        ports.listProjects = [this] {
            ++listings;
            return QtFuture::makeReadyFuture(projects);
        };
        ports.confirmProject = [this](const QString &id) {
            ++confirmations;
            std::optional<ViewerCloudProject> found;
            // The search does not stop at the first match, so if a test lists an id twice, the
            // later entry wins.
            for (const ViewerCloudProject &project : projects) {
                if (project.projectId == id) {
                    found = project;
                }
            }
            return QtFuture::makeReadyFuture(found);
        };
        ports.downloadLatest = [this](const ViewerCloudProject &project) {
            ++downloads;
            if (duringDownload) {
                duringDownload();
            }
            // The project id takes the place of a file path. openPackage receives the same string
            // and uses it as the key into packages.
            return QtFuture::makeReadyFuture(project.projectId);
        };
        ports.openPackage = [this](const QString &file) {
            // A copy, so the directory set below does not reach the scripted package. at() throws
            // when the test set no package for the project.
            ViewerProjectPackage package = packages.at(file);
            package.extractionDirectory =
                m_folders.filePath(QString::number(extractionFolders.size()));
            QDir().mkpath(package.extractionDirectory);
            // Appended after the name was taken from the list's size, so the first opening uses
            // folder 0 and the second folder 1, even for the same package.
            extractionFolders << package.extractionDirectory;
            return QtFuture::makeReadyFuture(package);
        };
        // Serves health reads and nothing else: a different action, an owner other than Ana or an
        // attestation fails the test, though the health is still returned.
        ports.connection = [this](const QString &action, const QString &, const QString &owner,
                               const QString &, const QString &,
                               const ViewerStructureConnectionOptions &options) {
            EXPECT_EQ(action, QStringLiteral("connection_health"));
            EXPECT_EQ(owner, kAnaAccount.id);
            EXPECT_FALSE(options.attestation);
            return QtFuture::makeReadyFuture(health);
        };
        ports.retarget = [this](const ViewerStructureRetargetRequest &request) {
            // Stored before the answer is chosen, so a request that the scripted answer then
            // rejects can still be examined.
            retargets.push_back(request);
            if (answer) {
                return answer(request);
            }
            // The default mimics a switch that worked: the operation id becomes the connection id,
            // the mappings come back unchanged, and the epoch goes up by one, so an expected 3 is
            // answered with 4.
            ViewerStructureRetargetResult result;
            result.connectionId = request.operationId;
            result.roomMappings = request.roomMappings;
            result.health = liveHealth(request.expectedControlEpoch + 1);
            return QtFuture::makeReadyFuture(std::optional<ViewerStructureRetargetResult>(result));
        };
        ports.loadStructure = [this](const QString &, const QString &,
                                  const std::optional<QString> &) {
            // Clamps to the last entry: with two structures the reads give entries 0, 1, 1 and so
            // on. With an empty list the index is -1, and the read answers with nothing.
            const qsizetype index = std::min<qsizetype>(structureReads, structures.size() - 1);
            ++structureReads;
            return QtFuture::makeReadyFuture(
                index < 0 ? std::optional<KorvaneStructureSnapshot>() : structures.at(index));
        };
        ports.teamAccountId = [this] { return teamAccount; };
        ports.listSharedProjects = [this] { return QtFuture::makeReadyFuture(shared); };
        ports.openSharedProject = [this](const ViewerTeamSharedProject &project) {
            ++sharedOpens;
            // Numbered from 1 because the counter has already risen, and prefixed so that these
            // folders do not collide with the extraction folders in the same root.
            const QString folder = m_folders.filePath(QStringLiteral("shared-%1").arg(sharedOpens));
            QDir().mkpath(folder);
            // The release callback holds the folder path by value and deletes the folder, which is
            // the sign allReleased looks for.
            auto result = std::make_shared<ViewerTeamOpenedProject>(
                project, project.project.projectId, folder, [folder] {
                    QDir(folder).removeRecursively();
                    return QtFuture::makeReadyFuture();
                });
            opened.push_back(result);
            return QtFuture::makeReadyFuture(result);
        };
        ports.pause = [this](std::chrono::milliseconds pause) {
            pauses.push_back(pause);
            return QtFuture::makeReadyFuture();
        };
        // The clock stands still, so times written into records and receipts are the same on each
        // run.
        ports.now = [] { return Instant{ 1'772'359'200'000'000, true }; };
        return ports;
    }

    // Every package opened so far was released.
    bool allReleased() const
    {
        // Judges by the disk: a package counts as released once its folder is gone. With nothing
        // opened the answer is also true, so a test should check separately that something was
        // opened.
        for (const QString &folder : extractionFolders) {
            if (QDir(folder).exists()) {
                return false;
            }
        }
        // The list keeps shared pointers, so a shared project does not vanish by losing its last
        // owner; its folder goes only when the release callback has run.
        for (const auto &project : opened) {
            if (QDir(project->downloadFolder()).exists()) {
                return false;
            }
        }
        return true;
    }

private:
    FakeBridgeCloud &m_account;
    QTemporaryDir m_foldersRoot;
    // Built from the path of the temporary folder, which must therefore be declared first. Folders
    // still there at the end are deleted along with that root.
    QDir m_folders{ m_foldersRoot.path() };
};

// Writes `request` as the request file `id` into the store's requests folder, runs it through
// `service` and gives its receipt (null when none was written).
inline Json handleTarnelRequest(ViewerTarnelBridgeService &service,
    const ViewerTarnelBridgeStore &store, TarnelRequestBuilder request, const std::string &id)
{
    const QString path =
        store.requests() + u'/' + QString::fromStdString(id) + QStringLiteral(".json");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The id goes into both the file name and the requestId field, and the receipt is searched for
    // under the same id.
    file.write(QByteArray::fromStdString(request.with("requestId", id).text()));
    file.close();
    // A request that does not finish is reported as a failure here, and the function still goes on
    // to look for a receipt.
    EXPECT_TRUE(waitFor(service.handle(path, false)));
    QFile receipt(
        store.requests() + u'/' + QString::fromStdString(id) + QStringLiteral(".receipt.json"));
    return receipt.open(QIODevice::ReadOnly) ? parseJson(receipt.readAll()) : Json();
}

// Gives only the names at the top level, in the object's own iteration order, so a test can
// compare the exact set of fields. A null value, as from a request without a receipt, gives an
// empty list.
inline QStringList memberNames(const Json &object)
{
    QStringList names;
    for (const auto &[key, value] : object.items()) {
        names << QString::fromStdString(key);
    }
    return names;
}

} // namespace korvane::testing
