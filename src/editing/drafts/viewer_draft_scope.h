#pragma once

#include "base/json.h"

#include <QString>

namespace korvane {

// Identifies one draft: whose edits (the account), of which project, opened from where
// ("cloud", or "local:" and the lower-cased package path) and written by which window or
// tab. Two windows editing the same project write under different writer ids, so their
// drafts never mix.
struct ViewerDraftScope
{
    QString ownerId;
    QString projectId;
    QString origin;
    QString writerId;

    bool operator==(const ViewerDraftScope &) const = default;

    // The name of the scope's folder on disk: the lower-case hexadecimal SHA-256 of the UTF-8
    // bytes of the compact JSON array [ownerId, projectId, origin, writerId], with characters
    // outside ASCII written as themselves.
    QString key() const;
    // {"ownerId", "projectId", "origin", "writerId"} in this order.
    Json toJson() const;
};

} // namespace korvane
