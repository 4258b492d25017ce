/*
 * Links a project of the sender to a cloud project and brings its rooms up to date. A first
 * connect asks the user for a project and saves a new record; from then on connect and sync share
 * one path: check the record, confirm or make the project, run the structure pass, save the
 * result, confirm again, perhaps open the room, write the receipt. The account is checked again
 * around the asynchronous steps, because it can change during any of them. One job object carries
 * the mappings and the record's index between the steps and is kept alive by their callbacks.
 */
#include "bridge/service/viewer_tarnel_connect_sync.h"

#include "bridge/requests/tarnel_identifiers.h"
#include "bridge/requests/viewer_tarnel_bridge_exception.h"
#include "bridge/service/viewer_tarnel_bridge_run.h"
#include "bridge/service/viewer_tarnel_bridge_service.h"
#include "bridge/service/viewer_tarnel_link_cloud.h"
#include "bridge/service/viewer_tarnel_steps_p.h"
#include "bridge/service/viewer_tarnel_structure_pass.h"
#include "bridge/store/viewer_tarnel_connection_records.h"
#include "cloud/viewer_cloud_conflicts.h"

#include <QRegularExpression>

namespace korvane {

using tarnel_steps::always;
using tarnel_steps::chain;
using tarnel_steps::start;

namespace {

[[noreturn]] void refuseConnect(ViewerTarnelBridgeFailure kind, const char16_t *message)
{
    throw ViewerTarnelBridgeException(kind, QString::fromUtf16(message));
}

QString recordText(const Json &record, const char *key)
{
    // A missing key and a value that is not a string both give an empty string, so an odd record
    // fails the comparisons made with it instead of raising a JSON error.
    const auto found = record.find(key);
    return found != record.end() && found->is_string() ? qStringFromJson(*found) : QString();
}

bool recordFlag(const Json &record, const char *key)
{
    const auto found = record.find(key);
    // Only a JSON true counts; a missing key, a number or the text "true" reads as not set.
    return found != record.end() && *found == true;
}

// The ids a new project of the link may have, as the first package of one checks them.
bool isCreatableProjectId(const QString &projectId)
{
    // The prefix is followed by exactly 36 characters, each a lower-case hex digit or a hyphen, as
    // in the text form of a UUID. Upper-case digits or a shorter tail do not match.
    static const QRegularExpression pattern(QStringLiteral("^tarnel-[0-9a-f-]{36}$"));
    return pattern.match(projectId).hasMatch();
}

Json roomMappingsReceipt(const TarnelRoomMappings &mappings, const ViewerTarnelRequest &request)
{
    // The mappings can also hold rooms that this request does not name. The set filters those out,
    // so the receipt speaks only of rooms the sender listed: with rooms a and b requested and a, b
    // and c mapped, c is left out.
    QSet<QString> rooms;
    for (const ViewerTarnelRoom &room : request.rooms) {
        rooms.insert(room.id);
    }
    Json list = Json::array();
    for (const auto &[room, space] : mappings) {
        if (rooms.contains(room)) {
            Json mapping = Json::object();
            mapping["sourceRoomId"] = room.toStdString();
            mapping["korvaneSpaceId"] = space.toStdString();
            list.push_back(std::move(mapping));
        }
    }
    return list;
}

// One connect or sync request, from the checks to the receipt.
class ConnectSync : public std::enable_shared_from_this<ConnectSync>
{
public:
    // The index is read through the member m_run because the parameter has been moved from by
    // then, so m_run must stay declared before m_recordIndex.
    ConnectSync(ViewerTarnelBridgeService &service, std::shared_ptr<ViewerTarnelBridgeRun> run,
        std::shared_ptr<ViewerTarnelLinkCloud> cloud, std::function<Instant()> clock)
        : m_service(service)
        , m_run(std::move(run))
        , m_cloud(std::move(cloud))
        , m_clock(std::move(clock))
        , m_recordIndex(m_run->matchingIndex())
    {
    }

