#pragma once

#include "transfer_machine.h"

namespace korvane::testing {

// Stores `bytes` as one package object of `projectId` and publishes it as the project's first
// revision the ordinary way; gives the committed row.
inline TestJson publishFirstRevision(
    const TransferMachine &machine, const QString &projectId, const QByteArray &bytes)
{
    const ViewerCloudBackup stored = machine.revisionOf(bytes, projectId);
    machine.storeObject(stored.storagePath, bytes);
    const TestJson body{ { "p_project_id", projectId.toStdString() },
        { "p_project_name", "Projekt" }, { "p_storage_path", stored.storagePath.toStdString() },
        { "p_revision_key", stored.sha256.toStdString() }, { "p_byte_length", bytes.size() },
        { "p_sha256", stored.sha256.toStdString() },
        { "p_project_updated_at", "2026-12-15T10:00:00Z" }, { "p_expected_revision_key", nullptr },
        { "p_writer_device_id", "viewer-windows" },
        { "p_mutation_kind", "viewer_project_create" } };
    const TestHttpReply reply =
        machine.server.send("POST", QStringLiteral("/rest/v1/rpc/publish_korvane_viewer_revision"),
            QByteArray::fromStdString(body.dump()), machine.bearer);
    if (reply.status != 200) {
        throw std::runtime_error(
            "the first revision was not published: " + reply.body.toStdString());
    }
    return reply.json();
}

} // namespace korvane::testing
