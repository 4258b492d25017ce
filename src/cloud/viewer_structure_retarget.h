#pragma once

#include "base/failure.h"
#include "base/json.h"
#include "cloud/korvane_structure_health.h"

#include <QMap>
#include <QString>

namespace korvane {

// What a retarget of a live link sends: the link the sibling program last confirmed (its
// cloud project, connection and control epoch), the target project at the revision the
// sibling saw, and the sibling's attestation and room mappings (room id to space id).
struct ViewerStructureRetargetRequest
{
    QString attestation;
    QString expectedCompanyId;
    QString expectedConnectionId;
    qint64 expectedControlEpoch = 0;
    QString expectedProjectId;
    QString expectedTargetRevisionKey;
    QString operationId;
    QString ownerId;
    QString projectId; // the target
    QMap<QString, QString> roomMappings;
    QString sourceProjectId;

    bool operator==(const ViewerStructureRetargetRequest &) const = default;

    // The function's body, members in the order the backend documents them.
    Json toBody() const;
};

// Room id to space id, as the live-structure function reads them.
Json roomMappingsJson(const QMap<QString, QString> &mappings);

// A retarget the backend confirmed: the new connection (which takes the operation's id), the
// room mappings it confirmed and the new link's health.
struct ViewerStructureRetargetResult
{
    QString connectionId;
    QMap<QString, QString> roomMappings;
    KorvaneStructureHealth health;

    // Checks the reply against what was sent; FormatException with the first failing rule's
    // Slovenian text, or the health reader's failures.
    static ViewerStructureRetargetResult decode(
        const Json &reply, const ViewerStructureRetargetRequest &sent);
};

// A retarget refusal the sibling program must act on; both members go to it unchanged.
class ViewerStructureRetargetException : public Failure
{
public:
    ViewerStructureRetargetException(QString code, QString message)
        : Failure(std::move(message))
        , m_code(std::move(code))
    {
    }

    const QString &code() const noexcept { return m_code; }

private:
    QString m_code;
};

} // namespace korvane
