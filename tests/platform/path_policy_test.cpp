/*
 * Checks the rules for reading path text under Windows and portable conventions. A policy is a
 * value chosen by the caller, and it works on the text alone, so both forms are tested on any
 * system with paths that need not exist. Three questions build on one another: whether a path is
 * absolute, what it becomes against a working folder, and which identity it has once cleaned. The
 * inside-a-folder test compares identities and not the spellings it was given.
 */
#include "platform/path_policy.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace Qt::StringLiterals;

// The same text can be absolute under one form and relative under the other. Windows needs a drive
// with a slash after it, or a double slash at the start; the portable form needs a leading forward
// slash. Leading blanks are not trimmed, so "  /home/a.jpg" is relative under both.
TEST(PathPolicyTest, AbsolutePathsUnderEachForm)
{
    struct Case
    {
        QString path;
        bool windows;
        bool portable;
    };
    const Case cases[] = {
        { u"C:\\photos\\a.jpg"_s, true, false },
        { u"c:/photos/a.jpg"_s, true, false },
        { u"\\\\server\\share\\a.jpg"_s, true, false },
        { u"//server/share/a.jpg"_s, true, true },
        { u"/home/a.jpg"_s, false, true },
        { u"\\photos\\a.jpg"_s, false, false }, // rooted, but on which drive is the caller's
        { u"C:a.jpg"_s, false, false },
        { u"a.jpg"_s, false, false },
        { u"  /home/a.jpg"_s, false, false },
        { QString(), false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(PathPolicy::windows().isAbsolute(c.path), c.windows);
        EXPECT_EQ(PathPolicy::portable().isAbsolute(c.path), c.portable);
    }
}

// Only joins and does not clean: "../a.jpg" in "/work/" stays "/work/../a.jpg", and a forward
// slash inside a Windows path is kept. An absolute path ignores the working folder. A rooted
// Windows path borrows just the drive or share, so "\x.jpg" in "D:\work" becomes "D:\x.jpg". No
// separator is doubled when the folder already ends with one.
TEST(PathPolicyTest, AbsoluteFormAgainstWorkingFolder)
{
    struct Case
    {
        PathPolicy policy;
        QString path;
        QString workingDir;
        QString expected;
    };
    const Case cases[] = {
        { PathPolicy::windows(), u"a.jpg"_s, u"C:\\work"_s, u"C:\\work\\a.jpg"_s },
        { PathPolicy::windows(), u"sub/a.jpg"_s, u"C:\\work\\"_s, u"C:\\work\\sub/a.jpg"_s },
        { PathPolicy::windows(), u"C:/x.jpg"_s, u"D:\\work"_s, u"C:/x.jpg"_s },
        { PathPolicy::windows(), u"\\x.jpg"_s, u"D:\\work"_s, u"D:\\x.jpg"_s },
        { PathPolicy::windows(), u"\\x.jpg"_s, u"\\\\srv\\share\\work"_s,
            u"\\\\srv\\share\\x.jpg"_s },
        { PathPolicy::portable(), u"a.jpg"_s, u"/work"_s, u"/work/a.jpg"_s },
        { PathPolicy::portable(), u"../a.jpg"_s, u"/work/"_s, u"/work/../a.jpg"_s },
        { PathPolicy::portable(), u"a.jpg"_s, u"/"_s, u"/a.jpg"_s },
        { PathPolicy::portable(), u"/x/a.jpg"_s, u"/work"_s, u"/x/a.jpg"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.path + u" in "_s + c.workingDir).toStdString());
        EXPECT_EQ(c.policy.absolute(c.path, c.workingDir), c.expected);
    }
}

