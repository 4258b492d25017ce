/*
 * Finds U+0000 in a request's body, query values and names, or header values, and picks the reply
 * form by route family.
 */
#include "gateway/nul_refusal.h"

#include "gateway/bounded_json.h"
#include "gateway/failure_replies.h"

namespace korvane::server {
namespace {

// Storage bodies are object bytes, except a signed link's request.
bool bodyIsJson(const GatewayRequest &request, const RouteKey &key)
{
    // A storage upload may hold zero bytes as ordinary content, so its body is not searched; its
    // query and headers still are.
    return key.family != "storage"
        || (request.method == "POST" && key.name.rfind("object/sign/", 0) == 0);
}

bool holdsNul(const GatewayRequest &request, const RouteKey &key)
{
    if (bodyIsJson(request, key)
        && holdsNulCharacter(
            std::string_view(request.body.constData(), size_t(request.body.size())))) {
        return true;
    }
    // Decoded first, so that "a%00b" is caught as well as a raw character.
    for (const auto &[name, value] : request.query.queryItems(QUrl::FullyDecoded)) {
        if (name.contains(QChar(0)) || value.contains(QChar(0))) {
            return true;
        }
    }
    for (const auto &[name, value] : request.headers) {
        if (value.contains('\0')) {
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<HttpReply> nulRefusal(const GatewayRequest &request, const RouteKey &key)
{
    if (!holdsNul(request, key)) {
        return std::nullopt;
    }
    const std::string message = "Text cannot contain the character U+0000";
    // These families answer with the error PostgreSQL itself gives for such text, SQLSTATE 22021.
    if (key.family == "rpc" || key.family == "table") {
        return restFailure(nulTextError(), false);
    }
    if (key.family == "auth") {
        return authFailure(400, "validation_failed", message);
    }
    if (key.family == "storage") {
        return storageFailure(400, "InvalidRequest", message);
    }
    // Every family not named above gets the function form.
    return functionFailure(400, "invalid_request", "invalid_value");
}

} // namespace korvane::server
