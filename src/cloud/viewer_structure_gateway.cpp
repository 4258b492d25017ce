#include "cloud/viewer_structure_gateway.h"

#include "base/backend_failures.h"
#include "cloud/backend_client_failures.h"
#include "cloud/cloud_future.h"
#include "cloud/supabase_viewer_cloud_transport.h"
#include "cloud/viewer_cloud_service.h"

#include <QStringList>

#include <memory>

namespace korvane {

namespace {

const QString kAccountChangedText = QStringLiteral("Račun Korvane se je spremenil.");

bool signedInAs(const ViewerCloudService &service, const QString &ownerId)
{
    const std::optional<ViewerCloudAccount> account = service.account();
    return account && account->id == ownerId;
}

// The sign-in client's events for the length of one link call: any event of another account,
// or without a session, makes the call stale. The client hands its latest event at once.
class StructureCallWatch
{
public:
    StructureCallWatch(BackendAuthClient &auth, const QString &ownerId)
        : m_context(std::make_unique<QObject>())
    {
        auth.subscribe(m_context.get(), [this, ownerId](const BackendAuthEvent &event) {
            if (event.kind == BackendAuthEventKind::signedOut || !event.session
                || event.session->user.id != ownerId) {
                m_stale = true;
            }
        });
    }

    bool isStale() const { return m_stale; }
    void stop() { m_context.reset(); }

private:
    std::unique_ptr<QObject> m_context;
    bool m_stale = false;
};

// A procedure the backend lacks gives null, as an empty reply does; the guarded path would
// report it as unavailable.
QFuture<Json> structureRpcOrNull(SupabaseViewerCloudTransport &transport, const QString &name,
    const Json &parameters, const QString &token)
{
    SharedPromise<Json> promise;
    whenFinished(&transport,
        transport.client().rpc(
            name, parameters, token, SupabaseViewerCloudTransport::kGuardedCallTimeout),
        [promise](QFuture<Json> done) {
            try {
                promise.resolve(done.result());
            } catch (const BackendDatabaseFailure &failure) {
                if (failure.code() == u"PGRST202" || failure.code() == u"42883") {
                    promise.resolve(Json());
                    return;
                }
                promise.fail(std::current_exception());
            } catch (...) {
                promise.fail(std::current_exception());
            }
        });
    return promise.future();
}

QString functionErrorCode(const BackendFunctionFailure &failure)
{
    try {
        const Json body = parseJson(failure.body());
        const auto error = body.is_object() ? body.find("error") : body.end();
        return error != body.end() && error->is_string() ? qStringFromJson(*error) : QString();
    } catch (...) {
        return {};
    }
}

// The two refusals the sibling program acts on; every other failure as it came.
std::exception_ptr retargetFailure(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const BackendFunctionFailure &refused) {
        const QString error = functionErrorCode(refused);
        if (refused.status() == 409 && error == u"retarget_conflict") {
            return std::make_exception_ptr(ViewerStructureRetargetException(
                QStringLiteral("retarget_conflict"),
                QStringLiteral(
                    "Potrjeno stanje povezave ali projekta se je spremenilo. V Tarnelu začni novo "
                    "spremembo povezave in ponovno izberi cilj.")));
        }
        if (refused.status() == 403 && error == u"source_project_authority_required") {
            return std::make_exception_ptr(
                ViewerStructureRetargetException(QStringLiteral("source_authority_required"),
                    QStringLiteral("Tarnel mora sveže potrditi izvorni projekt. Ponovi isto "
                                   "zahtevo iz Tarnela.")));
        }
    } catch (...) {
    }
    return failure;
}

// Ends a link call: an account change during the call wins over whatever the call gave, then
// the reply is decoded or the failure mapped; the watch stops in every case.
template <typename T, typename Decode, typename MapFailure>
QFuture<std::optional<T>> finishLinkCall(ViewerCloudService &service, const QString &ownerId,
    std::shared_ptr<StructureCallWatch> watch, QFuture<Json> call, Decode decode,
    MapFailure mapFailure)
{
    SharedPromise<std::optional<T>> promise;
    whenFinished(&service, call,
        [promise, &service, ownerId, watch, decode, mapFailure](QFuture<Json> done) {
            watch->stop();
            try {
                if (watch->isStale() || !signedInAs(service, ownerId)) {
                    throw FormatException(kAccountChangedText);
                }
                promise.resolve(std::optional<T>(decode(done.result())));
            } catch (const FormatException &) {
                promise.fail(std::current_exception());
            } catch (...) {
                promise.fail(mapFailure(std::current_exception()));
            }
        });
    return promise.future();
}

} // namespace

