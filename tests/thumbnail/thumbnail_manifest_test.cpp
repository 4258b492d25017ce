/*
 * Builds project manifests as JSON text and checks what parseThumbnailManifest reads from them or
 * refuses. documentJson nests inside captureJson, which nests inside manifestJson, so a test swaps
 * one level and keeps sound defaults for the rest; replaced then edits a single spot of the text.
 * parse hands over the bytes with the photo path that picks the capture, and an empty optional
 * means refusal. The last test drives readJsonNumber directly over a JsonCursor. The tests share
 * only constant strings, apart from the process-wide locale, which the last one changes and
 * restores.
 */
#include "thumbnail/json_cursor.h"
#include "thumbnail/thumbnail_manifest.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace korvane::thumbnail_manifest_test {
namespace {

constexpr const char *kPhoto = "captures/cap-1/source.jpg";

// The span borrows the string's storage, so the string must outlive it. Both callers pass a named
// string, not a temporary that would be gone by the next statement.
std::span<const uint8_t> bytesOf(const std::string &text)
{
    return { reinterpret_cast<const uint8_t *>(text.data()), text.size() };
}

// The tests below edit this text by searching for fragments such as "0.8" or
// "\"isVisible\":true,", so a change of spelling here breaks those cases. The "name" member has no
// counterpart in the parsed ThumbnailLayer that the first test expects.
const std::string kLayer =
    R"({"id":"layer-1","name":"Osnovno","color":"teal","isVisible":true,"opacity":0.8})";
// Edits hit the first match only: "0.9" is the x of the end point here, and a new member holding
// 0.9 before it would silently move the edit elsewhere.
const std::string kLine =
    R"({"id":"l1","start":{"x":0.1,"y":0.2},"end":{"x":0.9,"y":0.8},"layerId":"layer-1",)"
    R"("style":{"color":"red","pattern":"dashed","strokeWidth":4,"useLayerColor":false},"label":"2,40 m"})";

// The markers array is always present, so every document built here also makes the parser step
// over nested content that the expected results do not hold. A non-empty extra has to bring its
// own leading comma.
std::string documentJson(const std::string &layers = "[" + kLayer + "]",
    const std::string &lines = "[" + kLine + "]", const std::string &extra = "")
{
    return R"({"schemaVersion":7,"captureId":"cap-1","lineVisualStyle":"architectural","layers":)"
        + layers + R"(,"lines":)" + lines + R"(,"markers":[{"kind":"door","at":{"x":0.5}}])" + extra
        + "}";
}

std::string captureJson(const std::string &path, const std::string &document = documentJson())
{
    return R"({"id":"c","source":{"path":")" + path + R"(","sha256":"00"},"document":)" + document
        + "}";
}

// The schema goes in as raw JSON, not as a quoted value. That lets a case pass 4.0 or 4e0 as other
// spellings of the number, or "\"4\"" to make it a string.
std::string manifestJson(const std::string &captures, const std::string &schema = "4")
{
    return R"({"format":"com.ostrel.korvane.project-package","schemaVersion":)" + schema
        + R"(,"project":{"name":"Stanovanje"},"captures":[)" + captures + "]}";
}

std::optional<ThumbnailDocument> parse(
    const std::string &manifest, const std::string &photo = kPhoto)
{
    return parseThumbnailManifest(bytesOf(manifest), photo);
}

// The selected capture comes second, and the one before it has an empty lines array. A parser that
// took the first capture would return no lines and fail the size assertion. The separator also
// puts a line break and a space between the two array elements.
TEST(ThumbnailManifestTest, ReadsTheSelectedCapturesDocument)
{
    const std::string manifest = manifestJson(
        captureJson("captures/other/source.jpg", documentJson("[" + kLayer + "]", "[]")) + ",\n "
        + captureJson(kPhoto));
    const std::optional<ThumbnailDocument> document = parse(manifest);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->schemaVersion, 7);
    EXPECT_EQ(document->lineVisualStyle, "architectural");
    ASSERT_EQ(document->layers.size(), 1u);
    EXPECT_EQ(document->layers[0], (ThumbnailLayer{ "layer-1", "teal", "", true, 0.8 }));
    ASSERT_EQ(document->lines.size(), 1u);
    EXPECT_EQ(document->lines[0],
        (ThumbnailLine{ 0.1, 0.2, 0.9, 0.8, "layer-1", "red", "dashed", 4, false }));
}

// The line has no style and the document no lineVisualStyle. The layer is blue while the expected
// line colour is teal, which shows that the parser fills in a fixed default and only sets the
// use-layer-colour flag, without copying the colour of the layer into the line.
TEST(ThumbnailManifestTest, DefaultsOfOptionalMembers)
{
    const std::string layer = R"({"id":"a","color":"blue","isVisible":false,"opacity":1})";
    const std::string line = R"({"start":{"x":0,"y":0},"end":{"x":1,"y":1},"layerId":"a"})";
    const std::string document =
        R"({"schemaVersion":7,"layers":[)" + layer + R"(],"lines":[)" + line + "]}";
    const std::optional<ThumbnailDocument> parsed =
        parse(manifestJson(captureJson(kPhoto, document)));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->lineVisualStyle, "lumeralPrecision");
    EXPECT_EQ(parsed->lines[0], (ThumbnailLine{ 0, 0, 1, 1, "a", "teal", "solid", 3, true }));
}

