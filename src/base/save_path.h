#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace korvane {

// `path` with "." and `extension` at its end; unchanged when it ends so in any letter case.
QString pathWithExtension(const QString &path, const QString &extension);

// What a save dialog answers: the path the user confirmed, or none when the user cancelled.
using SavePathAnswer = std::function<void(const std::optional<QString> &path)>;
// Opens a save dialog on `suggested` (a file name or a whole path) and hands its answer on.
using SavePathQuestion = std::function<void(const QString &suggested, SavePathAnswer answer)>;

// Asks through `question` until the path a save writes is one the user confirmed, and hands
// that path (with the extension) to `chosen`, or none when the user cancelled. A save dialog
// adds its default suffix only to a name without a dot and asks about replacing only the path
// it returns: for "Gradnje d.o.o" it asks nothing and returns that name, while the save would
// write "Gradnje d.o.o.korvane". The answer is taken as it is when it ends with the extension
// or when nothing stands at the path with the extension appended; when something does, the
// dialog is opened again on that whole path, so that its own question about replacing names
// the file that would be replaced.
void askForSavePath(const QString &extension, const QString &suggested, SavePathQuestion question,
    SavePathAnswer chosen);

} // namespace korvane