ViewerStructureGateway::ViewerStructureGateway(ViewerCloudService &service)
    : m_service(service)
{
}

bool ViewerStructureGateway::isSignedInAs(const QString &ownerId) const
{
    return signedInAs(m_service, ownerId);
}

QFuture<std::optional<KorvaneStructureSnapshot>> ViewerStructureGateway::load(
    const QString &ownerId, const QString &projectId, qint64 knownVersion,
    const std::optional<QString> &teamId)
{
    const Json parameters = { { "p_owner_id", jsonString(ownerId) },
        { "p_project_id", jsonString(projectId) },
        { "p_team_id", teamId ? jsonString(*teamId) : Json() },
        { "p_known_version", knownVersion } };
    SupabaseViewerCloudTransport &transport = m_service.transport();
    QFuture<Json> reply =
        transport.teamAuthenticatedCall([&transport, parameters](const QString &token) {
            return structureRpcOrNull(
                transport, QStringLiteral("korvane_structure_get"), parameters, token);
        });
    // The transport finishes the call on this thread (the client's replies): then is safe.
    return reply.then([](Json value) -> std::optional<KorvaneStructureSnapshot> {
        if (value.is_null()) {
            return std::nullopt;
        }
        return KorvaneStructureSnapshot::fromJson(value);
    });
}

QFuture<void> ViewerStructureGateway::acknowledgeApplied(
    const QString &clientId, qint64 generation, const QString &ownerId, const QString &projectId)
{
    if (!isSignedInAs(ownerId)) {
        return QtFuture::makeReadyFuture();
    }
    const Json parameters = { { "p_project_id", jsonString(projectId) },
        { "p_generation", generation }, { "p_client_id", jsonString(clientId) },
        { "p_client_kind", "viewer" } };
    // The transport finishes the call on this thread (the client's replies): then is safe.
    return m_service.transport()
        .teamRpc(QStringLiteral("korvane_structure_ack"), parameters)
        .then([](Json) {});
}

QFuture<std::optional<KorvaneStructureHealth>> ViewerStructureGateway::connection(
    const QString &action, const QString &expectedCompanyId, const QString &ownerId,
    const QString &projectId, const QString &sourceProjectId,
    const ViewerStructureConnectionOptions &options)
{
    static const QStringList actions = { QStringLiteral("bind"),
        QStringLiteral("connection_health"), QStringLiteral("disconnect") };
    if (!isSignedInAs(ownerId) || !actions.contains(action)) {
        return QtFuture::makeReadyFuture(std::optional<KorvaneStructureHealth>());
    }
    SupabaseViewerCloudTransport &transport = m_service.transport();
    auto watch = std::make_shared<StructureCallWatch>(transport.client().auth(), ownerId);
    Json body = { { "action", jsonString(action) }, { "projectId", jsonString(projectId) },
        { "expectedCompanyId", jsonString(expectedCompanyId) },
        { "sourceProjectId", jsonString(sourceProjectId) } };
    if (options.attestation) {
        body["attestation"] = jsonString(*options.attestation);
    }
    if (action == u"bind") {
        body["roomMappings"] = roomMappingsJson(options.roomMappings);
    }
    const auto decode = [expectedCompanyId, projectId, sourceProjectId](const Json &reply) {
        const Json health = reply.is_object() ? reply.value("health", Json()) : Json();
        return KorvaneStructureHealth::decode(
            health, expectedCompanyId, projectId, sourceProjectId);
    };
    return finishLinkCall<KorvaneStructureHealth>(m_service, ownerId, watch,
        transport.bindStructureSource(body), decode,
        [](const std::exception_ptr &failure) { return failure; });
}

QFuture<std::optional<ViewerStructureRetargetResult>> ViewerStructureGateway::retarget(
    const ViewerStructureRetargetRequest &request)
{
    if (!isSignedInAs(request.ownerId)) {
        return QtFuture::makeReadyFuture(std::optional<ViewerStructureRetargetResult>());
    }
    SupabaseViewerCloudTransport &transport = m_service.transport();
    auto watch = std::make_shared<StructureCallWatch>(transport.client().auth(), request.ownerId);
    const auto decode = [request](const Json &reply) {
        return ViewerStructureRetargetResult::decode(reply, request);
    };
    return finishLinkCall<ViewerStructureRetargetResult>(m_service, request.ownerId, watch,
        transport.bindStructureSource(request.toBody()), decode, retargetFailure);
}

} // namespace korvane
