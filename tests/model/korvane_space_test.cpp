/*
 * Checks which field values a space record accepts and that the record survives a trip through
 * JSON and a partial copy. validSpace supplies a minimal good record; the table test spoils one
 * field at a time and puts the result to both validate and fromJson, so the two have to agree. The
 * second test pins the exact JSON text, key order included, and then what copyWith changes and
 * keeps.
 */
#include "model/korvane_space.h"

#include "record_test_helpers.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;

namespace {

// Leaves out cloudSpaceId, notes, tags and sortOrder, so it also shows that these keys may be
// missing.
KorvaneSpace validSpace()
{
    return KorvaneSpace::fromJson(json(
        R"({"id":"s1","projectId":"p1","folderId":"f1","name":"Kopalnica","createdAt":"2024-03-01T10:00:00.000Z",
            "updatedAt":"2024-03-01T10:00:00.000Z"})"));
}

} // namespace

TEST(KorvaneSpace, ChecksEveryRuleWithOneMessage)
{
    using Edit = void (*)(KorvaneSpace &);
    const struct
    {
        const char *name;
        Edit edit;
        bool valid;
    } cases[] = {
        { "20 tags",
            [](KorvaneSpace &s) {
                for (int i = 0; i < 20; ++i) {
                    s.tags.append(QStringLiteral("t%1").arg(i));
                }
            },
            true },
        { "21 tags",
            [](KorvaneSpace &s) {
                for (int i = 0; i < 21; ++i) {
                    s.tags.append(QStringLiteral("t%1").arg(i));
                }
            },
            false },
        { "blank tag", [](KorvaneSpace &s) { s.tags.append(QStringLiteral("   ")); }, false },
        { "tag of 30 inside blanks",
            [](KorvaneSpace &s) {
                // 32 characters in total, but 30 once the outer blanks are trimmed, so the limit
                // applies to the trimmed text.
                s.tags.append(QStringLiteral(" ") + QString(30, u't') + QStringLiteral(" "));
            },
            true },
        { "tag of 31", [](KorvaneSpace &s) { s.tags.append(QString(31, u't')); }, false },
        { "notes of 2000", [](KorvaneSpace &s) { s.notes = QString(2000, u'n'); }, true },
        { "notes of 2001", [](KorvaneSpace &s) { s.notes = QString(2001, u'n'); }, false },
        { "name of 81", [](KorvaneSpace &s) { s.name = QString(81, u'n'); }, false },
        { "blank folder", [](KorvaneSpace &s) { s.folderId = QStringLiteral(" "); }, false },
        { "blank cloud id", [](KorvaneSpace &s) { s.cloudSpaceId = QString(); }, false },
        { "negative order", [](KorvaneSpace &s) { s.sortOrder = -1; }, false },
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A fresh record for each case; otherwise the 20 tags of the first case would still be
        // there in the next.
        KorvaneSpace space = validSpace();
        testCase.edit(space);
        EXPECT_EQ(messageOf([&] { space.validate(); }),
            testCase.valid ? "(no failure)" : "Space metadata is invalid.");
        // toJson has to write a broken record without complaint, so that the refusal comes from
        // fromJson.
        EXPECT_EQ(messageOf([&] { KorvaneSpace::fromJson(space.toJson()); }),
            testCase.valid ? "(no failure)" : "Space metadata is invalid.");
    }
}

TEST(KorvaneSpace, WritesItsKeysAndCopies)
{
    KorvaneSpace space = validSpace();
    space.cloudSpaceId = QStringLiteral("c1");
    space.tags = { QStringLiteral("mokro") };
    EXPECT_EQ(writeJson(space.toJson()),
        R"({"id":"s1","cloudSpaceId":"c1","projectId":"p1","folderId":"f1","name":"Kopalnica","notes":"",)"
        R"("tags":["mokro"],"sortOrder":0,"createdAt":"2024-03-01T10:00:00.000Z","updatedAt":"2024-03-01T10:00:00.000Z"})");
    EXPECT_EQ(KorvaneSpace::fromJson(space.toJson()), space);

    const Instant later = Instant::fromMilliseconds(1712000000000);
    // Designated initializers must follow the order in which the fields are declared.
    const KorvaneSpace moved =
        space.copyWith({ .folderId = QStringLiteral("f2"), .updatedAt = later, .sortOrder = 4 });
    EXPECT_EQ(moved.folderId, QStringLiteral("f2"));
    EXPECT_EQ(moved.updatedAt, later);
    EXPECT_EQ(moved.sortOrder, 4);
    EXPECT_EQ(moved.name, space.name);
    EXPECT_EQ(moved.tags, space.tags);
}