// Every spelling of one file gives one identity: "." and ".." segments, doubled and trailing
// separators, and under Windows either slash.
TEST(PathPolicyTest, IdentityIsTheCleanedPath)
{
    struct Case
    {
        PathPolicy policy;
        QString path;
        QString identity;
    };
    const PathPolicy windows = PathPolicy::windows();
    const PathPolicy portable = PathPolicy::portable();
    // A ".." removes the segment before it but never climbs above a root, and a Windows share
    // counts as root: "//server/share/../x/a.jpg" keeps its share. A relative path has no root to
    // stop at, so "a/../../b.jpg" keeps the surplus and gives "../b.jpg". "C:a\..\b.jpg" stays
    // relative to its drive. Names that merely contain dots, such as "..a", are ordinary segments.
    const Case cases[] = {
        { portable, u"/work/./Vzorec.korvane"_s, u"/work/Vzorec.korvane"_s },
        { portable, u"/work/sub/../Vzorec.korvane"_s, u"/work/Vzorec.korvane"_s },
        { portable, u"/work//sub///a.jpg"_s, u"/work/sub/a.jpg"_s },
        { portable, u"/work/sub/"_s, u"/work/sub"_s },
        { portable, u"/../a.jpg"_s, u"/a.jpg"_s }, // nothing lies above the root
        { portable, u"/"_s, u"/"_s },
        { portable, u"a/../../b.jpg"_s, u"../b.jpg"_s },
        { portable, u"./"_s, u"."_s },
        { portable, u"/work/..a/b..jpg"_s, u"/work/..a/b..jpg"_s },
        { portable, u"C:\\x\\..\\a.jpg"_s, u"C:\\x\\..\\a.jpg"_s }, // one name here
        { windows, u"C:/Work/./sub/../Vzorec.korvane"_s, u"c:\\work\\vzorec.korvane"_s },
        { windows, u"C:\\Work\\\\a.jpg"_s, u"c:\\work\\a.jpg"_s },
        { windows, u"C:\\..\\a.jpg"_s, u"c:\\a.jpg"_s },
        { windows, u"C:\\"_s, u"c:\\"_s },
        { windows, u"C:a\\..\\b.jpg"_s, u"c:b.jpg"_s },
        { windows, u"//server/share/../x/a.jpg"_s, u"\\\\server\\share\\x\\a.jpg"_s },
        { windows, u"\\\\server\\share\\"_s, u"\\\\server\\share"_s },
        { windows, u"\\x\\.\\a.jpg"_s, u"\\x\\a.jpg"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(c.policy.identity(c.path), c.identity);
    }
    // No path has no identity, unlike "./", which names the current folder and gives ".".
    EXPECT_EQ(portable.identity(QString()), QString());
}

TEST(PathPolicyTest, InsideAFolderByIdentity)
{
    const PathPolicy windows = PathPolicy::windows();
    const PathPolicy portable = PathPolicy::portable();
    // A trailing separator on the folder makes no difference, because both sides are cleaned
    // before they are compared.
    EXPECT_TRUE(portable.isInside(u"/cache/a/b.partial"_s, u"/cache"_s));
    EXPECT_TRUE(portable.isInside(u"/cache/a/b.partial"_s, u"/cache/"_s));
    // The root's identity already ends with a separator. Adding another before comparing prefixes
    // would look for "//" and miss "/a.jpg"; "C:\" below is the same case.
    EXPECT_TRUE(portable.isInside(u"/a.jpg"_s, u"/"_s));
    // A folder is not inside itself.
    EXPECT_FALSE(portable.isInside(u"/cache"_s, u"/cache/"_s));
    // The match has to end at a segment boundary: "/cachex" begins with the same letters as
    // "/cache" but is a different folder.
    EXPECT_FALSE(portable.isInside(u"/cachex/a"_s, u"/cache"_s));
    // Cleans to "/etc/a", so a path that starts in the folder and climbs out of it is outside.
    EXPECT_FALSE(portable.isInside(u"/cache/../etc/a"_s, u"/cache"_s));
    EXPECT_FALSE(portable.isInside(u"/Cache/a"_s, u"/cache"_s));
    EXPECT_TRUE(windows.isInside(u"c:/CACHE/a"_s, u"C:\\cache"_s));
    EXPECT_TRUE(windows.isInside(u"C:\\a"_s, u"C:\\"_s));
    EXPECT_FALSE(windows.isInside(u"C:\\cachex\\a"_s, u"C:\\cache"_s));
}

TEST(PathPolicyTest, IdentityIgnoresCaseOnlyUnderWindows)
{
    const QString path = u"C:\\Photos\\Room.KORVANE"_s;
    EXPECT_EQ(PathPolicy::windows().identity(path), u"c:\\photos\\room.korvane"_s);
    // To the portable form this is one file name containing backslashes, so nothing is split,
    // cleaned or lowered in case.
    EXPECT_EQ(PathPolicy::portable().identity(path), path);
    EXPECT_EQ(PathPolicy::windows().separator(), u'\\');
    EXPECT_EQ(PathPolicy::portable().separator(), u'/');
#ifdef _WIN32
    // The native policy is fixed by the platform the code is built for, so each build can check
    // only its own branch.
    EXPECT_EQ(PathPolicy::native(), PathPolicy::windows());
#else
    EXPECT_EQ(PathPolicy::native(), PathPolicy::portable());
#endif
}