    // Runs the checks that need no cloud call, then branches on whether a record exists. Refusals
    // are thrown, so the caller must run this where an exception becomes a failed future.
    QFuture<void> begin()
    {
        const ViewerTarnelRequest &request = m_run->request();
        const Json *record = this->record();
        // Tested before the account, so a view-only link answers as read-only whichever account is
        // signed in.
        if (record && recordFlag(*record, "readOnly")) {
            refuseConnect(ViewerTarnelBridgeFailure::readOnly,
                u"Ta povezava omogoča ogled. Prostore iz Tarnela usklajuje lastnik projekta.");
        }
        if (record && recordText(*record, "accountId") != m_run->startAccount().id) {
            refuseConnect(ViewerTarnelBridgeFailure::accountMismatch,
                u"Ta Tarnel projekt je povezan z drugim računom Korvane. Prijavi se v račun, ki "
                u"ga je povezal.");
        }
        // Only a connect may create a link; a sync without a record has no project to work on and
        // no consent from the user.
        if (request.action == ViewerTarnelAction::sync && !record) {
            refuseConnect(ViewerTarnelBridgeFailure::unknownConnection,
                u"Projekt najprej izrecno poveži v Korvane Viewerju.");
        }
        // Floors the package could not hold would fail every attempt: refused before the
        // cloud is asked anything.
        if (request.structureVersion == 1) {
            checkTarnelRequestFloors(tarnelRequestFloors(request.rooms));
        }
        if (!record) {
            return connectFirst();
        }
        return prepare();
    }

private:
    Json *record()
    {
        // Looked up by index at each use, not kept as a pointer: appending to the list can move
        // its entries. The result is null until a record was matched or link has added one.
        return m_recordIndex && *m_recordIndex < m_run->records().size()
            ? &m_run->records()[*m_recordIndex]
            : nullptr;
    }

    // The connection dialog over the owner's projects, and the new record.
    QFuture<void> connectFirst()
    {
        // A first link needs the dialog, which a background launch has no window for.
        if (m_run->isBackground()) {
            refuseConnect(ViewerTarnelBridgeFailure::needsConfirmation,
                u"Povezavo projekta potrdi v Korvane Viewerju.");
        }
        m_run->accountCheck();
        auto self = shared_from_this();
        const QFuture<std::optional<ViewerTarnelConnectionChoice>> chosen = chain(
            &m_service, m_cloud->listProjects(), [self](const QList<ViewerCloudProject> &projects) {
                self->m_run->accountCheck();
                // Kept so that link can check the user's choice against the same list the dialog
                // was built from.
                self->m_projects = projects;
                QList<ViewerCloudProject> offered;
                for (const ViewerCloudProject &project : projects) {
                    if (self->isOwn(project)) {
                        offered.append(project);
                    }
                }
                // Only projects whose latest backup belongs to the start account are offered.
                return self->m_service.chooseConnection(self->m_run->request(), offered);
            });
        return chain(
            &m_service, chosen, [self](const std::optional<ViewerTarnelConnectionChoice> &choice) {
                return self->link(choice);
            });
    }

