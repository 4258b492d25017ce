/*
 * Provides the basis for the structure editor's operations: ids and times from replaceable
 * sources, walks over the folder tree, and small capture and text helpers. The tree walks are
 * static and work on a flat list linked by parent ids, so they must cope with any list order and
 * with loops. Only ids and times depend on the editor's own state.
 */
#include "floorplans/structure/viewer_project_structure_editor.h"

#include "base/text.h"
#include "floorplans/structure/structure_rules_p.h"
#include "floorplans/structure/structure_texts.h"

#include <QRandomGenerator>

#include <array>

namespace korvane {

using namespace structureRules;

// An empty std::function tests false and would throw when called, so the defaults replace it here
// and later calls need no check.
ViewerProjectStructureEditor::ViewerProjectStructureEditor(IdSource idSource, Clock clock)
    : m_idSource(idSource ? std::move(idSource) : IdSource(&ViewerProjectStructureEditor::uuidV4))
    , m_clock(clock ? std::move(clock) : Clock(&Instant::now))
{
}

// Each call reads the clock again; an operation that wants one time on all its records must keep
// the result.
Instant ViewerProjectStructureEditor::now() const
{
    return m_clock().toUtc();
}

QString ViewerProjectStructureEditor::newId() const
{
    return m_idSource();
}

QString ViewerProjectStructureEditor::uuidV4()
{
    std::array<quint32, 4> words;
    // The system generator reads the operating system's secure random source.
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    std::array<quint8, 16> bytes;
    for (int index = 0; index < 16; ++index) {
        // Takes four bytes from each word, lowest first: byte 5 is bits 8 to 15 of word 1.
        bytes[index] = quint8(words[index / 4] >> (8 * (index % 4)));
    }
    // Only the high four bits are replaced, so 0xAB becomes 0x4B.
    bytes[6] = quint8((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = quint8((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    QString text;
    text.reserve(36);
    for (int index = 0; index < 16; ++index) {
        // Dashes go before bytes 4, 6, 8 and 10; with 32 hex digits that makes the 36 characters
        // reserved.
        if (index == 4 || index == 6 || index == 8 || index == 10) {
            text += QLatin1Char('-');
        }
        text += QStringLiteral("%1").arg(bytes[index], 2, 16, QLatin1Char('0'));
    }
    return text;
}

int ViewerProjectStructureEditor::folderDepth(
    const KorvaneFolder &folder, const QList<KorvaneFolder> &folders)
{
    int depth = folder.isProjectRoot ? 0 : 1;
    // Starting with the folder itself catches a folder that is its own parent; without this set a
    // loop would never end.
    QSet<QString> seen{ folder.id };
    std::optional<QString> parentId = folder.parentFolderId;
    while (parentId) {
        const KorvaneFolder *parent = folderById(folders, *parentId);
        if (!parent || seen.contains(parent->id)) {
            refuse(structureTexts::brokenTree);
        }
        seen.insert(parent->id);
        // The root adds nothing: for root, A, B the depth of B is 2.
        if (!parent->isProjectRoot) {
            ++depth;
        }
        parentId = parent->parentFolderId;
    }
    return depth;
}

QSet<QString> ViewerProjectStructureEditor::folderBranch(
    const QString &folderId, const QList<KorvaneFolder> &folders)
{
    QSet<QString> branch{ folderId };
    bool added = true;
    // A child may be listed before its parent, so passes repeat until one adds nothing. Each id
    // enters once, so loops end too.
    while (added) {
        added = false;
        for (const KorvaneFolder &folder : folders) {
            if (folder.parentFolderId && branch.contains(*folder.parentFolderId)
                && !branch.contains(folder.id)) {
                branch.insert(folder.id);
                added = true;
            }
        }
    }
    return branch;
}

void ViewerProjectStructureEditor::requireEditableBranch(
    const QSet<QString> &branch, const QList<KorvaneFolder> &folders)
{
    for (const KorvaneFolder &folder : folders) {
        if (branch.contains(folder.id) && isSiblingManaged(folder)) {
            refuse(structureTexts::siblingManaged);
        }
    }
}

ViewerCapture ViewerProjectStructureEditor::withCapture(
    const ViewerCapture &opened, const KorvaneCapture &capture)
{
    ViewerCapture result = opened;
    result.capture = capture;
    return result;
}

QString ViewerProjectStructureEditor::bounded(const QString &text, qsizetype maxLength)
{
    // Trimming comes first so that leading blanks do not use up the allowed length.
    return cutText(trimmedText(text), maxLength);
}

} // namespace korvane
