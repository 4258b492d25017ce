/*
 * Compares each dialog answer with the path that carries the extension, and asks again while
 * adding it leads to a path already taken.
 */
#include "base/save_path.h"

#include <QFileInfo>

namespace korvane {

QString pathWithExtension(const QString &path, const QString &extension)
{
    const QString ending = u'.' + extension;
    return path.endsWith(ending, Qt::CaseInsensitive) ? path : path + ending;
}

void askForSavePath(const QString &extension, const QString &suggested, SavePathQuestion question,
    SavePathAnswer chosen)
{
    // Building the lambda moves `question` away, so the call itself goes through a copy.
    const SavePathQuestion ask = question;
    ask(suggested,
        [extension, question = std::move(question), chosen = std::move(chosen)](
            const std::optional<QString> &answer) {
            if (!answer || answer->isEmpty()) {
                chosen(std::nullopt);
                return;
            }
            const QString path = pathWithExtension(*answer, extension);
            const QFileInfo standing(path);
            // A dangling link counts too: a save would replace the link itself.
            if (path != *answer && (standing.exists() || standing.isSymLink())) {
                // This round suggests a path that already has the extension, so confirming it
                // unchanged makes `path` equal the answer and ends the asking.
                askForSavePath(extension, path, question, chosen);
                return;
            }
            chosen(path);
        });
}

} // namespace korvane
