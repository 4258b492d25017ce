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
// A function's procedure refused: its own refusals carry SQLSTATE "PTnnn" (the status, with
// the error as message and the reason as detail); other data errors are an invalid request,
// anything else the database reports is not the caller's doing.
HttpReply functionRefusal(const PgError &error);

} // namespace korvane::server