    QFuture<void> link(const std::optional<ViewerTarnelConnectionChoice> &choice)
    {
        if (!choice) {
            refuseConnect(
                ViewerTarnelBridgeFailure::cancelled, u"Povezava projekta ni bila potrjena.");
        }
        // The dialog may have stayed open for a long time, so the account is checked again before
        // anything is recorded under it.
        m_run->accountCheck();
        const ViewerTarnelRequest &request = m_run->request();
        // A choice without a project id means a new project, whose id is derived from the sender's
        // project: source id X gives "tarnel-X". The same source project therefore leads to the
        // same id on another attempt.
        const bool existing = choice->projectId.has_value();
        const QString projectId =
            existing ? *choice->projectId : QStringLiteral("tarnel-") + request.sourceProjectId;
        // The answer is not taken on faith: a chosen id must be in the fetched list and owned by
        // the start account. A derived id is not in question here, since its project may not exist
        // yet.
        if (existing
            && std::none_of(
                m_projects.begin(), m_projects.end(), [&](const ViewerCloudProject &project) {
                    return project.projectId == projectId && isOwn(project);
                })) {
            refuseConnect(ViewerTarnelBridgeFailure::accessDenied,
                u"Izbrani projekt ne pripada prijavljenemu računu.");
        }
        Json created = Json::object();
        created["connectionId"] = newTarnelConnectionId().toStdString();
        created["companyId"] = request.companyId.toStdString();
        created["sourceProjectId"] = request.sourceProjectId.toStdString();
        created["accountId"] = m_run->startAccount().id.toStdString();
        created["korvaneProjectId"] = projectId.toStdString();
        created["roomMappings"] = Json::object();
        // Set only for a project that existed before the link, which the structure pass is told
        // through this flag; a project made here gets its room mappings directly in createProject.
        created["initialNameMatching"] = existing;
        m_run->records().append(std::move(created));
        // The run's own matching index was taken before this entry existed and stays empty, so the
        // job keeps its own: with 3 records before, the new one has index 3.
        m_recordIndex = m_run->records().size() - 1;
        auto self = shared_from_this();
        // The record is saved before the cloud project is confirmed or made. If a later step
        // fails, the next request can find the link and go on from prepare without asking the user
        // again.
        return chain(
            &m_service, m_service.saveGrants(m_run->records()), [self] { return self->prepare(); });
    }

    bool isOwn(const ViewerCloudProject &project) const
    {
        return project.latestBackup.userId == m_run->startAccount().id;
    }

    // The busy, duplicate and stale checks, then the project confirmed or made.
    QFuture<void> prepare()
    {
        // Valid only during this call; the callbacks below run later and look the record up again
        // through the job.
        const Json &record = *this->record();
        const ViewerTarnelEnvelope &envelope = m_run->envelope();
        m_initialNameMatching = recordFlag(record, "initialNameMatching");
        m_projectId = recordText(record, "korvaneProjectId");
        if (m_service.isProjectBusy(m_projectId)) {
            refuseConnect(ViewerTarnelBridgeFailure::busy,
                u"Projekt ima odprto urejanje. Shrani spremembe; Tarnel bo usklajevanje ponovil.");
        }
        // The job works on its own copy of the mappings, which goes back into the record in
        // complete.
        m_mappings = tarnelMappingsOf(record);
        const auto completed = record.find("completed");
        if (completed != record.end() && completed->is_object()) {
            // A request id seen before is compared by content hash. The same hash marks a repeat,
            // which skips the structure pass but is still confirmed and answered; a different hash
            // means that the id was reused for other content and is refused.
            const auto applied = completed->find(envelope.request.requestId.toStdString());
            if (applied != completed->end()) {
                if (*applied != envelope.sha256.toStdString()) {
                    refuseConnect(ViewerTarnelBridgeFailure::invalidRequest,
                        u"Že uporabljena zahteva Tarnel ne sme spremeniti vsebine.");
                }
                m_repeat = true;
            }
        }
        // Only a strictly older request is refused. With 12:00 recorded, a request file from 11:59
        // is stale, while one from 12:00 passes, so the request applied last can be repeated.
        // Without a recorded time the check is skipped.
        const std::optional<Instant> last = parseIso8601(recordText(record, "lastSnapshotAt"));
        if (last && envelope.modifiedAt.microsecondsSinceEpoch < last->microsecondsSinceEpoch) {
            refuseConnect(ViewerTarnelBridgeFailure::staleSnapshot,
                u"Starejša zahteva Tarnel je preskočena; novejša struktura je že usklajena.");
        }
        auto self = shared_from_this();
        const QFuture<ViewerCloudProject> project = chain(&m_service, confirmProject(m_projectId),
            [self](const std::optional<ViewerCloudProject> &confirmed) {
                if (confirmed) {
                    return QtFuture::makeReadyFuture(*confirmed);
                }
                // A sync must not bring back a project that is gone; only a connect may go on to
                // create it.
                if (self->m_run->request().action == ViewerTarnelAction::sync) {
                    refuseConnect(ViewerTarnelBridgeFailure::projectUnavailable,
                        u"Povezani projekt Korvane ni na voljo. Preveri Cloud in povezavo.");
                }
                return self->createProject();
            });
        const QFuture<int> preserved =
            chain(&m_service, project, [self](const ViewerCloudProject &confirmed) {
                if (self->m_repeat) {
                    return QtFuture::makeReadyFuture(0); // applied before: nothing to do
                }
                return self->structurePass(confirmed);
            });
        // The count of preserved rooms passes through to the receipt; it is 0 for a repeat.
        return chain(&m_service, preserved, [self](int count) { return self->complete(count); });
    }

