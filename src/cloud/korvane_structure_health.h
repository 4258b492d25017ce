#pragma once

#include "base/json.h"

#include <QString>

#include <optional>

namespace korvane {

// The health of a live link between a sibling-program project and a cloud project, as the
// live-structure function reports it. Accepted only for the link asked about and only when
// its claims are backed by the counters it carries.
struct KorvaneStructureHealth
{
    QString state; // one of the eight states
    bool receiverEnabled = false;
    std::optional<bool> sourceEnabled; // none when the record has no source
    bool controlPending = false;
    Json record; // the whole record as received

    bool disconnected() const { return state == u"disconnected"; }
    // The state's Slovenian text for the sibling program's user.
    QString message() const;

    // Throws FormatException with the rule's Slovenian text, or JsonTypeError for a last
    // error that is not a text.
    static KorvaneStructureHealth decode(const Json &record, const QString &expectedCompanyId,
        const QString &projectId, const QString &sourceProjectId);
};

} // namespace korvane
