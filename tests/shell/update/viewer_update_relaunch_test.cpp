/*
 * Checks how the update service chooses the file paths carried over a relaunch and how it reads
 * them back from a relaunch file. Each case builds its own service through one helper, which
 * supplies path rules, working folder, update folder and session value, so nothing depends on the
 * machine's environment. The first two tests work on strings alone. The last one writes real files
 * into a temporary folder and looks at both the returned paths and whether the file is still there
 * afterwards.
 */
#include "shell/update/viewer_update_service.h"

#include "shell/update/viewer_update_relaunch_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;

// Answers the environment lookup from the given session text, and with an empty string for other
// names. Leaving the session out therefore stands for a start without a relaunch. Folder and
// session are captured by value, so the callbacks stay valid after this function returns.
ViewerUpdateServiceOptions relaunchOptions(
    PathPolicy policy, const QString &folder, const QString &session = {})
{
    ViewerUpdateServiceOptions options;
    options.pathPolicy = policy;
    options.workingDir = policy.isWindows() ? u"C:\\work"_s : u"/work"_s;
    options.updateFolder = [folder] { return folder; };
    options.environmentValue = [session](const QString &name) {
        return name == u"KORVANE_VIEWER_UPDATE_SESSION"_s ? session : QString();
    };
    return options;
}

