#pragma once

#include "transfer/viewer_cloud_capture_move_transport.h"
#include "transfer/viewer_prepared_capture_move.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>

namespace korvane {

// Stores the packages of a photo move without ever replacing an object: a path that already
// holds the same bytes (an earlier attempt of the same move) is accepted, other bytes stop
// the move with FormatException "Obstoječi nespremenljivi objekt ima drugačne podatke.".
// `guard` runs before and after every storage call and throws when the account changed.
// Continuations run on `context`'s thread; the transport must outlive the returned futures.
namespace captureMoveUpload {

using Guard = std::function<void()>;

// One object at `storagePath` from a local file.
QFuture<void> put(QObject *context, ViewerCloudCaptureMoveTransport &transport, Guard guard,
    const QString &mediaType, const QString &filePath, const QString &storagePath);

// One side's package below "<owner>/<project>/<sha256>": one ".korvane" object up to 40 MiB,
// else parts and their manifest (cut in an owner-only "korvane-capture-move-" folder that is
// removed in every case). Gives the side's storage path. A package file shorter than its
// length fails with FormatException "Paket premika ni popoln.".
QFuture<QString> upload(QObject *context, ViewerCloudCaptureMoveTransport &transport, Guard guard,
    const QString &ownerId, const QString &projectId,
    const ViewerCloudCaptureMoveRevision &revision);

} // namespace captureMoveUpload

} // namespace korvane
