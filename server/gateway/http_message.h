#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QIODevice;

namespace korvane::server {

using Json = nlohmann::ordered_json;

// A request copied out of Qt's parser, so that it can be answered after the handler returned.
struct GatewayRequest
{
    QByteArray method; // "GET", "POST", …
    QString path; // percent-encoded path as it came
    QUrlQuery query;
    std::map<QByteArray, QByteArray> headers; // names lower-cased
    QByteArray body;
    QHostAddress peer; // who connected: the front, a local tool or a test

    QByteArray header(const QByteArray &name) const
    {
        const auto found = headers.find(name);
        return found == headers.end() ? QByteArray() : found->second;
    }
    // The token of "Authorization: Bearer <token>", empty when there is none.
    QByteArray bearerToken() const;
};

struct HttpReply
{
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    bool dropConnection = false; // close the socket without answering
    // Tests only: the length the head declares when it is above the body's, so that a client
    // sees a large answer announced without it being sent.
    qint64 declaredLength = -1;
    std::string actingUser; // for the test hooks' request log
    // A stored object's content, sent in blocks as the client takes it instead of from `body`;
    // opened before the reply is made, so a later replacement of the object cannot change it.
    std::shared_ptr<QIODevice> streamedBody;
    qint64 streamedLength = 0;

    static HttpReply json(int status, const Json &value);
    static HttpReply empty(int status);
    static HttpReply dropped();
};

QByteArray reasonPhrase(int status);

} // namespace korvane::server