    // The run's own reading of a project: none when it is gone, and refused when it is not
    // the start account's.
    QFuture<std::optional<ViewerCloudProject>> confirmProject(const QString &projectId)
    {
        auto self = shared_from_this();
        return chain(&m_service, start([self, projectId] {
            self->m_run->accountCheck();
            return self->m_cloud->confirmProject(projectId);
        }),
            [self, projectId](const std::optional<ViewerCloudProject> &project) {
                // Checked before the call and again after it, so an answer that arrived for
                // another account is not used.
                self->m_run->accountCheck();
                // The id must agree in both places the project carries it, and the latest backup
                // must belong to the start account. An absent project is not an error here: each
                // caller decides what that means.
                if (project
                    && (project->projectId != projectId
                        || project->latestBackup.projectId != projectId
                        || project->latestBackup.userId != self->m_run->startAccount().id)) {
                    refuseConnect(ViewerTarnelBridgeFailure::invalidProject,
                        u"Cloud projekt ne pripada povezavi Tarnel.");
                }
                return QtFuture::makeReadyFuture(project);
            });
    }

    // Makes the linked project with one folder and space per room.
    QFuture<ViewerCloudProject> createProject()
    {
        const ViewerTarnelRequest &request = m_run->request();
        // A chosen project that is gone cannot be made again under its id.
        if (!isCreatableProjectId(m_projectId)) {
            refuseConnect(ViewerTarnelBridgeFailure::projectUnavailable,
                u"Povezani projekt Korvane ni na voljo. Preveri Cloud in povezavo.");
        }
        m_run->accountCheck();
        // Three parallel lists: the entries at one position belong to the same room, so they must
        // be filled together and in the same order.
        QStringList names;
        QStringList spaceIds;
        QList<qint64> sortOrders;
        for (const ViewerTarnelRoom &room : request.rooms) {
            // The mapping and the space id given to the package are the same text, so room r maps
            // to the space "tarnel-r" that the package is asked to create.
            setTarnelMapping(m_mappings, room.id, QStringLiteral("tarnel-") + room.id);
            names.append(room.name);
            spaceIds.append(QStringLiteral("tarnel-") + room.id);
            sortOrders.append(room.sortOrder);
        }
        // The root folder and one folder per room must fit into the package's 200.
        if (request.rooms.size() >= 200) {
            // 199 rooms and the root make exactly 200 and pass; 200 rooms would need 201 folders.
            refuseConnect(ViewerTarnelBridgeFailure::folderLimit,
                u"Projekt Korvane lahko vsebuje največ 200 map, vključno s korensko mapo. "
                u"Zmanjšaj število prostorov za povezavo.");
        }
        auto self = shared_from_this();
        const QFuture<ViewerTarnelInitialPackage> prepared = m_cloud->prepareNewProject(
            m_projectId, request.projectName, names, spaceIds, sortOrders);
        const QFuture<void> created =
            chain(&m_service, prepared, [self](const ViewerTarnelInitialPackage &package) {
                // The package may come without a dispose function, and calling an empty one would
                // throw. The capture by value keeps the package available until the disposal runs.
                const auto dispose = [package] {
                    if (package.dispose) {
                        package.dispose();
                    }
                    return QtFuture::makeReadyFuture();
                };
                // The size and account checks are part of the step given to `always`, not made
                // ahead of it: a throw out here would leave before the disposal is arranged.
                const QFuture<void> published = start([self, package] {
                    ViewerTarnelBridgeService::checkArtifactSize(package.byteLength);
                    self->m_run->accountCheck();
                    return self->ignoreExisting(self->m_cloud->createProject(
                        package, self->m_projectId, self->m_run->request().projectName));
                });
                return always<void>(&self->m_service, published, dispose);
            });
        // The project is read back after publishing. That gives the structure pass the cloud's own
        // state, and it also applies the ownership check when the project turned out to exist
        // already.
        return chain(&m_service, created, [self] {
            return chain(&self->m_service, self->confirmProject(self->m_projectId),
                [](const std::optional<ViewerCloudProject> &project) {
                    if (!project) {
                        refuseConnect(ViewerTarnelBridgeFailure::projectUnavailable,
                            u"Povezave projekta trenutno ni mogoče potrditi. Poskusi znova v "
                            u"Tarnelu.");
                    }
                    return QtFuture::makeReadyFuture(*project);
                });
        });
    }

