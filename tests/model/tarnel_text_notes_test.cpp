/*
 * Checks the note documents that TarnelTextNotes::fromJson reads, in three outcomes. A document it
 * understands yields notes that visibleFor filters by surface. One it does not understand is no
 * failure: it yields no notes, but toJson gives it back unchanged, so saving does not lose it. A
 * document past the bounds on depth, number of values or size, or one holding a number JSON cannot
 * express, is refused with an exception. The helpers build a valid document that the tests then
 * alter.
 */
#include "model/tarnel_text_notes.h"

#include "record_test_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace korvane;
using namespace korvane::testing;

namespace {

Json note(const std::string &id, Json visibleIn = { "viewer" })
{
    return { { "id", id }, { "x", 0.5 }, { "y", 0.25 }, { "text", "Pazi: vlaga" },
        { "visibleIn", std::move(visibleIn) } };
}

// The extra key named unknown is there to show that foreign content survives a round trip.
Json document(Json items)
{
    return { { "schemaVersion", 1 }, { "items", std::move(items) }, { "unknown", "kept" } };
}

// A document whose deepest value lies `depth` levels below its root.
Json nestedDocument(int depth)
{
    Json value = "leaf";
    // Starts at 1 because the key deep already puts its value one level below the root. For a
    // depth of 12 the leaf is wrapped in 11 arrays.
    for (int i = 1; i < depth; ++i) {
        value = Json::array({ std::move(value) });
    }
    Json doc = document(Json::array());
    doc["deep"] = std::move(value); // the leaf is at depth `depth`
    return doc;
}

} // namespace

TEST(TarnelTextNotes, ReadsSupportedDocumentsAndShowsNotesPerSurface)
{
    const Json source = document(
        Json::array({ note("n1"), note("n2", { "tarnel" }), note("n3", { "viewer", "tarnel" }) }));
    const TarnelTextNotes notes = TarnelTextNotes::fromJson(source);
    EXPECT_TRUE(notes.isSupported);
    ASSERT_EQ(notes.items.size(), 3);
    const QList<TarnelTextNote> visible = notes.visibleFor(QStringLiteral("viewer"));
    // n2 is meant for the other surface and is left out; the rest keep their document order.
    ASSERT_EQ(visible.size(), 2);
    EXPECT_EQ(visible[0].id, QStringLiteral("n1"));
    EXPECT_EQ(visible[1].id, QStringLiteral("n3"));
    EXPECT_TRUE(notes.visibleFor(QStringLiteral("web")).isEmpty());
    EXPECT_EQ(notes.toJson(), source); // written back exactly, unknown keys included

    // With the last member empty there is no original document to give back, so toJson writes the
    // notes themselves. The targets then come out as tarnel, viewer, although n3 listed them the
    // other way round.
    const TarnelTextNotes built{ notes.items, true, std::nullopt };
    EXPECT_EQ(writeJson(built.toJson()["items"][2]),
        R"({"id":"n3","x":0.5,"y":0.25,"text":"Pazi: vlaga","visibleIn":["tarnel","viewer"]})");
}

TEST(TarnelTextNotes, KeepsButHidesDocumentsItDoesNotUnderstand)
{
    using Edit = std::function<void(Json &)>;
    // Each edit breaks one thing in an otherwise valid document with the single note n1. One bad
    // note is enough to make the whole document unsupported; the others are not shown without it.
    const struct
    {
        const char *name;
        Edit edit;
    } cases[] = {
        { "schema 2", [](Json &d) { d["schemaVersion"] = 2; } },
        { "not an object", [](Json &d) { d = Json::array({ 1 }); } },
        { "101 notes",
            [](Json &d) {
                // Starts at 2 because n1 is already there, which makes 101 notes with distinct
                // ids, so the count is the reason and not a repeated id.
                for (int i = 2; i <= 101; ++i) {
                    d["items"].push_back(note("n" + std::to_string(i)));
                }
            } },
        { "vertical tab", [](Json &d) { d["items"][0]["text"] = "a\vb"; } },
        { "blank text", [](Json &d) { d["items"][0]["text"] = " \n"; } },
        { "text of 1001", [](Json &d) { d["items"][0]["text"] = std::string(1001, 't'); } },
        { "id ..", [](Json &d) { d["items"][0]["id"] = ".."; } },
        { "id with a slash", [](Json &d) { d["items"][0]["id"] = "a/b"; } },
        { "repeated target",
            [](Json &d) {
                d["items"][0]["visibleIn"] = { "viewer", "viewer" };
            } },
        { "unknown target", [](Json &d) { d["items"][0]["visibleIn"] = { "web" }; } },
        { "no target", [](Json &d) { d["items"][0]["visibleIn"] = Json::array(); } },
        { "x as text", [](Json &d) { d["items"][0]["x"] = "0.5"; } },
        { "repeated note", [](Json &d) { d["items"].push_back(note("n1")); } },
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Json source = document(Json::array({ note("n1") }));
        testCase.edit(source);
        const TarnelTextNotes notes = TarnelTextNotes::fromJson(source);
        EXPECT_FALSE(notes.isSupported);
        EXPECT_TRUE(notes.items.isEmpty());
        EXPECT_TRUE(notes.visibleFor(QStringLiteral("viewer")).isEmpty());
        // The unsupported document must come back exactly as it was, even when it is not an object
        // at all.
        EXPECT_EQ(notes.toJson(), source);
    }
    // Tab, line feed and carriage return are text.
    Json multiline = document(Json::array({ note("n1") }));
    multiline["items"][0]["text"] = "a\tb\r\nc";
    EXPECT_TRUE(TarnelTextNotes::fromJson(multiline).isSupported);
}

TEST(TarnelTextNotes, RefusesDocumentsPastTheirBounds)
{
    // Depth 12 is the last that passes, and 13 is refused with an exception, not kept as
    // unsupported.
    EXPECT_FALSE(failureOf([] { TarnelTextNotes::fromJson(nestedDocument(12)); }));
    EXPECT_EQ(messageOf([] { TarnelTextNotes::fromJson(nestedDocument(13)); }),
        "Tarnel notes exceed bounds.");

    Json wide = document(Json::array());
    wide["values"] = Json::array();
    for (int i = 0; i < 9995; ++i) {
        wide["values"].push_back(0);
    }
    // root, schemaVersion, items, unknown, values and 9995 numbers: 10000 values.
    EXPECT_FALSE(failureOf([&] { TarnelTextNotes::fromJson(wide); }));
    // The 10001st value, one over the limit.
    wide["values"].push_back(0);
    EXPECT_EQ(messageOf([&] { TarnelTextNotes::fromJson(wide); }), "Tarnel notes exceed bounds.");

    Json large = document(Json::array());
    // The text is an unknown key at the top level, so the limit on a note's own text does not
    // apply. What trips is the size of the document as a whole.
    large["text"] = std::string(256000, 'x');
    EXPECT_EQ(messageOf([&] { TarnelTextNotes::fromJson(large); }), "Tarnel notes exceed bounds.");

    // An array at the top level is by itself merely unsupported, as shown above. The NaN inside
    // makes it a failure, so the values are checked before the shape of the document.
    EXPECT_EQ(messageOf([] { TarnelTextNotes::fromJson(Json::array({ std::nan("") })); }),
        "Invalid Tarnel note JSON.");
}
