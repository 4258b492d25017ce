#include "platform/path_policy.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace Qt::StringLiterals;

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

TEST(PathPolicyTest, IdentityIgnoresCaseOnlyUnderWindows)
{
    const QString path = u"C:\\Photos\\Room.KORVANE"_s;
    EXPECT_EQ(PathPolicy::windows().identity(path), u"c:\\photos\\room.korvane"_s);
    EXPECT_EQ(PathPolicy::portable().identity(path), path);
    EXPECT_EQ(PathPolicy::windows().separator(), u'\\');
    EXPECT_EQ(PathPolicy::portable().separator(), u'/');
#ifdef _WIN32
    EXPECT_EQ(PathPolicy::native(), PathPolicy::windows());
#else
    EXPECT_EQ(PathPolicy::native(), PathPolicy::portable());
#endif
}
