/*
 * Reads, filters and writes the text notes of a plan, while keeping documents it does not
 * understand. Reading has two stages: bounds and plain JSON values are checked on the whole
 * document first, and a fault there throws. Then the notes are read, and a fault in this stage
 * only marks the document as unsupported. The document as read is kept in both outcomes and is
 * what toJson() gives back.
 */
#include "model/tarnel_text_notes.h"

#include "base/failure.h"
#include "base/text.h"
#include "model/record_json_p.h"

#include <QRegularExpression>

#include <cmath>

namespace korvane {

using namespace recordjson;

namespace {

// Bounds of the document as a whole: values copied, nesting below the root and bytes.
constexpr int kMaxValues = 10000;
constexpr int kMaxDepth = 12;
constexpr qsizetype kMaxDocumentBytes = 256000;
constexpr size_t kMaxNotes = 100;
constexpr qsizetype kMaxNoteTextLength = 1000;

// Serves both as the list of accepted names and as the order in which toJson() writes them.
const char *const kSurfaces[] = { "tarnel", "korvane_app", "viewer" };

[[noreturn]] void failTextNotes(const char *message)
{
    throw FormatException(QString::fromLatin1(message));
}

bool isSurface(const QString &name)
{
    for (const char *surface : kSurfaces) {
        if (name == QLatin1String(surface)) {
            return true;
        }
    }
    return false;
}

bool isNoteFraction(double value)
{
    return std::isfinite(value) && value >= 0 && value <= 1;
}

bool hasNoteControlCharacter(const QString &text)
{
    for (QChar c : text) {
        const char16_t unit = c.unicode();
        // Tab, line feed and carriage return pass; U+0000 and U+007F, for example, do not.
        if ((unit <= 0x1F && unit != u'\t' && unit != u'\n' && unit != u'\r') || unit == 0x7F) {
            return true;
        }
    }
    return false;
}

// Walks the whole document before anything else, so that the bounds hold whatever the
// document's form; JSON object keys are always texts.
void checkPlainJson(const Json &value, int depth, int &count)
{
    // The test comes before the descent, which bounds the recursion itself. The root is value 1 at
    // depth 0, and object keys are not counted: {"schemaVersion":1,"items":[]} makes 3 values and
    // reaches depth 1. Depth 12 and 10000 values still pass.
    if (++count > kMaxValues || depth > kMaxDepth) {
        failTextNotes("Tarnel notes exceed bounds.");
    }
    switch (value.type()) {
    case Json::value_t::object:
    case Json::value_t::array:
        for (const Json &item : value) {
            checkPlainJson(item, depth + 1, count);
        }
        break;
    case Json::value_t::number_float:
        if (!std::isfinite(value.get<double>())) {
            failTextNotes("Invalid Tarnel note JSON.");
        }
        break;
    case Json::value_t::binary:
    case Json::value_t::discarded:
        // Does not fall through to the default case, because failTextNotes() never returns.
        failTextNotes("Invalid Tarnel note JSON.");
    default:
        break;
    }
}

TarnelTextNote readNote(const Json &item)
{
    const bool shaped = item.is_object() && item.contains("id") && item["id"].is_string()
        && item.contains("text") && item["text"].is_string() && item.contains("x")
        && item["x"].is_number() && item.contains("y") && item["y"].is_number();
    if (!shaped) {
        failTextNotes("Invalid Tarnel note fields.");
    }
    const Json *targets = member(item, "visibleIn");
    if (targets == nullptr || !targets->is_array()) {
        failTextNotes("Invalid Tarnel note targets.");
    }
    TarnelTextNote note{ qStringFromJson(item["id"]), item["x"].get<double>(),
        item["y"].get<double>(), qStringFromJson(item["text"]), {} };
    for (const Json &target : *targets) {
        // The set would silently swallow a repeated name, so repeats are caught before the insert.
        // An empty array and unknown names get past this loop and are refused by validate().
        if (!target.is_string() || note.visibleIn.contains(qStringFromJson(target))) {
            failTextNotes("Invalid Tarnel note targets.");
        }
        note.visibleIn.insert(qStringFromJson(target));
    }
    note.validate();
    return note;
}

// Its exceptions, and those of readNote(), end in the catch of TarnelTextNotes::fromJson(), so one
// bad note makes the whole document unsupported.
QList<TarnelTextNote> readSupportedNotes(const Json &document)
{
    const Json *schema = document.is_object() ? member(document, "schemaVersion") : nullptr;
    const Json *items = document.is_object() ? member(document, "items") : nullptr;
    // JSON numbers compare by value, so a version of 1.0 is accepted like 1.
    if (schema == nullptr || !schema->is_number() || *schema != 1 || items == nullptr
        || !items->is_array()) {
        failTextNotes("Unsupported Tarnel notes.");
    }
    if (items->size() > kMaxNotes) {
        failTextNotes("Too many Tarnel notes.");
    }
    QList<TarnelTextNote> notes;
    QSet<QString> ids;
    for (const Json &item : *items) {
        TarnelTextNote note = readNote(item);
        if (ids.contains(note.id)) {
            failTextNotes("Duplicate Tarnel note.");
        }
        // The id is recorded before the move, which may empty note.id.
        ids.insert(note.id);
        notes.append(std::move(note));
    }
    return notes;
}

} // namespace

void TarnelTextNote::validate() const
{
    static const QRegularExpression idPattern(QStringLiteral("^[A-Za-z0-9._-]{1,100}$"));
    // The pattern alone would accept "." and "..", hence the two extra tests. Text length is in
    // UTF-16 units, so a character outside the basic plane counts as two. An empty visibleIn needs
    // its own test because the loop below would not run for it.
    bool valid = idPattern.match(id).hasMatch() && id != QLatin1String(".")
        && id != QLatin1String("..") && isNoteFraction(x) && isNoteFraction(y) && !isBlank(text)
        && text.size() <= kMaxNoteTextLength && !hasNoteControlCharacter(text)
        && !visibleIn.isEmpty();
    for (const QString &surface : visibleIn) {
        valid = valid && isSurface(surface);
    }
    if (!valid) {
        failTextNotes("Invalid Tarnel text note.");
    }
}

Json TarnelTextNote::toJson() const
{
    Json surfaces = Json::array();
    for (const char *surface : kSurfaces) {
        if (visibleIn.contains(QLatin1String(surface))) {
            surfaces.push_back(surface);
        }
    }
    return { { "id", jsonString(id) }, { "x", x }, { "y", y }, { "text", jsonString(text) },
        { "visibleIn", std::move(surfaces) } };
}

TarnelTextNotes TarnelTextNotes::fromJson(const Json &value)
{
    int count = 0;
    // Stays outside the try block so that its failure reaches the caller. A document with 10001
    // values throws, while one with 101 small notes is merely unsupported.
    checkPlainJson(value, 0, count);
    if (jsonByteSize(value) > kMaxDocumentBytes) {
        failTextNotes("Tarnel notes exceed bounds.");
    }
    try {
        return { readSupportedNotes(value), true, value };
    } catch (const FormatException &) {
        return { {}, false, value };
    }
}

Json TarnelTextNotes::toJson() const
{
    // The kept document wins over items: after reading, a change to items shows in the output only
    // once json is reset.
    if (json) {
        return *json;
    }
    Json notes = Json::array();
    for (const TarnelTextNote &note : items) {
        notes.push_back(note.toJson());
    }
    return { { "schemaVersion", 1 }, { "items", std::move(notes) } };
}

QList<TarnelTextNote> TarnelTextNotes::visibleFor(const QString &surface) const
{
    // Surface names must match exactly, so "Viewer" gives an empty list rather than an error.
    if (!isSupported || !isSurface(surface)) {
        return {};
    }
    QList<TarnelTextNote> visible;
    for (const TarnelTextNote &note : items) {
        if (note.visibleIn.contains(surface)) {
            visible.append(note);
        }
    }
    return visible;
}

} // namespace korvane
