/*
 * Prepares the title area before the header itself is constructed, because the base class takes
 * that area as a constructor argument. The public constructor calls titleBlock and delegates to
 * the private one, which passes the block to the base and keeps the chip pointer.
 */
#include "home/library_section_header.h"

#include "home/library_origin_chip.h"
#include "look/theme_data.h"
#include "look/viewer_text_label.h"
#include "look/viewer_theme_scope.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace korvane {

// The title line with its chip, and the subtitle.
LibrarySectionHeader::TitleBlock LibrarySectionHeader::titleBlock(
    const LibrarySectionHeaderInputs &inputs, QWidget *place)
{
    auto *block = new QWidget(place);
    // The theme comes from the future parent, as the header does not exist yet.
    const ThemeData &theme = themeOf(place);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *line = new QHBoxLayout;
    line->setSpacing(10);
    const TextStyle titleStyle = theme.textTheme.titleLarge.value_or(TextStyle{})
                                     .withWeight(800)
                                     .withColor(theme.colorScheme.onSurface);
    auto *title = new ViewerTextLabel(inputs.title, titleStyle, 1);
    title->setObjectName(QStringLiteral("home-section-title"));
    line->addWidget(title, 0, Qt::AlignVCenter);
    LibraryOriginChip *chip = nullptr;
    if (inputs.chip) {
        chip =
            new LibraryOriginChip(inputs.chip->text, inputs.chip->icon, inputs.chip->highlighted);
        line->addWidget(chip, 0, Qt::AlignVCenter);
    }
    // Takes the spare width, so the chip stays next to the title.
    line->addStretch(1);
    // The title and chip were made without a parent; they become children of the block here, when
    // their row joins its layout.
    column->addLayout(line);
    // Without a subtitle no label is made, so no blank line or spacing is left below the title.
    if (!inputs.subtitle.isEmpty()) {
        const TextStyle subtitleStyle = theme.textTheme.bodySmall.value_or(TextStyle{})
                                            .withColor(theme.colorScheme.onSurfaceVariant);
        auto *subtitle = new ViewerTextLabel(inputs.subtitle, subtitleStyle, 2);
        subtitle->setObjectName(QStringLiteral("home-section-subtitle"));
        column->addWidget(subtitle);
    }
    return { block, chip };
}

// titleBlock reads the inputs before the private constructor moves onToggle out of them. They are
// this constructor's own copy, so the move does not touch the caller's object.
LibrarySectionHeader::LibrarySectionHeader(LibrarySectionHeaderInputs inputs, QWidget *parent)
    : LibrarySectionHeader(inputs, titleBlock(inputs, parent), parent)
{
}

// The chip is kept as it was made: the chip has no meta-object of its own, so a search by its
// type would take any widget for it.
LibrarySectionHeader::LibrarySectionHeader(
    LibrarySectionHeaderInputs &inputs, TitleBlock title, QWidget *parent)
    : ViewerLibrarySectionHeader(inputs.icon, title.block, inputs.actions, inputs.expanded,
        std::move(inputs.onToggle), inputs.toggleKey, parent)
    , m_chip(title.chip)
{
}

} // namespace korvane
