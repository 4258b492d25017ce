/*
 * Derives names for imported captures and prepares new floor levels. The functions compute from
 * their arguments and leave the project unchanged, so adding a level is up to the caller.
 */
#include "workspace/imports/import_names.h"

#include "base/text.h"

#include <QRegularExpression>

#include <algorithm>

namespace korvane {

QString floorPlanCaptureName(const QString &fileName)
{
    // "plan.v2.pdf" becomes "plan.v2", and ".pdf" becomes empty and so "Tloris". A dot at the very
    // end stays, as the pattern needs a character after it.
    static const QRegularExpression lastExtension(QStringLiteral("\\.[^.]+$"));
    QString name = fileName;
    name.replace(lastExtension, QString());
    name = trimmedText(name);
    if (name.isEmpty()) {
        return QStringLiteral("Tloris");
    }
    return cutText(name, importedCaptureNameUnits);
}

QString linkedPhotoName(const KorvaneCapture &floorPlan)
{
    const auto &markers = floorPlan.document.markers;
    const auto links = std::count_if(markers.cbegin(), markers.cend(),
        [](const SketchMarker &marker) { return marker.symbol == SketchMarkerSymbol::photoLink; });
    // A plan with two photo links gives "detajl 3".
    return cutText(
        floorPlan.displayPhotoName() + QStringLiteral(" · detajl ") + QString::number(links + 1),
        importedCaptureNameUnits);
}

bool hasFloorLevelNamed(const KorvaneProject &project, const QString &name)
{
    const QString wanted = trimmedText(name);
    return std::any_of(project.floorLevels.cbegin(), project.floorLevels.cend(),
        [&](const KorvaneFloorLevel &level) {
            return trimmedText(level.name).compare(wanted, Qt::CaseInsensitive) == 0;
        });
}

KorvaneFloorLevel newFloorLevel(
    const KorvaneProject &project, const QString &name, qint64 nowMicros)
{
    // With three levels the sort order is 3, counting from zero.
    return { QStringLiteral("floor-") + QString::number(nowMicros), trimmedText(name),
        qint64(project.floorLevels.size()) };
}

} // namespace korvane
