#pragma once

#include "editing/drafts/viewer_edit_draft.h"
#include "model/viewer_project_package.h"

#include <QHash>
#include <QList>
#include <QString>

namespace korvane {

// A draft merged onto the package a tab has open.
struct ViewerEditRecovery
{
    // The package's captures in package order, each replaced by its merged version, then the
    // recovered copies in the order they were added.
    QList<ViewerCapture> captures;
    // One entry per capture that still differs from the cloud, rebased onto the package.
    QList<ViewerDraftCapture> draftCaptures;
    // For every capture added back: its id in the draft mapped to its id now.
    QHash<QString, QString> idMap;

    bool operator==(const ViewerEditRecovery &) const = default;
};

// Merges a draft's captures into a package without losing either side: a capture nobody
// else changed takes the local content in place; one changed on both sides keeps the
// package's version and gets the local one as a recovered copy; a new capture that never
// reached the cloud is added back. A pure function of its values. Throws FormatException
// "Cloud projekt nima prostora za obnovo. Lokalni osnutek je ohranjen." when a copy is needed
// and the package has no space, "Obnovljena kopija ima druge spremembe. Lokalni osnutek je
// ohranjen." when a capture with the copy's id already holds other content, or the
// validation failure of a copy's record; nothing is returned then and the draft stays.
ViewerEditRecovery recoverViewerEdits(
    const QList<ViewerDraftCapture> &draftCaptures, const ViewerProjectPackage &package);

// Merges a further draft of the same package onto what `recovered` made of it, as
// recoverViewerEdits merges a draft onto a package: a capture only the further draft changed
// takes its content in place, one both changed keeps `recovered`'s version and gets the further
// one as a recovered copy. The result holds both drafts' edits, its draft captures based on
// the package as `recovered`'s are. Throws as recoverViewerEdits does; `recovered` is then
// still whole.
ViewerEditRecovery recoverFurtherViewerEdits(const ViewerEditRecovery &recovered,
    const QList<ViewerDraftCapture> &draftCaptures, const ViewerProjectPackage &package);

// The tests the merge makes, exposed for their own tests.
namespace recovery {

// Same photo (SHA-256 and size), same perspective correction and same document content;
// names, places, links and the sibling program's data do not count.
bool sameContent(const ViewerCapture &a, const ViewerCapture &b);

// The package capture with the local capture's document, image, size, correction and photo
// source. Floor-plan link and sibling data stay the package's when both show the same photo,
// else they are the local capture's.
ViewerCapture applyLocalContent(const ViewerCapture &package, const ViewerCapture &local);

} // namespace recovery

} // namespace korvane
