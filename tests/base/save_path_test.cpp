/*
 * Drives askForSavePath with scripted dialog answers against a real temporary folder, and checks
 * both the chosen path and the names the dialog was opened on. A name the user gave with its
 * extension is taken as confirmed. Where adding the extension leads to something that already
 * stands, the dialog must open again on that full name, because the user never agreed to replace
 * it.
 */
#include "base/save_path.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// A save dialog that answers from a list and records what it was opened on.
struct ScriptedQuestion
{
    QList<std::optional<QString>> answers;
    QStringList asked;

    // The returned function holds this object by pointer, so the object must outlive it. It
    // answers at once, inside the call, and a used-up list answers as a cancel, which ends a
    // question that keeps being repeated.
    SavePathQuestion question()
    {
        return [this](const QString &suggested, SavePathAnswer answer) {
            asked.append(suggested);
            answer(answers.isEmpty() ? std::nullopt : answers.takeFirst());
        };
    }
};

} // namespace

TEST(SavePathTest, WritesOnlyWhereTheUserConfirmed)
{
    QTemporaryDir folder;
    const QString standing = folder.filePath(QStringLiteral("Gradnje d.o.o.korvane"));
    QFile file(standing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The dots in this name are no extension of ours, so ".korvane" is added and the result is the
    // standing file.
    const QString dotted = folder.filePath(QStringLiteral("Gradnje d.o.o"));
    const QString dangling = folder.filePath(QStringLiteral("Povezava.korvane"));
    // The target is never created. QFile::exists follows links and would report nothing here, yet
    // the name is taken.
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("manjka")), dangling));
    const QString linkName = folder.filePath(QStringLiteral("Povezava"));
    // chopped(7) removes "korvane" and keeps the dot, so the row in capitals tests that letter
    // case doesn't matter: the name is chosen as typed, with no second extension.
    const struct
    {
        const char *what;
        QList<std::optional<QString>> answers;
        QStringList asked; // after the first question, on "Predlog.korvane"
        std::optional<QString> chosen;
    } cases[] = {
        { "cancelled", { std::nullopt }, {}, std::nullopt },
        { "an empty answer", { QString() }, {}, std::nullopt },
        { "the dialog confirmed the whole name", { standing }, {}, standing },
        { "the same name in other letters", { standing.chopped(7) + QStringLiteral("KORVANE") }, {},
            standing.chopped(7) + QStringLiteral("KORVANE") },
        { "nothing stands at the name with the extension",
            { folder.filePath(QStringLiteral("Nova")) }, {},
            folder.filePath(QStringLiteral("Nova.korvane")) },
        { "a file stands there: asked again, cancelled", { dotted, std::nullopt }, { standing },
            std::nullopt },
        { "asked again and confirmed", { dotted, standing }, { standing }, standing },
        { "asked again, the same dotted name again", { dotted, dotted, std::nullopt },
            { standing, standing }, std::nullopt },
        { "a dangling link stands there", { linkName, std::nullopt }, { dangling }, std::nullopt },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.what);
        ScriptedQuestion dialog{ row.answers, {} };
        // Two levels: the outer one stays empty if the callback never runs, while an inner nullopt
        // is a real answer that no path was chosen.
        std::optional<std::optional<QString>> chosen;
        askForSavePath(QStringLiteral("korvane"), QStringLiteral("Predlog.korvane"),
            dialog.question(), [&](const std::optional<QString> &path) { chosen = path; });
        ASSERT_TRUE(chosen.has_value()) << "no answer";
        EXPECT_EQ(*chosen, row.chosen);
        // Answering dotted, dotted and then cancel gives three openings: the suggestion once, then
        // the standing name twice. Repeating the short name doesn't count as consent.
        EXPECT_EQ(dialog.asked, QStringList{ QStringLiteral("Predlog.korvane") } + row.asked);
    }
}
