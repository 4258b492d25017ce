#pragma once

#include "gateway/http_message.h"
#include "gateway/pg_connection.h"

#include <string>

namespace korvane::server {

// Each route family words its failures in the form its clients read.

// REST (procedures, tables): {"code","message","details","hint"}; the status follows the SQLSTATE.
int statusForSqlState(const std::string &sqlstate, bool anonymous);
HttpReply restFailure(int status, const std::string &code, const std::string &message,
    const std::string &details = {}, const std::string &hint = {});
HttpReply restFailure(const PgError &error, bool anonymous);
HttpReply restBadToken();

// Sign-in: {"code":<status>,"error_code","msg"}.
HttpReply authFailure(int status, const std::string &errorCode, const std::string &message);

// Storage: {"statusCode","error","message"}.
HttpReply storageFailure(int status, const std::string &error, const std::string &message);

// Functions: {"error","reason"}.
HttpReply functionFailure(int status, const std::string &error, const std::string &reason);

} // namespace korvane::server
