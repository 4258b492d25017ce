/*
 * Checks two string rules: how a Slovene room name is reduced to an icon id, and which SVG texts
 * are accepted for a room icon. Both tests run a table and put the case in the trace, so a failure
 * names its row. The first rule ends in "generic" for a name it does not know; the second answers
 * only yes or no.
 */
#include "markers/viewer_room_icon_names.h"

#include <gtest/gtest.h>

using namespace korvane;

TEST(ViewerRoomIconNames, RoomNamesGiveTheirIcon)
{
    // Floor names, leading numbers, letter case and extra spaces drop out before the lookup. A
    // trailing number matters only where it selects an icon: "Otroška soba 2" and "Otroška soba 3"
    // have their own, "Otroška soba 4" falls back to the plain children's room, and "Kuhinja 2" is
    // just the kitchen.
    const struct
    {
        const char16_t *name;
        const char *id;
    } cases[] = {
        { u"Pritličje: Kuhinja 2", "kitchen" },
        { u"2. Spalnica", "bedroom" },
        { u"Otroška soba 2", "childrens_room_2" },
        { u"Otroška soba 3", "childrens_room_3" },
        { u"Otroška soba 4", "childrens_room" },
        { u"Dnevna soba I. nadstropje", "living_room" },
        { u"Atelje", "generic" },
        { u"I. nadstropje: Kuhinja", "kitchen" },
        { u"I nadstropje · Kopalnica", "bathroom" },
        { u"1. nadstropje: Kuhinja",
            "generic" }, // only the number goes, "nadstropje: kuhinja" stays
        { u"Kuhinja 1. nadstropje", "kitchen" },
        { u"Klet: Pralnica", "laundry" },
        { u"  POD   STOPNIŠČEM ", "under_stairs" },
        { u"3) WC", "wc" },
        { u"Najstniška soba", "teen_room" },
        { u"Tloris", "floor_plan" },
        { u"", "generic" },
    };
    for (const auto &testCase : cases) {
        const QString name = QString::fromUtf16(testCase.name);
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(viewerRoomIconId(name).toStdString(), testCase.id);
    }
    // The part before the separator and the number go, and the rest is lower-cased.
    EXPECT_EQ(normalizedViewerRoomName(QStringLiteral("Mansarda · 2. Shramba")),
        QStringLiteral("shramba"));
}

TEST(ViewerRoomIconNames, OnlyPlainSquareSvgIsSafe)
{
    const QString head =
        QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\">");
    const QString tail = QStringLiteral("</svg>");
    // Together with the root svg these make exactly 256 elements, the most that is accepted; one
    // more g is refused.
    const QString many = QStringLiteral("<g/>").repeated(255);
    // The check leans towards refusal: a title that merely contains the word image, a plain
    // comment and an XML declaration all fail, though none of them draws anything.
    const struct
    {
        const char *name;
        QString text;
        bool safe;
    } cases[] = {
        { "plain path", head + QStringLiteral("<path d=\"M1 1h22v22H1z\"/>") + tail, true },
        { "title and desc",
            head + QStringLiteral("<title>a</title><desc>b</desc><circle r=\"2\"/>") + tail, true },
        { "256 elements", head + many + tail, true },
        { "257 elements", head + many + QStringLiteral("<g/>") + tail, false },
        { "48 unit view box",
            QString(head).replace(QStringLiteral("24 24"), QStringLiteral("48 48")) + tail, false },
        { "url reference", head + QStringLiteral("<path fill=\"url(#a)\" d=\"M1 1z\"/>") + tail,
            false },
        { "style attribute", head + QStringLiteral("<path style=\"fill:red\" d=\"M1 1z\"/>") + tail,
            false },
        { "the word image in text", head + QStringLiteral("<title>image</title>") + tail, false },
        { "comment", head + QStringLiteral("<!-- x -->") + tail, false },
        { "processing instruction", QStringLiteral("<?xml version=\"1.0\"?>") + head + tail,
            false },
        { "event handler", head + QStringLiteral("<path onclick = \"x\" d=\"M1 1z\"/>") + tail,
            false },
        { "unlisted element", head + QStringLiteral("<text>a</text>") + tail, false },
        { "prefixed element", head + QStringLiteral("<svg:path d=\"M1 1z\"/>") + tail, false },
        { "not well formed", head + QStringLiteral("<path d=\"M1 1z\">") + tail, false },
        { "root not svg", QStringLiteral("<g viewBox=\"0 0 24 24\"><svg/></g>"), false },
        { "no svg", QStringLiteral("viewBox=\"0 0 24 24\""), false },
        { "too long", head + QString(32768, QLatin1Char(' ')) + tail, false },
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(isSafeViewerRoomSvg(testCase.text), testCase.safe);
    }
}
