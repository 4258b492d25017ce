#include "editing/drafts/viewer_draft_scope.h"

#include <gtest/gtest.h>

using namespace korvane;

// The key names a folder that other windows and later versions must find again, so it is
// checked against a digest worked out outside the program: sha256sum over the UTF-8 text
// ["lastnik-Žiga","projekt-č","local:c:/uporabniki/šime/načrt €.korvane","window-1"].
TEST(ViewerDraftScopeTest, KeyIsTheDigestOfTheCompactArrayWithTextOutsideAsciiAsItIs)
{
    const ViewerDraftScope scope{ QStringLiteral("lastnik-Žiga"), QStringLiteral("projekt-č"),
        QStringLiteral("local:c:/uporabniki/šime/načrt €.korvane"), QStringLiteral("window-1") };
    EXPECT_EQ(scope.key(),
        QStringLiteral("fd3219d89fc4ebc167c7c63e4d5d3c682aaec4868dd247cfb6c1715586aa41f6"));
}

TEST(ViewerDraftScopeTest, KeyTellsEveryFieldApartAndJsonKeepsTheFieldOrder)
{
    const ViewerDraftScope scope{ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
        QStringLiteral("d") };
    const ViewerDraftScope others[] = {
        { QStringLiteral("x"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d") },
        { QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("c"), QStringLiteral("d") },
        { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("x"), QStringLiteral("d") },
        { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("x") },
    };
    for (const ViewerDraftScope &other : others) {
        EXPECT_NE(other.key(), scope.key());
    }
    EXPECT_EQ(writeJson(scope.toJson()),
        R"({"ownerId":"a","projectId":"b","origin":"c","writerId":"d"})");
}