struct ManifestCase
{
    // Printed through SCOPED_TRACE, since all cases fail at the same EXPECT_EQ.
    std::string label;
    std::string manifest;
    bool accepted;
};

// Changes the first occurrence only. If the fragment is missing, the expectation fails and the
// text comes back unedited; without that check a refused case could be built from a sound
// manifest, or an accepted one could pass without testing its edit.
std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// One flaw anywhere refuses the whole manifest, even in a capture whose photo was not asked for.
TEST(ThumbnailManifestTest, StrictAboutEveryCapture)
{
    const std::string good = manifestJson(captureJson(kPhoto));
    // The matching, sound capture comes first and the varied one second, so a parser that stopped
    // at its match would wrongly accept these cases.
    const auto otherCapture = [](const std::string &document) {
        return manifestJson(
            captureJson(kPhoto) + "," + captureJson("captures/x/source.jpg", document));
    };
    std::string manyCaptures;
    // Index 0 carries the wanted photo path and the other 501 have paths of their own, so a match
    // exists and the refusal has to come from the number of captures.
    for (int i = 0; i < 502; ++i) {
        manyCaptures += (i ? "," : "")
            + captureJson(i == 0 ? kPhoto : "captures/c" + std::to_string(i) + "/source.jpg");
    }
    // 66 opening and 66 closing brackets are balanced, valid JSON, so only the depth can be the
    // reason for refusing it. The companion case with 64 levels must pass; 65 is not pinned here.
    std::string deep(66, '[');
    deep += std::string(66, ']');
    // Limits come in pairs where it matters: a key of 4096 bytes passes and one of 4097 fails.
    // Malformed content is mostly placed in members that the result does not use, such as "n" or
    // the project name, to show that skipped values are still checked: 01, 1. and 1e999 are
    // refused there, while -0.5e-3 passes. An empty style object is fine because its members have
    // defaults; an empty point is not.
    const std::vector<ManifestCase> cases = {
        { "sound", good, true },
        { "root schema 4.0", manifestJson(captureJson(kPhoto), "4.0"), true },
        { "root schema 4e0", manifestJson(captureJson(kPhoto), "4e0"), true },
        { "root schema 5", manifestJson(captureJson(kPhoto), "5"), false },
        { "root schema as text", manifestJson(captureJson(kPhoto), "\"4\""), false },
        { "byte-order mark", "\xEF\xBB\xBF" + good, false },
        { "text after the root", good + " x", false },
        { "white space after the root", good + " \r\n\t", true },
        { "502 captures", manifestJson(manyCaptures), false },
        { "no matching capture", manifestJson(captureJson("captures/x/source.jpg")), false },
        { "path differs in case only", manifestJson(captureJson("Captures/cap-1/source.jpg")),
            false },
        { "other capture with schema 6",
            otherCapture(replaced(documentJson(), "\"schemaVersion\":7", "\"schemaVersion\":6")),
            false },
        { "other capture without layers", otherCapture(documentJson("[]")), false },
        { "other capture with opacity 0.1",
            otherCapture(documentJson("[" + replaced(kLayer, "0.8", "0.1") + "]")), false },
        { "other capture with stroke width 9",
            otherCapture(documentJson("[" + kLayer + "]",
                "[" + replaced(kLine, "\"strokeWidth\":4", "\"strokeWidth\":9") + "]")),
            false },
        { "other capture with a dotted line",
            otherCapture(
                documentJson("[" + kLayer + "]", "[" + replaced(kLine, "dashed", "dotted") + "]")),
            false },
        { "other capture with a point outside",
            otherCapture(
                documentJson("[" + kLayer + "]", "[" + replaced(kLine, "0.9", "1.5") + "]")),
            false },
        { "other capture without a source path",
            manifestJson(captureJson(kPhoto) + R"(,{"source":{"path":""},"document":)"
                + documentJson() + "}"),
            false },
        { "empty lines array",
            manifestJson(captureJson(kPhoto, documentJson("[" + kLayer + "]", "[]"))), true },
        { "empty style",
            manifestJson(captureJson(kPhoto,
                documentJson("[" + kLayer + "]",
                    "["
                        + replaced(kLine,
                            R"({"color":"red","pattern":"dashed","strokeWidth":4,"useLayerColor":false})",
                            "{}")
                        + "]"))),
            true },
        { "empty point",
            manifestJson(captureJson(kPhoto,
                documentJson("[" + kLayer + "]",
                    "[" + replaced(kLine, R"({"x":0.1,"y":0.2})", "{}") + "]"))),
            false },
        { "33 layers",
            manifestJson(captureJson(kPhoto,
                documentJson("[" +
                    [&] {
                        std::string l = kLayer;
                        // One layer from the line above plus 32 more makes 33.
                        for (int i = 0; i < 32; ++i) {
                            l += "," + kLayer;
                        }
                        return l;
                    }()
                    + "]"))),
            false },
        { "layer without isVisible",
            manifestJson(captureJson(
                kPhoto, documentJson("[" + replaced(kLayer, "\"isVisible\":true,", "") + "]"))),
            false },
        { "skipped value nesting 66 levels",
            replaced(good, "\"project\":", "\"deep\":" + deep + ",\"project\":"), false },
        { "skipped value nesting 64 levels",
            replaced(good, "\"project\":",
                "\"deep\":" + std::string(64, '[') + std::string(64, ']') + ",\"project\":"),
            true },
        { "skipped string of 100000 bytes",
            replaced(
                good, "\"project\":", "\"long\":\"" + std::string(100000, 'a') + "\",\"project\":"),
            true },
        { "key of 4097 bytes",
            replaced(good, "\"project\":", "\"" + std::string(4097, 'k') + "\":1,\"project\":"),
            false },
        { "key of 4096 bytes",
            replaced(good, "\"project\":", "\"" + std::string(4096, 'k') + "\":1,\"project\":"),
            true },
        { "control byte in a string", replaced(good, "Stanovanje", "Stan\tovanje"), false },
        { "unknown escape", replaced(good, "Stanovanje", "Stan\\xovanje"), false },
        { "short unicode escape", replaced(good, "Stanovanje", "Stan\\u12"), false },
        { "leading zero", replaced(good, "\"project\":", "\"n\":01,\"project\":"), false },
        { "bare point", replaced(good, "\"project\":", "\"n\":1.,\"project\":"), false },
        { "huge number", replaced(good, "\"project\":", "\"n\":1e999,\"project\":"), false },
        { "null and literals",
            replaced(good, "\"project\":", "\"n\":[null,true,false,-0.5e-3],\"project\":"), true },
        { "missing comma", replaced(good, ",\"project\"", "\"project\""), false },
        { "empty root", "{}", false },
        { "empty", "", false },
    };
    for (const ManifestCase &manifestCase : cases) {
        SCOPED_TRACE(manifestCase.label);
        // Compares only whether a document came back; the contents are covered by the other tests.
        EXPECT_EQ(parse(manifestCase.manifest).has_value(), manifestCase.accepted);
    }
}

