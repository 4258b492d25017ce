#pragma once

#include "gateway/http_message.h"
#include "gateway/pg_pool.h"

#include <optional>

namespace korvane::server {

// What a route decides at once: a reply, or a job for a database worker.
struct Routed
{
    std::optional<HttpReply> reply;
    PgPool::Job job;

    static Routed now(HttpReply reply) { return Routed{ std::move(reply), {} }; }
    static Routed later(PgPool::Job job) { return Routed{ std::nullopt, std::move(job) }; }
};

// A JSON object body; absent when the body is not one (an empty body counts as {}).
std::optional<Json> parseObjectBody(const QByteArray &body);

} // namespace korvane::server
