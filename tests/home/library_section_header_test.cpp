// A home section's header keeps the chip it shows after its title, and has none without one.
#include "home/library_origin_chip.h"
#include "home/library_section_header.h"
#include "home_fixtures.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace korvane::library_section_header_test {
namespace {

using namespace Qt::StringLiterals;

class LibrarySectionHeaderTest : public home_testing::HomeWidgetTest
{
protected:
    // The headers are created with `place` as their parent, so deleting it deletes them too.
    // TearDown calls this while the application still runs.
    void dropWidgets() override { place.reset(); }

    std::unique_ptr<QWidget> place = std::make_unique<QWidget>();
};

TEST_F(LibrarySectionHeaderTest, TheChipIsTheOneShownAndNoneWithoutOne)
{
    const std::optional<LibrarySectionChip> chips[] = {
        LibrarySectionChip{ u"NEUREJENO"_s, 0, true },
        std::nullopt,
    };
    // Both rounds put their header under the same `place`; the first header is still there when
    // the second is made.
    for (const std::optional<LibrarySectionChip> &chip : chips) {
        SCOPED_TRACE(chip ? chip->text.toStdString() : std::string("no chip"));
        auto *header = new LibrarySectionHeader(
            { .title = u"Oblak"_s, .chip = chip, .subtitle = u"Projekti"_s }, place.get());
        if (!chip) {
            EXPECT_EQ(header->chip(), nullptr);
            // Without a chip there is nothing to dereference, so the checks below are skipped.
            continue;
        }
        ASSERT_NE(header->chip(), nullptr);
        EXPECT_EQ(header->chip()->text(), chip->text);
        EXPECT_TRUE(header->chip()->isHighlighted());
        // Holds at any depth, so the chip need not be a direct child of the header.
        EXPECT_TRUE(header->isAncestorOf(header->chip()));
    }
}

} // namespace
} // namespace korvane::library_section_header_test
