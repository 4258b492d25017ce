/*
 * Decides what the centre of the workspace shows and which captures it lists, and makes the grids'
 * identities and the Slovenian texts around them. The functions keep no state: the same arguments
 * give the same answer. Capture lists keep the package's order.
 */
#include "workspace/layout/centre_rules.h"

namespace korvane {

namespace {

bool isListed(const WorkspaceLayoutFacts &facts, const ViewerCapture &capture)
{
    return !facts.inboxProject || capture.capture.document.revision >= 1;
}

} // namespace

CentreRow centreRow(const WorkspaceLayoutFacts &facts)
{
    // The order of the tests decides. An open inbox does not cover an open project or a standalone
    // photo, as long as home is not showing.
    if (facts.showingHome && facts.inboxOpen) {
        return CentreRow::inbox;
    }
    if (!facts.showingHome && facts.hasPackage()) {
        return CentreRow::project;
    }
    // A standalone photo needs both the capture and its image path; with either one missing, the
    // choice falls through to the inbox or home.
    if (!facts.showingHome && facts.selectedCapture && facts.imagePath) {
        return CentreRow::standalone;
    }
    // With no tab open the home screen shows without being asked for, so the inbox replaces it
    // there too.
    return facts.inboxOpen ? CentreRow::inbox : CentreRow::home;
}

ProjectArea projectArea(const WorkspaceLayoutFacts &facts)
{
    // An unorganized package matters only while a grid is shown; otherwise it gets the capture
    // view like any other.
    if (!facts.projectGridShown) {
        return ProjectArea::captureView;
    }
    return facts.unorganizedPackage ? ProjectArea::unorganizedGrid : ProjectArea::projectGrid;
}

QList<ViewerCapture> visibleCaptures(const WorkspaceLayoutFacts &facts)
{
    QList<ViewerCapture> visible;
    if (!facts.package) {
        return visible;
    }
    for (const ViewerCapture &capture : facts.package->captures) {
        if (!facts.archivedCaptureIds.contains(capture.capture.id) && isListed(facts, capture)) {
            visible.append(capture);
        }
    }
    return visible;
}

QList<ViewerCapture> archivedCaptures(const WorkspaceLayoutFacts &facts)
{
    QList<ViewerCapture> archived;
    if (!facts.package || !facts.unorganizedPackage || !facts.projectGridShown
        || !facts.cloudProjectRecord) {
        return archived;
    }
    for (const ViewerCapture &capture : facts.package->captures) {
        // This is the opposite of the archive test in visibleCaptures, so no capture lands in both
        // lists.
        if (facts.archivedCaptureIds.contains(capture.capture.id) && isListed(facts, capture)) {
            archived.append(capture);
        }
    }
    return archived;
}

QString unorganizedGridIdentity(const WorkspaceLayoutFacts &facts)
{
    // Signing in changes the identity even when the file is the same. With no account and no
    // package the result is "guest|".
    const QString sha = facts.package ? facts.package->sha256 : QString();
    return facts.accountId.value_or(QStringLiteral("guest")) + u'|' + sha;
}

QString projectGridIdentity(const WorkspaceLayoutFacts &facts)
{
    if (!facts.package) {
        return QString();
    }
    // The generation lets a grid start afresh for the same project and path: "p|a|2" becomes
    // "p|a|3". The file's hash is left out, so new content at the same path does not reset the
    // grid by itself.
    return facts.package->project.id + u'|' + facts.package->path + u'|'
        + QString::number(facts.gridGeneration);
}

QString sharedProjectLine(const QString &projectName)
{
    return projectName + QStringLiteral(" · Skupni projekt · Samo ogled");
}

QString backgroundWorkLine()
{
    return QStringLiteral(
        "Sinhronizacija poteka v ozadju. Fotografije lahko normalno pregleduješ.");
}

QString folderArchiveButtonText(int archivedFolders)
{
    return QStringLiteral("Arhiv map · ") + QString::number(archivedFolders);
}

QString photoArchiveButtonText(int archivedPhotos)
{
    return QStringLiteral("Arhiv fotografij · ") + QString::number(archivedPhotos);
}

} // namespace korvane
