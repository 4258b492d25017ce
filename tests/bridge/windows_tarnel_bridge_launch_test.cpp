/*
 * Checks that a command line becomes a launch only when it is exactly two arguments, the switch
 * and then the request's path. The background form of the switch gives the same path with the flag
 * set. The switch has to match to the letter: other case, a leading space, swapped order or a
 * missing or extra argument gives nullopt.
 */
#include "bridge/windows_tarnel_bridge_launch.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace Qt::StringLiterals;

TEST(WindowsTarnelBridgeLaunchTest, OnlyExactlyTheSwitchAndARequest)
{
    struct Case
    {
        QStringList arguments;
        std::optional<WindowsTarnelBridgeLaunch> expected;
    };
    const QString request = u"C:\\Users\\ana\\AppData\\Local\\Temp\\request.json"_s;
    const Case cases[] = {
        { { u"--tarnel-bridge"_s, request }, WindowsTarnelBridgeLaunch{ request, false } },
        { { u"--tarnel-bridge-background"_s, request },
            WindowsTarnelBridgeLaunch{ request, true } },
        { { u"--tarnel-bridge"_s }, std::nullopt },
        { { u"--tarnel-bridge"_s, request, u"extra"_s }, std::nullopt },
        { { request, u"--tarnel-bridge"_s }, std::nullopt },
        { { u"--TARNEL-BRIDGE"_s, request }, std::nullopt },
        { { u" --tarnel-bridge"_s, request }, std::nullopt },
        { {}, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        EXPECT_EQ(WindowsTarnelBridgeLaunch::fromArguments(c.arguments), c.expected);
    }
}
