/*
 * Checks how the per-user data folder is derived from environment variables. The Windows and the
 * portable rules are separate factories that take an environment as a value, so both run on any
 * system and no test changes the real process environment. A folder that cannot be determined is
 * an empty optional, and that emptiness carries through to the folder derived from it.
 */
#include "platform/app_paths.h"

#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace korvane;
using namespace Qt::StringLiterals;

namespace {

// Starts from an empty environment, so variables set on the machine that runs the tests cannot
// leak in.
QProcessEnvironment environmentOf(const std::vector<std::pair<QString, QString>> &variables)
{
    QProcessEnvironment environment;
    for (const auto &[name, value] : variables) {
        environment.insert(name, value);
    }
    return environment;
}

} // namespace

// The Windows form looks at LOCALAPPDATA alone. The portable form tries LOCALAPPDATA, then
// XDG_DATA_HOME, then HOME with /.local/share added. A blank value counts as unset, and a relative
// XDG_DATA_HOME is passed over: "xdg" with HOME "/home/ana/" gives the folder under HOME, without
// a doubled slash.
TEST(AppPathsTest, LocalAppDataFolderOfEachForm)
{
    struct Case
    {
        const char *name;
        std::vector<std::pair<QString, QString>> variables;
        std::optional<QString> windows;
        std::optional<QString> portable;
    };
    const QString localAppData = u"C:\\Users\\ana\\AppData\\Local"_s;
    const Case cases[] = {
        { "nothing set", {}, std::nullopt, std::nullopt },
        { "LOCALAPPDATA wins",
            { { u"LOCALAPPDATA"_s, localAppData }, { u"XDG_DATA_HOME"_s, u"/xdg"_s },
                { u"HOME"_s, u"/home/ana"_s } },
            localAppData, localAppData },
        { "blank LOCALAPPDATA",
            { { u"LOCALAPPDATA"_s, u" \t"_s }, { u"XDG_DATA_HOME"_s, u"/xdg"_s } }, std::nullopt,
            u"/xdg"_s },
        { "empty LOCALAPPDATA", { { u"LOCALAPPDATA"_s, QString() }, { u"HOME"_s, u"/home/ana"_s } },
            std::nullopt, u"/home/ana/.local/share"_s },
        { "XDG data home", { { u"XDG_DATA_HOME"_s, u"/xdg"_s }, { u"HOME"_s, u"/home/ana"_s } },
            std::nullopt, u"/xdg"_s },
        { "relative XDG data home is ignored",
            { { u"XDG_DATA_HOME"_s, u"xdg"_s }, { u"HOME"_s, u"/home/ana/"_s } }, std::nullopt,
            u"/home/ana/.local/share"_s },
        { "blank HOME", { { u"HOME"_s, u"  "_s } }, std::nullopt, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QProcessEnvironment environment = environmentOf(c.variables);
        EXPECT_EQ(AppPaths::fromWindowsEnvironment(environment).localAppDataDir(), c.windows);
        EXPECT_EQ(AppPaths::fromPortableEnvironment(environment).localAppDataDir(), c.portable);
    }
}

TEST(AppPathsTest, UserDataFolderJoinsVendorAndApp)
{
    const QProcessEnvironment environment =
        environmentOf({ { u"LOCALAPPDATA"_s, u"C:\\Users\\ana\\AppData\\Local"_s } });
    // The two names are joined with the separator of the form that was asked for, not that of the
    // system running the test.
    EXPECT_EQ(AppPaths::fromWindowsEnvironment(environment).userDataDir(),
        u"C:\\Users\\ana\\AppData\\Local\\Ostrel\\KorvaneViewerDev"_s);
    EXPECT_EQ(AppPaths::fromPortableEnvironment(environmentOf({ { u"HOME"_s, u"/home/ana"_s } }))
                  .userDataDir(),
        u"/home/ana/.local/share/Ostrel/KorvaneViewerDev"_s);
    // With no base folder there is no user folder either, rather than a path made of the two names
    // alone.
    EXPECT_EQ(AppPaths(PathPolicy::windows(), std::nullopt).userDataDir(), std::nullopt);
}

TEST(AppPathsTest, SystemFormFollowsThisSystem)
{
    // Only the policy is compared, because the folder itself depends on the machine.
    EXPECT_EQ(AppPaths::system().pathPolicy(), PathPolicy::native());
}