TEST(RelaunchPathsTest, RulesKeepTheFirstOpenableDistinctPaths)
{
    // The limit is 32 paths, taken from the front: of project-0 to project-39, project-0 to
    // project-31 stay in their order.
    QStringList forty;
    QStringList firstThirtyTwo;
    for (int at = 0; at < 40; ++at) {
        forty.append(u"/p/project-%1.korvane"_s.arg(at));
        if (at < 32) {
            firstThirtyTwo.append(forty.constLast());
        }
    }
    struct Case
    {
        const char *name;
        PathPolicy policy;
        QStringList given;
        QStringList kept;
    };
    // Order counts, since the first spelling of a duplicate is the one kept. Only the last
    // extension decides, so e.jpg.txt goes, and jpe is refused although JPEG is accepted in any
    // case. The relative x/a.png is joined to /work before duplicates are looked for, so it and
    // /work/x/a.png leave one entry. The overlong path has 1 + 32767 + 4 = 32772 characters, and
    // dropping it does not affect the path after it.
    const Case cases[] = {
        { "forty paths", PathPolicy::portable(), forty, firstThirtyTwo },
        { "case twins under Windows", PathPolicy::windows(),
            { u"C:\\P\\Kitchen.KORVANE"_s, u"c:\\p\\kitchen.korvane"_s, u"C:\\p\\b.jpg"_s },
            { u"C:\\P\\Kitchen.KORVANE"_s, u"C:\\p\\b.jpg"_s } },
        { "case twins elsewhere are two files", PathPolicy::portable(),
            { u"/p/Kitchen.korvane"_s, u"/p/kitchen.korvane"_s },
            { u"/p/Kitchen.korvane"_s, u"/p/kitchen.korvane"_s } },
        { "file kinds", PathPolicy::portable(),
            { u"/p/report.pdf"_s, u"/p/a.JPEG"_s, u"/p/b.jpe"_s, u"/p/c.png"_s, u"/p/d.webp"_s,
                u"/p/e.jpg.txt"_s, u"/p/f.korvane"_s },
            { u"/p/a.JPEG"_s, u"/p/c.png"_s, u"/p/d.webp"_s, u"/p/f.korvane"_s } },
        { "relative paths become absolute", PathPolicy::portable(),
            { u"x/a.png"_s, u"/work/x/a.png"_s }, { u"/work/x/a.png"_s } },
        { "too long", PathPolicy::portable(),
            { u"/"_s + QString(32'767, u'a') + u".png"_s, u"/p/ok.png"_s }, { u"/p/ok.png"_s } },
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.name);
        ViewerUpdateService service(relaunchOptions(entry.policy, u"/tmp/u"_s));
        EXPECT_EQ(service.sanitizeRelaunchPaths(entry.given), entry.kept);
    }
}

TEST(RelaunchPathsTest, DirectChildCompares)
{
    // A closing slash on the folder makes no difference, but a folder in between does:
    // /u/sub/relaunch-1-2.json is below /u without being its direct child. Case is ignored under
    // the Windows rules alone, so /U and /u are different folders under the portable ones.
    const std::tuple<PathPolicy, QString, QString, bool> cases[] = {
        { PathPolicy::portable(), u"/u/relaunch-1-2.json"_s, u"/u"_s, true },
        { PathPolicy::portable(), u"/u/relaunch-1-2.json"_s, u"/u/"_s, true },
        { PathPolicy::portable(), u"/u/sub/relaunch-1-2.json"_s, u"/u"_s, false },
        { PathPolicy::portable(), u"/U/relaunch-1-2.json"_s, u"/u"_s, false },
        { PathPolicy::windows(), u"C:\\Temp\\U\\relaunch-1-2.json"_s, u"c:\\temp\\u"_s, true },
        { PathPolicy::windows(), u"C:\\Temp\\relaunch-1-2.json"_s, u"C:\\Temp\\U"_s, false },
    };
    for (const auto &[policy, file, folder, child] : cases) {
        ViewerUpdateService service(relaunchOptions(policy, folder));
        EXPECT_EQ(service.isDirectChild(file, folder), child) << file.toStdString();
    }
}

TEST(RelaunchPathsTest, ConsumingReadsOnceAndRefusesStrangers)
{
    QTemporaryDir temporary;
    const QString folder = temporary.filePath(u"updates"_s);
    // Opening a file for writing does not create missing folders, so the update folder has to
    // exist first.
    QDir().mkpath(folder);
    // The name here is a proper one, so nothing but the location can be the reason for refusing
    // this file; for the misnamed one below it is the other way round.
    const QString outside = temporary.filePath(u"relaunch-1-2.json"_s);
    const QString inside = QDir(folder).filePath(u"relaunch-1-2.json"_s);
    const QString misnamed = QDir(folder).filePath(u"session-1-2.json"_s);
    QStringList thirtyThree;
    for (int at = 0; at < 33; ++at) {
        thirtyThree.append(u"/p/%1.png"_s.arg(at));
    }
    // The pdf passes as JSON but not as a file kind. That the valid case returns a.korvane alone
    // shows that paths read from the file go through the same filter as others.
    const QByteArray valid = relaunchFileContent({ u"/p/a.korvane"_s, u"/p/b.pdf"_s });
    struct Case
    {
        const char *name;
        QString session;
        QByteArray content;
        QStringList paths;
        // A file refused for its place or name is left untouched, as it may belong to someone
        // else. One that passes both is removed even when its content is unusable, so a later
        // start does not meet it again.
        bool fileStays;
    };
    // Bad content voids the whole file: 33 paths are not cut to 32, and the number 5 also takes
    // the good /p/a.png with it. In the oversized case blanks follow valid JSON, which the format
    // allows, so size is what refuses it.
    const Case cases[] = {
        { "valid", inside, valid, { u"/p/a.korvane"_s }, false },
        { "outside the update folder", outside, valid, {}, true },
        { "another name", misnamed, valid, {}, true },
        { "thirty-three paths", inside, relaunchFileContent(thirtyThree), {}, false },
        { "a number among the paths", inside, R"({"schemaVersion":1,"paths":["/p/a.png",5]})", {},
            false },
        { "schema 2", inside, R"({"schemaVersion":2,"paths":[]})", {}, false },
        { "not JSON", inside, "{", {}, false },
        { "too large", inside, valid + QByteArray(65'537, ' '), {}, false },
        { "no session", QString(), valid, {}, true },
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.name);
        // Without a session the file is still written at the usual place, to show that the service
        // does not go looking for it by itself.
        const QString file = entry.session.isEmpty() ? inside : entry.session;
        QFile write(file);
        ASSERT_TRUE(write.open(QIODevice::WriteOnly));
        write.write(entry.content);
        // Closing flushes the content to disk before the service opens the same file.
        write.close();
        ViewerUpdateService service(relaunchOptions(PathPolicy::portable(), folder, entry.session));
        EXPECT_EQ(service.consumeRelaunchPaths(), entry.paths);
        EXPECT_EQ(QFile::exists(file), entry.fileStays);
        // Clears what a refused case left behind, so the next one starts without it; for a file
        // already consumed this does nothing.
        QFile::remove(file);
    }
}

} // namespace
} // namespace korvane
