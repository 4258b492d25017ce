#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvane {

struct KorvaneCapture;
struct ViewerProjectPackage;

// The names of every file and folder an export writes: names Windows accepts (no forbidden or
// invisible characters, no device names, no trailing dots or blanks, at most 160 UTF-16 units),
// that say something (client, project, room and photo names; camera-style and identifier-like
// labels are skipped) and that never collide within one export, without regard to case. A
// photo's name depends on its place in the whole package, not on which photos are exported.
class ViewerExportFileNames
{
public:
    // Budget of one part of a joined name, of a label and of the output folder stem.
    static constexpr int kPartBudget = 100;
    // Budget of a whole file name, dot and extension included.
    static constexpr int kFileNameBudget = 160;

    // The program's one file-name rule (safeFileNameStem) with blanks for what it replaces:
    // forbidden and invisible characters become blanks, runs of white space one blank, dots
    // and blanks leave both ends, a device name gets a leading underscore, and the text is cut
    // to `maximumLength` units without splitting a surrogate pair (lone surrogates vanish).
    // Throws ArgumentFailure for a budget below 1.
    static QString sanitizeStem(const QString &text, int maximumLength);
    // Trimmed, one leading dot removed, lower case; 1 to 10 of a–z and 0–9, else throws
    // ArgumentFailure "Neveljavna končnica izvoza.".
    static QString extension(const QString &text);
    // The present parts, each sanitised to 100 units, empty and repeated ones (without case)
    // dropped, joined with " - "; `fallback` unchanged when none is left.
    static QString join(const QList<std::optional<QString>> &parts, const QString &fallback);
    // The sanitised label, or none when it is empty or says nothing (a UUID, a camera or
    // picker file name, a long run of hexadecimal digits).
    static std::optional<QString> meaningfulLabel(const std::optional<QString> &text);

    // Client and project name, else "Projekt".
    static QString projectStem(const ViewerProjectPackage &package);
    // A whole-project file: the project stem and `label`, with the extension.
    static QString projectFileName(
        const ViewerProjectPackage &package, const QString &label, const QString &extension);
    // Project, room and photo labels, else "Tloris" for a floor plan and "Fotografija".
    static QString photoStem(const KorvaneCapture &capture, const ViewerProjectPackage *package);
    // One name per capture in the given order, numbered in package order so that a photo is
    // named alike in every export of its package.
    static QStringList photoFileNames(const QList<KorvaneCapture> &captures,
        const QString &extension, const ViewerProjectPackage *package);
    static QString photoFileName(const KorvaneCapture &capture, const QString &extension,
        const ViewerProjectPackage *package);
};

} // namespace korvane
