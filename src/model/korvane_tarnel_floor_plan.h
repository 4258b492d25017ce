#pragma once

#include "base/instant.h"
#include "base/json.h"
#include "model/tarnel_room_anchor.h"
#include "model/tarnel_text_notes.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QByteArray;

namespace korvane {

// A floor plan published by the sibling program for one floor of a linked project. With a
// room overlay the record's own image fields name the plan as published, while the image
// that is fetched, checked and imported is the plain background under the rooms (media()).
// The derived identities are digests of compact JSON lists; receipts and held imports
// store them, so they must stay the same from run to run.
struct KorvaneTarnelFloorPlan
{
    QString floorId;
    QString name;
    QString sourceCompanyId; // lower-case UUID
    QString sourceProjectId; // lower-case UUID
    QString sha256; // of the plan image
    QString mimeType = QStringLiteral("image/png");
    qint64 byteLength = 0;
    qint64 width = 0;
    qint64 height = 0;
    Instant updatedAt; // held in UTC
    // With a room overlay: the background image and the anchors (both), notes optional.
    std::shared_ptr<const KorvaneTarnelFloorPlan> background;
    std::optional<QList<TarnelRoomAnchor>> anchors;
    std::optional<TarnelTextNotes> textNotes;

    // Compares the background by value.
    bool operator==(const KorvaneTarnelFloorPlan &other) const;

    // The record that carries the image: the background when there is one.
    const KorvaneTarnelFloorPlan &media() const { return background ? *background : *this; }

    // Throws FormatException with the first failing check's message.
    void validate() const;
    // Checks downloaded image bytes against the record (the background's, with an overlay):
    // length, SHA-256, PNG signature and IHDR size. Throws "Tarnel floor-plan bytes do not
    // match." (or a validate() message).
    void verifyBytes(const QByteArray &bytes) const;

    // The owner id is the account that owns the cloud project, the project id the cloud
    // project's id.
    QString identity(const QString &ownerId, const QString &projectId) const;
    // Changes also when the background, an anchor or a note changes.
    QString importIdentity(const QString &ownerId, const QString &projectId) const;
    // One folder per floor of a sibling project in a cloud project.
    QString folderId(const QString &ownerId, const QString &projectId) const;
    // A newly published image gives a new capture id.
    QString captureId(const QString &ownerId, const QString &projectId) const;

    // Reads, converting the time to UTC, then validates.
    static KorvaneTarnelFloorPlan fromJson(const Json &value);
    Json toJson() const;
};

} // namespace korvane
