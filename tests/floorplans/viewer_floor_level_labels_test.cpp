/*
 * Checks the short labels given to a project's floors, such as "K", "P" or "II.". Whole lists are
 * compared, because a label can depend on the floors listed before it. The Roman numerals and the
 * label of a single name are tested through their own functions as well.
 */
#include "floorplans/floor_labels/viewer_floor_level_labels.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// Each id comes from the list size before the append (floor-0, floor-1 and so on), so floors with
// the same name still have different ids. A test that wants a repeated id has to overwrite one.
QList<KorvaneFloorLevel> floorsNamed(const QStringList &names)
{
    QList<KorvaneFloorLevel> floors;
    for (const QString &name : names) {
        floors.append({ .id = QStringLiteral("floor-%1").arg(floors.size()), .name = name });
    }
    return floors;
}

QStringList labelsOf(const QList<ViewerFloorLevelLabel> &labels)
{
    QStringList texts;
    for (const ViewerFloorLevelLabel &label : labels) {
        texts.append(label.label);
    }
    return texts;
}

struct LabelCase
{
    QStringList names;
    QStringList labels;
};

TEST(FloorLevelLabels, labelsEachProjectInOrder)
{
    // Upper floors without a number are counted, and the cellar and ground floor do not use up a
    // count: the first "Nadstropje" is I. and the second II. A numbered floor counts too, so a
    // plain one after "1. nadstropje" is II., and so does a blank name. Numbers from 4000 stay in
    // digits, even one too long for 64 bits.
    const QList<LabelCase> cases{
        { { QStringLiteral("Klet"), QStringLiteral("Pritličje"), QStringLiteral("Nadstropje"),
              QStringLiteral("Nadstropje"), QStringLiteral("Podstrešje") },
            { QStringLiteral("K"), QStringLiteral("P"), QStringLiteral("I."), QStringLiteral("II."),
                QStringLiteral("M") } },
        { { QStringLiteral("1. nadstropje"), QStringLiteral("Nadstropje") },
            { QStringLiteral("I."), QStringLiteral("II.") } },
        { { QStringLiteral("Nadstropje 12") }, { QStringLiteral("XII.") } },
        { { QStringLiteral("Etaža -1") }, { QStringLiteral("-1") } },
        { { QStringLiteral("0") }, { QStringLiteral("P") } },
        { { QStringLiteral("II. nadstropje") }, { QStringLiteral("II.") } },
        { { QStringLiteral("Drugo nadstropje") }, { QStringLiteral("II.") } },
        { { QStringLiteral("Četrto") }, { QStringLiteral("IV.") } },
        { { QStringLiteral("Garaža") }, { QStringLiteral("GA") } },
        { { QStringLiteral("Zgornja hiša") }, { QStringLiteral("ZH") } },
        { { QStringLiteral("A") }, { QStringLiteral("A") } },
        { { QStringLiteral("Nadstropje 4000") }, { QStringLiteral("4000.") } },
        { { QStringLiteral("  ground floor "), QStringLiteral("Attic"), QStringLiteral("k") },
            { QStringLiteral("P"), QStringLiteral("M"), QStringLiteral("K") } },
        { { QStringLiteral("   "), QStringLiteral("etaza") },
            { QStringLiteral("I."), QStringLiteral("II.") } },
        { { QStringLiteral("Nadstropje 99999999999999999999999") },
            { QStringLiteral("99999999999999999999999.") } },
    };
    for (const LabelCase &row : cases) {
        SCOPED_TRACE(row.names.join(QStringLiteral(", ")).toStdString());
        EXPECT_EQ(labelsOf(viewerFloorLevelLabels(floorsNamed(row.names))), row.labels);
    }
}

TEST(FloorLevelLabels, floorListedTwiceKeepsItsPlaceAndTheLaterLabel)
{
    QList<KorvaneFloorLevel> floors = floorsNamed(
        { QStringLiteral("Klet"), QStringLiteral("Pritličje"), QStringLiteral("Mansarda") });
    // The ids are now floor-0, floor-1, floor-0. The repeated floor keeps its first place but
    // takes the label of "Mansarda", so the result is M, P rather than K, P, M.
    floors[2].id = floors[0].id;
    const QList<ViewerFloorLevelLabel> labels = viewerFloorLevelLabels(floors);
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[0], (ViewerFloorLevelLabel{ floors[0].id, QStringLiteral("M") }));
    EXPECT_EQ(labels[1], (ViewerFloorLevelLabel{ floors[1].id, QStringLiteral("P") }));
}

TEST(FloorLevelLabels, romanNumerals)
{
    EXPECT_EQ(viewerRomanNumeral(1994), QStringLiteral("MCMXCIV"));
    EXPECT_EQ(viewerRomanNumeral(3999), QStringLiteral("MMMCMXCIX"));
    // 3999 is still written in Roman numerals, while 4000 falls back to plain digits. The dot seen
    // in "4000." belongs to the floor label, not to the numeral.
    EXPECT_EQ(viewerRomanNumeral(4000), QStringLiteral("4000"));
}

TEST(FloorLevelLabels, initialsKeepSurrogatePairsWhole)
{
    const auto never = [] { return qint64(1); };
    // The emoji takes two UTF-16 units, so cutting after two units would return it alone. The
    // expected text is two whole characters, the emoji and an upper-case A, with b left out.
    EXPECT_EQ(viewerFloorLabel(QString::fromUtf16(u"\U0001F3E0ab"), never),
        QString::fromUtf16(u"\U0001F3E0A"));
}

} // namespace
} // namespace korvane