    // A project that has a head already was made before: it is confirmed like any other.
    QFuture<void> ignoreExisting(QFuture<void> created)
    {
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        QFuture<void> result = promise->future();
        whenFinished(&m_service, created, [promise](QFuture<void> done) {
            try {
                // A head conflict is swallowed, so the result finishes normally; every other
                // failure is passed on. The finish call after the handlers is reached in each
                // case, otherwise the chain would wait forever.
                tarnel_steps::requireOutcome(done);
            } catch (const ViewerCloudHeadConflictException &) {
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return result;
    }

    QFuture<int> structurePass(const ViewerCloudProject &project)
    {
        auto self = shared_from_this();
        ViewerTarnelStructurePass::Link link;
        link.service = &m_service;
        link.run = m_run;
        link.cloud = m_cloud;
        // The pass confirms projects through this job, so its readings get the same account and
        // ownership checks.
        link.confirmProject = [self](const QString &projectId) {
            return self->confirmProject(projectId);
        };
        link.clock = m_clock;
        // Set on both ways into this step: taken from the run's matching record, or from the entry
        // link has just appended.
        link.recordIndex = *m_recordIndex;
        link.projectId = m_projectId;
        auto pass = std::make_shared<ViewerTarnelStructurePass>(std::move(link));
        // The mappings go into the pass here and are taken back when it ends, because it may
        // change them and complete writes the job's copy to the record.
        pass->setMappings(m_mappings);
        // The callback also captures the pass, which keeps it alive until its run has ended.
        return chain(
            &m_service, pass->run(project, m_initialNameMatching), [self, pass](int preserved) {
                self->m_mappings = pass->mappings();
                return QtFuture::makeReadyFuture(preserved);
            });
    }

    // The record updated, the project confirmed and, for a connect in the window, opened;
    // then the receipt.
    QFuture<void> complete(int preserved)
    {
        m_run->accountCheck();
        const ViewerTarnelEnvelope &envelope = m_run->envelope();
        Json &record = *this->record();
        // The three changes belong together: the mappings, the time that later requests are
        // measured against, and the id with its hash by which a repeat is recognised.
        record["roomMappings"] = tarnelMappingsJson(m_mappings);
        record["lastSnapshotAt"] = formatIso8601Utc(envelope.modifiedAt).toStdString();
        addCompletedTarnelRequest(record, envelope.request.requestId, envelope.sha256);
        auto self = shared_from_this();
        // The save comes before the room is opened and before the receipt. If one of those fails,
        // the same request sent again is recognised as a repeat: it skips the structure pass and
        // goes on to the opening and the receipt.
        const QFuture<std::optional<ViewerCloudProject>> confirmed =
            chain(&m_service, m_service.saveGrants(m_run->records()),
                [self] { return self->confirmProject(self->m_projectId); });
        const QFuture<void> opened =
            chain(&m_service, confirmed, [self](const std::optional<ViewerCloudProject> &project) {
                if (!project) {
                    refuseConnect(ViewerTarnelBridgeFailure::projectUnavailable,
                        u"Povezave projekta trenutno ni mogoče potrditi. Poskusi znova v "
                        u"Tarnelu.");
                }
                self->m_run->accountCheck();
                const ViewerTarnelRequest &request = self->m_run->request();
                // A sync and a background connect leave the page alone and go straight to the
                // receipt.
                if (request.action != ViewerTarnelAction::connect || self->m_run->isBackground()) {
                    return QtFuture::makeReadyFuture();
                }
                ViewerTarnelBridgeResult result;
                result.request = request;
                result.cloudProject = project;
                // The opening gets all of the link's mappings, unlike the receipt, which is
                // limited to the requested rooms.
                for (const auto &[room, space] : self->m_mappings) {
                    result.roomMappings.append({ room, space });
                }
                // Opening can take a while, so the account is checked once more before success is
                // reported.
                return chain(&self->m_service, self->m_service.openRoom(result), [self] {
                    self->m_run->accountCheck();
                    return QtFuture::makeReadyFuture();
                });
            });
        return chain(&m_service, opened, [self, preserved] {
            return self->m_service.writeReceipt(self->m_run->envelope(), self->receipt(preserved));
        });
    }

    Json receipt(int preserved)
    {
        const ViewerTarnelRequest &request = m_run->request();
        Json members = Json::object();
        members["status"] = request.action == ViewerTarnelAction::connect ? "connected" : "synced";
        // Read from the record, not from the request, because a first connect has only just made
        // the id.
        members["connectionId"] = recordText(*record(), "connectionId").toStdString();
        members["korvaneProjectId"] = m_projectId.toStdString();
        // The member is present only when the request asked for it; it is left out instead of
        // being sent as false.
        if (request.projectOverview) {
            members["projectOverview"] = true;
        }
        members["preservedRemovedRoomCount"] = preserved;
        members["roomMappings"] = roomMappingsReceipt(m_mappings, request);
        QString message = QStringLiteral("Projekt in prostori so usklajeni z Korvane Cloud.");
        // The sentence is added only when something was kept: a count of 2 ends the message with
        // "ohranjeni: 2.", a count of 0 leaves the plain message.
        if (preserved > 0) {
            message += QStringLiteral(" Odstranjeni prostori z vsebino so ohranjeni: ")
                + QString::number(preserved) + u'.';
        }
        members["message"] = message.toStdString();
        return members;
    }

    // Held by reference, so the service must outlive the job.
    ViewerTarnelBridgeService &m_service;
    std::shared_ptr<ViewerTarnelBridgeRun> m_run;
    std::shared_ptr<ViewerTarnelLinkCloud> m_cloud;
    std::function<Instant()> m_clock;
    // Position in the run's list, valid as long as nothing before it is removed or moved.
    std::optional<qsizetype> m_recordIndex;
    QList<ViewerCloudProject> m_projects; // the whole library, for the first connect
    QString m_projectId;
    // Starts as the record's mappings, may change in createProject and the structure pass, and is
    // stored by complete.
    TarnelRoomMappings m_mappings;
    bool m_initialNameMatching = false;
    // The request was applied before with the same content, so the structure is not touched again.
    bool m_repeat = false;
};

} // namespace

ViewerTarnelConnectSyncActions::ViewerTarnelConnectSyncActions(
    std::shared_ptr<ViewerTarnelLinkCloud> cloud, Clock clock)
    : m_cloud(std::move(cloud))
    , m_clock(std::move(clock))
{
    // An empty clock falls back to the current time in UTC; a caller can pass its own to control
    // the time the structure pass sees.
    if (!m_clock) {
        m_clock = [] { return Instant::now().toUtc(); };
    }
}

ViewerTarnelConnectSyncActions::~ViewerTarnelConnectSyncActions() = default;

QFuture<void> ViewerTarnelConnectSyncActions::connectOrSync(
    ViewerTarnelBridgeService &service, std::shared_ptr<ViewerTarnelBridgeRun> run)
{
    // Without a link cloud the base class answers, which fails the action as not available.
    if (!m_cloud) {
        return ViewerTarnelBridgeActions::connectOrSync(service, std::move(run));
    }
    // Must be owned by a shared pointer before begin runs, since the steps call shared_from_this.
    // After this method returns, only the callbacks keep the job alive.
    auto job = std::make_shared<ConnectSync>(service, std::move(run), m_cloud, m_clock);
    return start([job] { return job->begin(); });
}

} // namespace korvane
