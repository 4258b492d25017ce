/*
 * Reads projects with few or many keys and checks the defaults, the written form and the copies.
 * Unlike folders, a project writes its optional keys even when they are empty. Times may change
 * their form between reading and writing, but not the moment they stand for.
 */
#include "model/korvane_project.h"

#include "record_test_helpers.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;

TEST(KorvaneProject, ReadsMissingOptionalKeysAsEmptyAndWritesEveryKey)
{
    const KorvaneProject project = KorvaneProject::fromJson(json(
        R"({"id":"p1","name":"Hiša","createdAt":"2024-03-01T10:00:00.000Z","updatedAt":"2024-03-02T10:00:00.000Z"})"));
    EXPECT_EQ(project.address, QString());
    EXPECT_EQ(project.clientName, QString());
    EXPECT_TRUE(project.tags.isEmpty());
    EXPECT_TRUE(project.floorLevels.isEmpty());
    // One check for three flags: it fails as soon as any of them is true.
    EXPECT_FALSE(project.isFavorite || project.isArchived || project.isInbox);
    EXPECT_EQ(writeJson(project.toJson()),
        R"({"id":"p1","name":"Hiša","createdAt":"2024-03-01T10:00:00.000Z","updatedAt":"2024-03-02T10:00:00.000Z",)"
        R"("address":"","clientName":"","notes":"","tags":[],"floorLevels":[],"isFavorite":false,"isArchived":false,"isInbox":false})");
}

TEST(KorvaneProject, RoundTripsFloorLevelsAndKeepsTheMomentOfTimes)
{
    // 12:00 at +02:00 is 10:00 UTC, the moment compared below. The first floor level has no
    // sortOrder and must get 0.
    const Json source = json(
        R"({"id":"p1","name":"P","createdAt":"2024-03-01T12:00:00+02:00","updatedAt":"2024-03-01T10:00:00.123456Z",
            "tags":["a","b"],"isInbox":true,
            "floorLevels":[{"id":"f1","name":"Pritličje"},{"id":"f2","name":"Nadstropje","sortOrder":1}]})");
    const KorvaneProject project = KorvaneProject::fromJson(source);
    EXPECT_FALSE(project.createdAt.isUtc); // held in local time
    EXPECT_TRUE(
        project.createdAt.isSameMoment(*parseIso8601(QStringLiteral("2024-03-01T10:00:00Z"))));
    // Stops the test here if the count is wrong, since the lines below index into the list.
    ASSERT_EQ(project.floorLevels.size(), 2);
    EXPECT_EQ(project.floorLevels[0].sortOrder, 0);
    EXPECT_EQ(project.floorLevels[1].name, QStringLiteral("Nadstropje"));
    // All six decimals of the second must come back; a time held in milliseconds would lose the
    // last three.
    EXPECT_EQ(project.toJson()["updatedAt"], "2024-03-01T10:00:00.123456Z");
    EXPECT_EQ(KorvaneProject::fromJson(project.toJson()), project);

    const KorvaneProject renamed = project.copyWith({ .name = QStringLiteral("Novo") });
    EXPECT_EQ(renamed.name, QStringLiteral("Novo"));
    EXPECT_EQ(renamed.floorLevels, project.floorLevels);
    EXPECT_EQ(project.floorLevels[1].copyWith({ .sortOrder = 5 }).id, QStringLiteral("f2"));
}

// The flaws in turn: no id, a null id, an unreadable date, a number among the tags, a floor level
// that is plain text, and a fractional sortOrder. The last three lie inside lists, so items must
// be checked one by one. Only a failure is asked for, not its wording.
TEST(KorvaneProject, RefusesMissingOrMistypedValues)
{
    const char *cases[] = {
        R"({"name":"P","createdAt":"2024-03-01","updatedAt":"2024-03-01"})",
        R"({"id":null,"name":"P","createdAt":"2024-03-01","updatedAt":"2024-03-01"})",
        R"({"id":"p","name":"P","createdAt":"yesterday","updatedAt":"2024-03-01"})",
        R"({"id":"p","name":"P","createdAt":"2024-03-01","updatedAt":"2024-03-01","tags":["a",1]})",
        R"({"id":"p","name":"P","createdAt":"2024-03-01","updatedAt":"2024-03-01","floorLevels":["f1"]})",
        R"({"id":"p","name":"P","createdAt":"2024-03-01","updatedAt":"2024-03-01","floorLevels":[{"id":"f","name":"F","sortOrder":1.5}]})",
    };
    for (const char *text : cases) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(failureOf([&] { KorvaneProject::fromJson(json(text)); }).has_value());
    }
}
