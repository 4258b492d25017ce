/*
 * Draws contact sheets of door symbols and of crowded captions, to be judged by eye. Most tests
 * fill rows of captions, JSON settings and rotations, and saveSheet turns them into a widget grid
 * and a saved picture. The crowded plan works differently: it lays out its captions once on
 * construction, then uses those placements both for the leader widgets and for its own painting.
 * The tests assert only that a picture came out, so a wrong symbol does not fail them.
 */
#include "markers/door_glyphs/tarnel_floor_plan_door_caption_leader.h"
#include "markers/door_glyphs/tarnel_floor_plan_door_glyph.h"
#include "markers/door_glyphs/tarnel_floor_plan_door_scene_painter.h"
#include "markers/tarnel_floor_plan_door_captions.h"

#include "support/gallery.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>

#include <gtest/gtest.h>

using namespace korvane;
using namespace Qt::StringLiterals;

namespace {

// The settings hold only the keys a test cares about; fromJson decides the rest. The rotation is
// in degrees and may be left out of the braces, which gives 0.
struct GalleryDoor
{
    QString caption;
    Json doorSettings;
    double rotation = 0;
};

// Doors in rows, each glyph over its caption, on white.
class DoorSheet : public QWidget
{
public:
    // Rows may differ in length; a shorter one leaves its last grid cells empty.
    DoorSheet(const std::vector<std::vector<GalleryDoor>> &rows)
    {
        setAutoFillBackground(true);
        // A palette made from one colour derives its window colour from it, and the auto fill
        // above paints with that window colour.
        setPalette(QPalette(Qt::white));
        auto *grid = new QGridLayout(this);
        grid->setSpacing(10);
        for (int row = 0; row < int(rows.size()); ++row) {
            for (int column = 0; column < int(rows[row].size()); ++column) {
                const GalleryDoor &door = rows[row][column];
                auto *cell = new QVBoxLayout;
                // The glyph and the label are created without a parent. They become children of
                // the sheet when the cell joins the grid below, so the sheet frees them.
                cell->addWidget(
                    new TarnelFloorPlanDoorGlyph(
                        TarnelFloorPlanDoorSettings::fromJson(door.doorSettings), door.rotation),
                    0, Qt::AlignHCenter);
                auto *label = new QLabel(door.caption);
                label->setAlignment(Qt::AlignHCenter);
                label->setStyleSheet(u"color: #333; font-size: 9px"_s);
                cell->addWidget(label);
                grid->addLayout(cell, row, column);
            }
        }
    }
};

const char *const kTypes[] = { "wrap_frame", "inline_frame", "glass", "glass_swing", "sliding",
    "double_leaf", "front_integrated", "furniture" };
const char *const kOpenings[] = { "left_inward", "right_inward", "left_outward", "right_outward",
    "both_ways", "sliding_left", "sliding_right" };
const char *const kAlignments[] = { "side_a", "center", "side_b" };

QString text(const char *value)
{
    return QString::fromUtf8(value);
}

void saveSheet(const std::vector<std::vector<GalleryDoor>> &rows, const QString &name)
{
    DoorSheet sheet(rows);
    const QImage image = korvane::testing::saveGallery(sheet, name, u"markers"_s);
    EXPECT_FALSE(image.isNull());
}

// Markers crowded on a plan with their caption badges and leaders, as the overlays draw them.
class CrowdedCaptions : public QWidget
{
public:
    CrowdedCaptions()
    {
        // The size must be fixed first: rect() serves below as the bounds of the caption layout
        // and as the geometry of each leader.
        setFixedSize(640, 440);
        // Several centres lie only 15 to 20 pixels apart, so their captions compete for room. Two
        // others sit 40 pixels from an edge: { 90, 400 } from the bottom of 440 and { 600, 220 }
        // from the right of 640.
        const QPointF centres[] = { { 180, 160 }, { 195, 175 }, { 210, 160 }, { 330, 220 },
            { 345, 220 }, { 90, 400 }, { 600, 220 }, { 470, 90 }, { 180, 175 } };
        int index = 0;
        for (const QPointF &centre : centres) {
            // Indices 0, 3 and 6 get the larger scale, so big and small glyphs are mixed within
            // the crowd.
            m_anchors.push_back({ index, centre, index % 3 == 0 ? 1.4 : 1.0 });
            ++index;
        }
        // All anchors go into one call, since a caption can only avoid the others if they are laid
        // out together. The result is keyed by the anchor's index, which therefore has to be
        // unique.
        m_placements = layoutTarnelFloorPlanDoorCaptions(m_anchors, QRectF(rect()));
        for (const auto &anchor : m_anchors) {
            auto *leader = new TarnelFloorPlanDoorCaptionLeader(
                anchor, m_placements.value(anchor.index), this);
            // Each leader covers the whole plan, so its coordinates are the plan's own. Child
            // widgets paint after their parent, which puts the lines above the glyphs and badges
            // from paintEvent.
            leader->setGeometry(rect());
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0xf4, 0xf1, 0xea));
        painter.setRenderHint(QPainter::Antialiasing);
        for (const auto &anchor : m_anchors) {
            const QRectF glyph = anchor.glyphRect();
            painter.fillRect(glyph, QColor(255, 255, 255, 140));
            // The scene is painted from the origin, so the painter is moved to the glyph. The
            // restore below undoes the move before the badge is drawn in plan coordinates.
            painter.save();
            painter.translate(glyph.topLeft());
            // Each marker turns 45 degrees further than the one before: index 1 stands at 45,
            // index 7 at 315, and index 8 comes round to 360.
            TarnelFloorPlanDoorScenePainter(
                buildTarnelFloorPlanDoorScene(TarnelFloorPlanDoorSettings{}, anchor.index * 45.0))
                .paint(painter, glyph.size());
            painter.restore();
            const QRectF badge = m_placements.value(anchor.index).rect;
            painter.setPen(QColor(0xb8, 0x79, 0x25));
            painter.setBrush(Qt::white);
            painter.drawRoundedRect(badge, 3, 3);
            QFont font = painter.font();
            // The text takes 70 % of the badge height but at least 6 pixels: a height of 10 gives
            // 7, a height of 8 would give 5 and is raised to 6. The floor also keeps the size
            // above zero, which setPixelSize requires.
            font.setPixelSize(qMax(6, int(badge.height() * 0.7)));
            painter.setFont(font);
            painter.drawText(badge, Qt::AlignCenter, u"V%1"_s.arg(anchor.index + 1));
        }
    }

private:
    std::vector<TarnelFloorPlanDoorCaptionAnchor> m_anchors;
    QMap<int, TarnelFloorPlanDoorCaptionPlacement> m_placements;
};

} // namespace

