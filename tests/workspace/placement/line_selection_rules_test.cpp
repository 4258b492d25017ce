/*
 * Tests the rules that turn a click on a measurement line into a new selection, without a page or
 * an editor. A single table drives the work: a row gives the line set before the click, the
 * clicked index, the extend flag and the hidden line ids, and then the four parts of the expected
 * outcome. The loop builds a fresh document per row and passes the same previously selected
 * element, so rows don't affect one another and their order is free.
 */
#include "workspace/placement/line_selection_rules.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;

// Unit and source are set only together with a value, so a line made with std::nullopt keeps the
// defaults for both and counts as unmeasured.
MeasurementLine lineOf(const QString &id, const QString &layerId, std::optional<double> valueMm)
{
    MeasurementLine line;
    line.id = id;
    line.layerId = layerId;
    line.end = { 1, 1 };
    line.valueMm = valueMm;
    if (valueMm) {
        line.displayUnit = MeasurementUnit::millimeter;
        line.source = MeasurementSource::manual;
    }
    return line;
}

// Three lines on the shown layer and one on a layer that is not shown.
MeasurementDocument documentOfFourLines()
{
    MeasurementDocument document =
        MeasurementDocument::createEmpty(u"c"_s, Instant::fromMilliseconds(0));
    SketchLayer hidden = defaultSketchLayer();
    hidden.id = u"off"_s;
    hidden.isVisible = false;
    document.layers.push_back(hidden);
    const QString shown = defaultSketchLayerId();
    // The table addresses lines by position: a is 0, b is 1, c is 2, and d, on the hidden layer,
    // is 3. Reordering this list changes what the rows mean.
    document.lines = { lineOf(u"a"_s, shown, 1200), lineOf(u"b"_s, shown, 800),
        lineOf(u"c"_s, shown, std::nullopt), lineOf(u"d"_s, u"off"_s, 500) };
    return document;
}

struct SelectionCase
{
    const char *name;
    QSet<int> before;
    std::optional<int> index;
    bool extend = false;
    QSet<QString> hiddenLineIds;
    std::optional<int> selection; // the selected line element after, none when cleared
    QSet<int> after;
    std::optional<QString> status;
    // Expected only when an accepted click leaves exactly one line in the set; rows that add a
    // second line, clear or miss have none.
    std::optional<int> focus;
};

TEST(LineSelectionRules, ClicksSelectExtendAndClearAsTheTableSays)
{
    const SketchSelection previous{ SketchElementKind::line, 1 };
    const QString one =
        u"Izbrana meritev: "_s + documentOfFourLines().lines[0].formattedValue() + u"."_s;
    const QList<SelectionCase> cases = {
        { "a click selects one line", { 1 }, 0, false, {}, 0, { 0 }, one, 0 },
        { "extend adds", { 1 }, 0, true, {}, 0, { 0, 1 }, u"Izbrane črte: 2."_s, std::nullopt },
        { "extend removes", { 0, 1 }, 1, true, {}, 1, { 0 }, one, 0 },
        { "extending the only line empties the set", { 1 }, 1, true, {}, std::nullopt, {},
            std::nullopt, std::nullopt },
        { "a line on a hidden layer clears only the element", { 1 }, 3, false, {}, std::nullopt,
            { 1 }, std::nullopt, std::nullopt },
        { "a hidden line clears only the element", { 1 }, 0, true, { u"a"_s }, std::nullopt, { 1 },
            std::nullopt, std::nullopt },
        { "a miss clears all", { 0, 1 }, std::nullopt, false, {}, std::nullopt, {}, std::nullopt,
            std::nullopt },
        { "a miss with extend changes nothing", { 0, 1 }, std::nullopt, true, {}, 1, { 0, 1 },
            std::nullopt, std::nullopt },
        { "an index beyond the lines is a miss", { 0 }, 9, false, {}, std::nullopt, {},
            std::nullopt, std::nullopt },
    };
    for (const SelectionCase &c : cases) {
        SCOPED_TRACE(c.name);
        const LineSelectionOutcome outcome = selectMeasurementLine(
            documentOfFourLines(), c.hiddenLineIds, previous, c.before, c.index, c.extend);
        const std::optional<SketchSelection> expected = c.selection
            ? std::optional(SketchSelection{ SketchElementKind::line, *c.selection })
            : std::nullopt;
        EXPECT_EQ(outcome.selection, expected);
        EXPECT_EQ(outcome.selectedLineIndexes, c.after);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.focusIndex, c.focus);
    }
}

} // namespace
} // namespace korvane