// Each six-character escape becomes a single question mark, whichever character it names. The two
// escapes differ, yet both ids end up as "sloj-?", so a line can match a layer whose real id was
// different.
TEST(ThumbnailManifestTest, UnicodeEscapesBecomeQuestionMarks)
{
    const std::string layer = R"({"id":"sloj-\u010d","color":"teal","isVisible":true,"opacity":1})";
    const std::string line =
        R"({"start":{"x":0,"y":0},"end":{"x":1,"y":1},"layerId":"sloj-\u017E"})";
    const std::optional<ThumbnailDocument> parsed =
        parse(manifestJson(captureJson(kPhoto, documentJson("[" + layer + "]", "[" + line + "]"))));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->layers[0].id, "sloj-?");
    EXPECT_EQ(parsed->lines[0].layerId, "sloj-?");
}

// The second style replaces the first as a whole instead of merging with it: colour falls back to
// teal and width to 3. Width 9 gets a manifest refused in the strict test, but here it belongs to
// the discarded style and does no harm.
TEST(ThumbnailManifestTest, RepeatedKeyTakesItsLastValue)
{
    const std::string line =
        R"({"start":{"x":0,"y":0},"end":{"x":1,"y":1},"layerId":"layer-1",)"
        R"("style":{"color":"red","strokeWidth":9},"style":{"pattern":"dashed"}})";
    const std::optional<ThumbnailDocument> parsed = parse(
        manifestJson(captureJson(kPhoto, documentJson("[" + kLayer + "]", "[" + line + "]"))));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(
        parsed->lines[0], (ThumbnailLine{ 0, 0, 1, 1, "layer-1", "teal", "dashed", 3, true }));
}

TEST(ThumbnailManifestTest, NumbersIgnoreTheLocale)
{
    // Under a comma-decimal locale where one is installed; the C locale otherwise.
    const char *previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because a later setlocale call may overwrite the string that the pointer
    // refers to.
    const std::string saved = previous ? previous : "C";
    // A null result means the locale is not installed and leaves the current one in force, so the
    // test still runs when neither name is found.
    if (std::setlocale(LC_NUMERIC, "sl_SI.UTF-8") == nullptr) {
        std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    }
    // 0.375 is 3/8 and exact in binary, so plain equality holds. A locale-dependent conversion
    // expecting a comma would stop at the point and yield 0.
    const std::string text = "0.375";
    JsonCursor cursor{ bytesOf(text) };
    double value = 0;
    EXPECT_TRUE(readJsonNumber(cursor, value));
    EXPECT_EQ(value, 0.375);
    // The checks above are EXPECT and not ASSERT, so a failure still reaches this line and the
    // locale does not leak into later tests.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

} // namespace
} // namespace korvane::thumbnail_manifest_test