// Draws the full product of 8 types and 7 openings, 56 cells, so it also shows pairings such as a
// glass door with a sliding opening.
TEST(DoorSymbolsGallery, EveryTypeWithItsOpenings)
{
    std::vector<std::vector<GalleryDoor>> rows;
    for (const char *type : kTypes) {
        std::vector<GalleryDoor> row;
        for (const char *opening : kOpenings) {
            // The inner braces are pairs that begin with a string, which Json reads as one object
            // with those keys.
            row.push_back({ text(type) + u'\n' + text(opening),
                { { "type", type }, { "opening", opening } } });
        }
        rows.push_back(row);
    }
    saveSheet(rows, u"door-types-and-openings"_s);
}

TEST(DoorSymbolsGallery, RotationsAndAlignments)
{
    std::vector<std::vector<GalleryDoor>> rows;
    for (const char *type : { "wrap_frame", "inline_frame", "sliding" }) {
        for (const char *alignment : kAlignments) {
            std::vector<GalleryDoor> row;
            for (double rotation : { 0.0, 90.0, 180.0, 270.0 }) {
                // The first arg call fills both strings and leaves %3 for the number, giving for
                // example "sliding center" above "90°".
                row.push_back({ u"%1 %2\n%3°"_s.arg(text(type), text(alignment)).arg(rotation),
                    { { "type", type }, { "alignment", alignment } }, rotation });
            }
            rows.push_back(row);
        }
    }
    saveSheet(rows, u"door-rotations-and-alignments"_s);
}

// Each option group forms one row: the first three hold 8 doors each, the last one 6.
TEST(DoorSymbolsGallery, OptionsOfEachType)
{
    std::vector<std::vector<GalleryDoor>> rows;
    std::vector<GalleryDoor> lights;
    for (const char *type : { "glass", "glass_swing" }) {
        for (const char *sidelight : { "none", "left", "right", "both" }) {
            lights.push_back({ u"%1\nsidelight %2"_s.arg(text(type), text(sidelight)),
                { { "type", type }, { "sidelight", sidelight } } });
        }
    }
    rows.push_back(lights);
    std::vector<GalleryDoor> sliding;
    for (const bool glass : { false, true }) {
        for (const char *opening : { "sliding_left", "sliding_right" }) {
            for (const char *alignment : { "center", "side_b" }) {
                // The same flag picks the word in the caption and the boolean in the settings, so
                // the two cannot disagree.
                sliding.push_back({ u"%1 %2\n%3"_s.arg(glass ? u"glass"_s : u"solid"_s,
                                        text(opening), text(alignment)),
                    { { "type", "sliding" }, { "opening", opening }, { "alignment", alignment },
                        { "sliding_glass", glass } } });
            }
        }
    }
    rows.push_back(sliding);
    std::vector<GalleryDoor> leaves;
    for (const char *material : { "painted_mdf", "glass", "glass_alu" }) {
        for (const char *opening : { "left_inward", "left_outward" }) {
            leaves.push_back({ u"double %1\n%2"_s.arg(text(material), text(opening)),
                { { "type", "double_leaf" }, { "double_leaf_material", material },
                    { "opening", opening } } });
        }
    }
    // No type is given here, so the caption counts on fromJson choosing the wrap frame by itself.
    leaves.push_back({ u"wrap frame\ntraditional hinges"_s,
        { { "hinges", "traditional" }, { "opening", "right_inward" } } });
    leaves.push_back({ u"furniture\nright_outward"_s,
        { { "type", "furniture" }, { "opening", "right_outward" } } });
    rows.push_back(leaves);
    std::vector<GalleryDoor> fronts;
    for (const char *front : { "classic", "swing", "swing_stop" }) {
        for (const char *opening : { "left_inward", "right_outward" }) {
            fronts.push_back({ u"front %1\n%2"_s.arg(text(front), text(opening)),
                { { "type", "front_integrated" }, { "front_opening", front },
                    { "opening", opening } } });
        }
    }
    rows.push_back(fronts);
    saveSheet(rows, u"door-options"_s);
}

TEST(DoorSymbolsGallery, CrowdedCaptionsWithLeaders)
{
    CrowdedCaptions plan;
    const QImage image =
        korvane::testing::saveGallery(plan, u"door-captions-crowded"_s, u"markers"_s);
    EXPECT_FALSE(image.isNull());
}
