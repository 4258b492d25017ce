/*
 * Builds the small origin mark of a cloud project card in one pass: the constructor picks a chip
 * or a pill, puts it in a margin-free row and gives the widget the same text as its accessible
 * name.
 */
#include "home/cloud_project_origin_badge.h"

#include "cloud/screens/cloud_screen_parts.h"
#include "home/library_origin_chip.h"
#include "library/viewer_library_project_origin.h"

#include <QHBoxLayout>

namespace korvane {

CloudProjectOriginBadge::CloudProjectOriginBadge(
    const QString &projectId, bool unorganized, bool archived, QWidget *parent)
    : QWidget(parent)
    , m_unorganized(unorganized)
    , m_archived(archived)
{
    setObjectName(QStringLiteral("home-cloud-origin-") + projectId);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // The inbox wins over the archive: with both flags set the chip is shown, though isArchived()
    // still answers true.
    if (unorganized) {
        row->addWidget(
            new LibraryOriginChip(QStringLiteral("NEUREJENO"), cloudGlyphs::inbox, true, this));
        setAccessibleName(QStringLiteral("NEUREJENO"));
        return;
    }
    const QString tooltip =
        archived ? QStringLiteral("Korvane Cloud arhiv") : QStringLiteral("Korvane Cloud");
    row->addWidget(new ViewerLibraryProjectOrigin(
        archived ? cloudGlyphs::archive : cloudGlyphs::cloud, tooltip, QString(), this));
    setAccessibleName(tooltip);
}

} // namespace korvane
