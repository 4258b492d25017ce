/*
 * Sends blocking HTTP requests to a gateway's sign-in, storage, procedure and table routes and
 * turns the answers into JSON. Signing in comes first: the access token from its session goes to
 * the constructor, and the store's later requests carry it. The request methods build a route and
 * a body, hand them to sendToGateway, and let jsonOf turn a refusal into an exception; storeOnce
 * looks at the status itself before that.
 */
#include "segments/gateway_segment_store.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <stdexcept>

namespace korvane::server {
namespace {

struct GatewayReply
{
    // Stays 0 when no HTTP answer came; sendToGateway throws in that case, so its callers see only
    // a real status.
    int status = 0;
    QByteArray body;
};

// Throws only when there was no HTTP answer. A 404 or 409 is returned like a 200, so that the
// caller can decide what a status means.
GatewayReply sendToGateway(const GatewayEndpoint &endpoint, const QByteArray &method,
    const QString &pathAndQuery, const QByteArray &body, const QByteArray &accessToken,
    const QList<QPair<QByteArray, QByteArray>> &headers = {})
{
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(endpoint.url.toString(QUrl::StripTrailingSlash) + pathAndQuery));
    request.setSslConfiguration(endpoint.tls);
    request.setRawHeader("apikey", endpoint.publishableKey);
    if (!accessToken.isEmpty()) {
        request.setRawHeader("Authorization", "Bearer " + accessToken);
    }
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // Applied after the JSON default on purpose: a raw header replaces one of the same name
    // whatever its case, so the "content-type" of storeObject wins. Set earlier, it would be
    // overwritten and segments would travel as JSON.
    for (const auto &[name, value] : headers) {
        request.setRawHeader(name, value);
    }
    QNetworkReply *reply = network.sendCustomRequest(request, method, body);
    // The local loop makes the asynchronous request blocking, while other events of this thread
    // are still handled during the wait.
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    GatewayReply answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply->readAll();
    if (answer.status == 0) {
        // Copied out before the reply is deleted, because the message is needed after that.
        const std::string error = reply->errorString().toStdString();
        delete reply;
        throw std::runtime_error("the gateway did not answer: " + error);
    }
    delete reply;
    return answer;
}

// Accepts status 200 alone, so even callers that drop the result, such as storeObject, need a JSON
// body in the answer. At most 300 bytes of a refusal's body go into the message.
nlohmann::ordered_json jsonOf(const GatewayReply &reply, const std::string &what)
{
    if (reply.status != 200) {
        throw std::runtime_error(what + " failed (" + std::to_string(reply.status)
            + "): " + reply.body.left(300).toStdString());
    }
    // With exceptions turned off, malformed text gives a discarded value, which the check below
    // reports along with what was being done.
    nlohmann::ordered_json json =
        nlohmann::ordered_json::parse(reply.body.toStdString(), nullptr, false);
    if (json.is_discarded()) {
        throw std::runtime_error(what + " gave no JSON");
    }
    return json;
}

QString objectRoute(const QString &path)
{
    return QStringLiteral("/storage/v1/object/korvane-project-backups/") + path;
}

const QByteArray kOctets = QByteArrayLiteral("application/octet-stream");

} // namespace

GatewaySegmentStore::GatewaySegmentStore(GatewayEndpoint endpoint, QByteArray accessToken)
    : m_endpoint(std::move(endpoint))
    , m_accessToken(std::move(accessToken))
{
}

nlohmann::ordered_json GatewaySegmentStore::signIn(
    const GatewayEndpoint &endpoint, const QString &email, const QString &password)
{
    const nlohmann::ordered_json body = { { "email", email.toStdString() },
        { "password", password.toStdString() } };
    // The empty token leaves out the Authorization header, as there is no session yet.
    return jsonOf(
        sendToGateway(endpoint, "POST", QStringLiteral("/auth/v1/token?grant_type=password"),
            QByteArray::fromStdString(body.dump()), {}),
        "signing in");
}

bool GatewaySegmentStore::storeOnce(const QString &path, const QByteArray &bytes)
{
    // No "x-upsert" here, unlike storeObject: an object already at the path must bring a 409, not
    // be replaced.
    const GatewayReply reply = sendToGateway(m_endpoint, "POST", objectRoute(path), bytes,
        m_accessToken, { { "content-type", kOctets } });
    if (reply.status == 409) {
        return false; // the same content already has this path
    }
    jsonOf(reply, "storing a segment");
    return true;
}

void GatewaySegmentStore::store(const QString &path, const QByteArray &bytes)
{
    storeObject(path, bytes, kOctets);
}

void GatewaySegmentStore::storeObject(
    const QString &path, const QByteArray &bytes, const QByteArray &mediaType)
{
    jsonOf(sendToGateway(m_endpoint, "POST", objectRoute(path), bytes, m_accessToken,
               { { "content-type", mediaType }, { "x-upsert", "true" } }),
        "storing " + path.toStdString());
}

nlohmann::ordered_json GatewaySegmentStore::call(
    const QString &procedure, const nlohmann::ordered_json &parameters)
{
    return jsonOf(sendToGateway(m_endpoint, "POST", QStringLiteral("/rest/v1/rpc/") + procedure,
                      QByteArray::fromStdString(parameters.dump()), m_accessToken),
        "calling " + procedure.toStdString());
}

// The query is appended as it stands, so the caller percent-encodes its values; a raw '&' inside
// one would start another parameter.
nlohmann::ordered_json GatewaySegmentStore::rows(const QString &table, const QString &query)
{
    return jsonOf(sendToGateway(m_endpoint, "GET",
                      QStringLiteral("/rest/v1/") + table + u'?' + query, {}, m_accessToken),
        "reading rows");
}

} // namespace korvane::server
