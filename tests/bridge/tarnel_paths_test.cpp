/*
 * Runs one path helper under two policies, so that the Windows forms and the portable ones are
 * both tried on whichever system runs the tests. The tables pass plain strings through joining,
 * the absolute check, normalizing, comparing and splitting, and the folders they name need not
 * exist. Comparing and splitting are expected to agree with the normal form, so a change to
 * normalizing can show up in the later tables too.
 */
#include "bridge/store/tarnel_paths.h"

#include <gtest/gtest.h>

namespace korvane::tarnel_paths_test {

using namespace Qt::StringLiterals;

// Both stand at namespace scope because the Case rows further down hold references to them.
const TarnelPaths windows(PathPolicy::windows());
const TarnelPaths posix(PathPolicy::portable());

TEST(TarnelPathsTest, JoinsTheNonEmptyPartsWithTheFormsSeparator)
{
    EXPECT_EQ(windows.join({ u"C:\\Users\\ana\\AppData\\Local"_s, u"Ostrel"_s, u"TarnelKorvane"_s,
                  u"dev"_s }),
        u"C:\\Users\\ana\\AppData\\Local\\Ostrel\\TarnelKorvane\\dev"_s);
    // An empty first part adds no leading separator, so the result is a relative path and not one
    // that starts at a root.
    EXPECT_EQ(windows.join({ QString(), u"Ostrel"_s, u"TarnelKorvane"_s, u"dev"_s }),
        u"Ostrel\\TarnelKorvane\\dev"_s);
    EXPECT_EQ(posix.join({ u"/home/ana/.local/share"_s, u"Ostrel"_s }),
        u"/home/ana/.local/share/Ostrel"_s);
}

TEST(TarnelPathsTest, AbsoluteIsADriveWithASlashOrAShareUnderWindowsAndARootElsewhere)
{
    struct Case
    {
        QString path;
        bool windowsAbsolute;
        bool posixAbsolute;
    };
    // "C:x" and "\x" still depend on a current folder or drive, so neither is absolute. A drive
    // takes either slash, but a share needs its two backslashes, and "1:" fails because a drive is
    // a letter.
    const Case cases[] = {
        { u"C:\\x"_s, true, false },
        { u"c:/x"_s, true, false },
        { u"\\\\server\\share\\x"_s, true, false },
        { u"C:x"_s, false, false },
        { u"\\x"_s, false, false },
        { u"//server/share"_s, false, true },
        { u"/home/ana"_s, false, true },
        { u"1:\\x"_s, false, false },
        { u"Ostrel\\dev"_s, false, false },
        { QString(), false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(windows.isAbsolute(c.path), c.windowsAbsolute);
        EXPECT_EQ(posix.isAbsolute(c.path), c.posixAbsolute);
    }
}

TEST(TarnelPathsTest, NormalizesSlashesDotsAndParentSegments)
{
    struct Case
    {
        const TarnelPaths &paths;
        QString path;
        QString normal;
    };
    // A parent segment cancels the one before it and is dropped at a root, but a relative path
    // keeps what it cannot cancel: in "dev\..\..\x" the first ".." removes "dev" and the second
    // stays, giving "..\x". The root of a share is "\\server\share\" with its last separator.
    // Under the portable policy a backslash is an ordinary character, so "C:\x" is one segment and
    // comes back unchanged.
    const Case cases[] = {
        { windows, u"C:/Local/Ostrel/./dev/requests/a.json"_s,
            u"C:\\Local\\Ostrel\\dev\\requests\\a.json"_s },
        { windows, u"C:\\Local\\x\\..\\dev\\\\requests\\"_s, u"C:\\Local\\dev\\requests"_s },
        { windows, u"C:\\..\\..\\Windows"_s, u"C:\\Windows"_s },
        { windows, u"\\\\server\\share\\..\\..\\x"_s, u"\\\\server\\share\\x"_s },
        { windows, u"\\\\server\\share"_s, u"\\\\server\\share\\"_s },
        { windows, u"C:\\"_s, u"C:\\"_s },
        { windows, u"dev\\..\\..\\x"_s, u"..\\x"_s },
        { posix, u"/home/./ana//x/../.local/share/"_s, u"/home/ana/.local/share"_s },
        { posix, u"/../etc"_s, u"/etc"_s },
        { posix, u"C:\\x"_s, u"C:\\x"_s },
        { posix, u"/"_s, u"/"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(c.paths.normalize(c.path), c.normal);
    }
}

// Without letter case only under Windows: on Linux a folder named in other letters is another
// folder, and would let a request in from outside the private one.
TEST(TarnelPathsTest, ComparesNormalFormsWithoutLetterCaseOnlyUnderWindows)
{
    struct Case
    {
        QString first;
        QString second;
        bool windowsEqual;
        bool posixEqual;
    };
    // The "requests2" row guards against a comparison by prefix, and the last row needs case
    // folding beyond ASCII.
    const Case cases[] = {
        { u"C:\\Local\\Requests"_s, u"c:/local/requests/"_s, true, false },
        { u"/data/Ostrel/requests"_s, u"/data/ostrel/requests"_s, true, false },
        { u"/data/ostrel/./requests"_s, u"/data/ostrel/requests"_s, true, true },
        { u"/data/ostrel/requests"_s, u"/data/ostrel/requests2"_s, false, false },
        { u"C:\\Local\\ČEBELA"_s, u"C:\\Local\\čebela"_s, true, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.first + u" = "_s + c.second).toStdString());
        EXPECT_EQ(windows.equals(c.first, c.second), c.windowsEqual);
        EXPECT_EQ(posix.equals(c.first, c.second), c.posixEqual);
    }
}

TEST(TarnelPathsTest, NamesTheLastSegmentAndItsFolder)
{
    struct Case
    {
        const TarnelPaths &paths;
        QString path;
        QString dirname;
        QString basename;
    };
    // A root is its own folder and has an empty name, while a bare name lies in ".".
    const Case cases[] = {
        { windows, u"C:\\dev\\requests\\a.json"_s, u"C:\\dev\\requests"_s, u"a.json"_s },
        { windows, u"C:/dev/requests/./a.json"_s, u"C:\\dev\\requests"_s, u"a.json"_s },
        { windows, u"C:\\a.json"_s, u"C:\\"_s, u"a.json"_s },
        { windows, u"C:\\"_s, u"C:\\"_s, QString() },
        { windows, u"\\\\server\\share\\a.json"_s, u"\\\\server\\share\\"_s, u"a.json"_s },
        { posix, u"/dev/requests/a.json"_s, u"/dev/requests"_s, u"a.json"_s },
        { posix, u"/a.json"_s, u"/"_s, u"a.json"_s },
        { posix, u"/"_s, u"/"_s, QString() },
        { posix, u"a.json"_s, u"."_s, u"a.json"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(c.paths.dirname(c.path), c.dirname);
        // QString compares null and empty as equal, so either one passes for the name of a root.
        EXPECT_EQ(c.paths.basename(c.path), c.basename);
    }
}

} // namespace korvane::tarnel_paths_test
