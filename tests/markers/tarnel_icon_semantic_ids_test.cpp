/*
 * Tests the functions that check and build the text ids under which icons are looked up: the id
 * pattern, the ids and name aliases of rooms, and the door alias made from a digest of the door's
 * properties. The tests share no state; each compares the results for fixed inputs with literal
 * ids.
 */
#include "markers/tarnel_icon_semantic_ids.h"

#include "base/sha256.h"

#include <gtest/gtest.h>

using namespace korvane;

TEST(TarnelIconSemanticIds, ValidIdsFollowThePattern)
{
    // The length limit is 160 characters: "a" and 159 underscores make 160 and pass, one more
    // underscore makes 161 and fails.
    const struct
    {
        QString text;
        bool valid;
    } cases[] = {
        { QStringLiteral("room.kitchen"), true },
        { QStringLiteral("0"), true },
        { QStringLiteral("material.e88a"), true },
        { QStringLiteral("a") + QString(159, u'_'), true },
        { QStringLiteral("a") + QString(160, u'_'), false },
        { QString(), false },
        { QStringLiteral(".room"), false },
        { QStringLiteral("Room"), false },
        { QStringLiteral("room kitchen"), false },
        { QStringLiteral("room/kitchen"), false },
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.text.toStdString());
        EXPECT_EQ(tarnelIconSemanticIdIsValid(testCase.text), testCase.valid);
    }
}

TEST(TarnelIconSemanticIds, RoomIdsAndNameAliases)
{
    EXPECT_EQ(tarnelRoomIconSemanticId(QStringLiteral("kitchen")), QStringLiteral("room.kitchen"));
    EXPECT_EQ(
        tarnelRoomIconSemanticId(QStringLiteral("room.kitchen")), QStringLiteral("room.kitchen"));
    EXPECT_TRUE(tarnelRoomIconIsGeneric(QStringLiteral("generic")));
    EXPECT_TRUE(tarnelRoomIconIsGeneric(QStringLiteral("room.generic")));
    EXPECT_FALSE(tarnelRoomIconIsGeneric(QStringLiteral("room.kitchen")));

    // Outer blanks are dropped, letters are lowered and lose their diacritics, and inner blanks
    // become underscores.
    EXPECT_EQ(tarnelRoomNameAlias(QStringLiteral(" Otroška soba 2 ")),
        QStringLiteral("room.name.otroska_soba_2"));
    // The whole run " -- " gives a single underscore, and the closing exclamation mark gives none.
    EXPECT_EQ(tarnelRoomNameAlias(QStringLiteral("ŽIČNI -- Hodnik!")),
        QStringLiteral("room.name.zicni_hodnik"));
    // With no letter or digit in the name, only the prefix with its dot is left.
    EXPECT_EQ(tarnelRoomNameAlias(QStringLiteral("  ?! ")), QStringLiteral("room.name."));
}

TEST(TarnelIconSemanticIds, DoorVariantIgnoresRotationAndFillsDefaults)
{
    const QString plain = tarnelDoorVariantAlias(Json::object());
    // The digest is taken over exact bytes, so member order, spacing and all six defaults have to
    // match this text.
    const QString expected = QStringLiteral("door.variant.")
        + sha256Hex(QByteArrayLiteral(
            "{\"alignment\":\"center\",\"has_transom\":false,\"opening\":\"left_inward\","
            "\"sidelight\":\"none\",\"sliding_glass\":false,\"type\":\"wrap_frame\"}"));
    EXPECT_EQ(plain, expected);

    // The rotation is left out of the digest, and "yes" is no boolean, so has_transom falls back
    // to false.
    Json turned = { { "type", "wrap_frame" }, { "rotation", 90 }, { "has_transom", "yes" } };
    EXPECT_EQ(tarnelDoorVariantAlias(turned), expected);

    // Here has_transom is a real boolean, the one difference that counts.
    Json other = { { "type", "wrap_frame" }, { "rotation", 90 }, { "has_transom", true } };
    EXPECT_NE(tarnelDoorVariantAlias(other), expected);
}
