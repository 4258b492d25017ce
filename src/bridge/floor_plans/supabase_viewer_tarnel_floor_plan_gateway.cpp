/*
 * Fetches a floor plan's image from the backend and asks whether a plan is still the current one.
 * Both requests build their body first and then go through guard, which supplies the access token
 * and ties the call to the user signed in at its start. An answer is checked against the plan
 * before it counts: the image by length and content, the reference by generation and by the whole
 * plan. After that, guard still refuses the result if the account has changed in the meantime.
 */
#include "bridge/floor_plans/supabase_viewer_tarnel_floor_plan_gateway.h"

#include "cloud/backend_client.h"
#include "cloud/cloud_future.h"

namespace korvane {

namespace {

QString accountChanged()
{
    return QStringLiteral("Račun Cloud se je spremenil.");
}

// The hash comes from plan.media(), the same object whose byteLength limits the answer, so request
// and check speak of one image. The artwork and teamId keys are left out when they do not apply.
Json assetBody(qint64 generation, const QString &ownerId, const KorvaneTarnelFloorPlan &plan,
    const QString &projectId, const std::optional<QString> &teamId)
{
    Json body = Json::object();
    body["action"] = "floor_plan_asset";
    body["ownerId"] = jsonString(ownerId);
    body["projectId"] = jsonString(projectId);
    body["generation"] = generation;
    body["floorId"] = jsonString(plan.floorId);
    body["sha256"] = jsonString(plan.media().sha256);
    if (plan.background) {
        body["artwork"] = "background";
    }
    body["expectedCompanyId"] = jsonString(plan.sourceCompanyId);
    body["sourceProjectId"] = jsonString(plan.sourceProjectId);
    if (teamId) {
        body["teamId"] = jsonString(*teamId);
    }
    return body;
}

// Unlike in assetBody, the team's key is present in every call and holds an empty Json value when
// there is no team.
Json referenceParameters(qint64 generation, const QString &ownerId,
    const KorvaneTarnelFloorPlan &plan, const QString &projectId,
    const std::optional<QString> &teamId)
{
    Json parameters = Json::object();
    parameters["p_owner_id"] = jsonString(ownerId);
    parameters["p_project_id"] = jsonString(projectId);
    parameters["p_generation"] = generation;
    parameters["p_floor_id"] = jsonString(plan.floorId);
    parameters["p_sha256"] = jsonString(plan.sha256);
    parameters["p_company_id"] = jsonString(plan.sourceCompanyId);
    parameters["p_source_project_id"] = jsonString(plan.sourceProjectId);
    parameters["p_team_id"] = teamId ? jsonString(*teamId) : Json();
    return parameters;
}

// The asset answer: bytes of at most the media's length, matching the plan.
QByteArray verifiedAsset(const BackendFunctionAnswer &answer, const KorvaneTarnelFloorPlan &plan)
{
    const auto *bytes = std::get_if<QByteArray>(&answer.body);
    // Length is tested before content, so an oversized answer is refused without being checked
    // further. For media of 1000 bytes, readAsset sets a limit of 1001, and an answer of 1001
    // bytes fails here.
    if (answer.status != 200 || !bytes || bytes->size() > plan.media().byteLength) {
        throw FormatException(QStringLiteral("Tlorisa ni mogoče varno prenesti."));
    }
    plan.verifyBytes(*bytes);
    return *bytes;
}

bool isSamePlan(const Json &answer, qint64 generation, const KorvaneTarnelFloorPlan &plan)
{
    if (!answer.is_object()) {
        return false;
    }
    const auto answered = answer.find("generation");
    const auto answeredPlan = answer.find("plan");
    // The order matters: each iterator is compared with end() before it is read, and the number's
    // type is tested before get. An answer for generation 8 to a question about 7 gives false.
    if (answered == answer.end() || !answered->is_number_integer()
        || answered->get<qint64>() != generation || answeredPlan == answer.end()
        || !answeredPlan->is_object()) {
        return false;
    }
    // The answered plan is parsed and written again so that both texts come from the same toJson
    // and can be compared directly. What fromJson throws fails the call and does not count as
    // false.
    return writeJson(KorvaneTarnelFloorPlan::fromJson(*answeredPlan).toJson())
        == writeJson(plan.toJson());
}

} // namespace

SupabaseViewerTarnelFloorPlanGateway::SupabaseViewerTarnelFloorPlanGateway(BackendClient &client)
    : m_client(client)
{
}

// Runs one call with the current user's token and delivers its result only if that user stayed
// signed in throughout. Without a usable session the call is never started.
template <typename T>
QFuture<T> SupabaseViewerTarnelFloorPlanGateway::guard(
    std::function<QFuture<T>(const QString &accessToken)> call)
{
    const auto &session = m_client.auth().currentSession();
    if (!session || session->user.id.isEmpty() || session->accessToken.isEmpty()) {
        return failedFuture<T>(FormatException(QStringLiteral("Prijava v Cloud je potekla.")));
    }
    // The id is copied because session refers to the client's current state, while the checks
    // during and after the call need the user from its start.
    const QString userId = session->user.id;
    // The listener lives as long as the call: it only marks the call as changed.
    auto *listener = new QObject(&m_client);
    // The flag catches what a comparison at the end would miss: if user A gives way to B and then
    // returns, the ids match again but the flag stays set.
    auto changed = std::make_shared<bool>(false);
    QObject::connect(&m_client.auth(), &BackendAuthClient::authEvent, listener,
        [changed, userId](const BackendAuthEvent &event) {
            // An event that carries a session of the same user, such as one with a new token, does
            // not fail the call unless its kind is signedOut.
            if (event.kind == BackendAuthEventKind::signedOut || !event.session
                || event.session->user.id != userId) {
                *changed = true;
            }
        });
    QFuture<T> running;
    try {
        // The listener is connected before this line so that an account event raised while the
        // call starts is counted too.
        running = call(session->accessToken);
    } catch (...) {
        // No continuation holds the listener yet, so without this it would stay connected until
        // the client ends.
        delete listener;
        return failedFuture<T>(std::current_exception());
    }
    BackendClient *client = &m_client;
    // The listener is also the context of the continuation. If the client is destroyed first, its
    // child listener goes with it, the handler does not run and the returned future is cancelled,
    // so the client pointer is not read.
    return continueOn(listener, running, [listener, changed, userId, client](QFuture<T> done) {
        // This comes before result(), which may throw and would otherwise skip the clean-up.
        listener->deleteLater();
        T result = done.result(); // a failure of the call passes on unchanged
        const auto &now = client->auth().currentSession();
        // The current session is compared as well as the flag; either one is enough to drop a
        // result that has already arrived.
        if (*changed || !now || now->user.id != userId) {
            throw FormatException(accountChanged());
        }
        return result;
    });
}

QFuture<QByteArray> SupabaseViewerTarnelFloorPlanGateway::readAsset(qint64 generation,
    const QString &ownerId, const KorvaneTarnelFloorPlan &plan, const QString &projectId,
    const std::optional<QString> &teamId)
{
    const Json body = assetBody(generation, ownerId, plan, projectId, teamId);
    BackendClient *client = &m_client;
    return guard<QByteArray>([client, body, plan](const QString &token) {
        // One byte past the media's length is enough to know an answer is too long.
        // The client answers on this thread, where then is safe.
        return client
            ->invokeFunctionForAnswer(QStringLiteral("korvane-live-structure"), body, token,
                kAssetTimeout, plan.media().byteLength + 1)
            .then([plan](
                      const BackendFunctionAnswer &answer) { return verifiedAsset(answer, plan); });
    });
}

QFuture<bool> SupabaseViewerTarnelFloorPlanGateway::isCurrentAsset(qint64 generation,
    const QString &ownerId, const KorvaneTarnelFloorPlan &plan, const QString &projectId,
    const std::optional<QString> &teamId)
{
    const Json parameters = referenceParameters(generation, ownerId, plan, projectId, teamId);
    BackendClient *client = &m_client;
    return guard<bool>([client, parameters, generation, plan](const QString &token) {
        // The client answers on this thread, where then is safe.
        return client
            ->rpc(QStringLiteral("korvane_structure_floor_plan_ref"), parameters, token,
                kReferenceTimeout)
            .then([generation, plan](
                      const Json &answer) { return isSamePlan(answer, generation, plan); });
    });
}

// The body of guard is visible only in this file, so a further result type needed from elsewhere
// must get its own instantiation here.
template QFuture<QByteArray> SupabaseViewerTarnelFloorPlanGateway::guard(
    std::function<QFuture<QByteArray>(const QString &)>);
template QFuture<bool> SupabaseViewerTarnelFloorPlanGateway::guard(
    std::function<QFuture<bool>(const QString &)>);

} // namespace korvane
