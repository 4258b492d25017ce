/*
 * Shows the archived cloud projects under a header that opens and closes them. setInputs() is the
 * single way in: it stores the inputs, remakes the header if the card count changed, then updates
 * the header and the grid. A toggle only reports the wish through onExpanded, and the view changes
 * when new inputs arrive.
 */
#include "home/cloud_archive_section.h"

#include "base/guarded_call.h"
#include "cloud/screens/cloud_screen_parts.h"
#include "home/cloud_card_grid.h"
#include "home/cloud_library_rules.h"
#include "home/library_section_header.h"
#include "library/viewer_library_section_panel.h"

#include <QVBoxLayout>

namespace korvane {

CloudArchiveSection::CloudArchiveSection(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("home-cloud-archive-container"));
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    m_grid = new CloudCardGrid(
        QStringLiteral("home-cloud-archive-projects"), cloudArchiveColumns, m_content);
    column->addWidget(m_grid);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ViewerLibrarySectionPanel(
        m_content, [this] { toggle(); }, this));
}

void CloudArchiveSection::setInputs(CloudArchiveSectionInputs inputs)
{
    // The inputs are stored first because rebuildTile() and toggle() read them from the member.
    m_inputs = std::move(inputs);
    // The count starts at -1, which no list size equals, so the first call makes the header even
    // for an empty archive and m_tile is set before it is used below.
    if (m_tileCount != m_inputs.cards.size()) {
        rebuildTile();
    }
    m_tile->setExpanded(m_inputs.expanded);
    m_grid->setVisible(m_inputs.expanded);
    // While collapsed the grid is given an empty list, so it holds no archived cards.
    m_grid->setCards(m_inputs.expanded ? m_inputs.cards : QList<CloudProjectCardInputs>());
}

// A copy of the action runs: it gives the section new inputs.
void CloudArchiveSection::toggle()
{
    // The opposite of the current state is passed on, and m_inputs.expanded itself is left alone.
    guardedCallCopy(logFailure, m_inputs.onExpanded, !m_inputs.expanded);
}

// The title holds the number of cards shown, so a new number makes a new tile.
void CloudArchiveSection::rebuildTile()
{
    // On the first call the pointer is null and delete does nothing; later, deleting the widget
    // also takes it out of the layout.
    delete m_tile;
    m_tileCount = m_inputs.cards.size();
    LibrarySectionHeaderInputs header;
    header.icon = cloudGlyphs::archive;
    header.title = QStringLiteral("Arhiv Korvane Cloud (%1)").arg(m_tileCount);
    header.subtitle = QStringLiteral("Arhiviranje ne izbriše projekta ali fotografij.");
    header.expanded = m_inputs.expanded;
    header.onToggle = [this] { toggle(); };
    header.toggleKey = QStringLiteral("home-cloud-archive-toggle");
    m_tile = new LibrarySectionHeader(std::move(header), m_content);
    m_tile->setObjectName(QStringLiteral("home-cloud-archive"));
    // The grid has been in the column since construction, so the header is inserted at index 0 to
    // stand above it.
    static_cast<QVBoxLayout *>(m_content->layout())->insertWidget(0, m_tile);
}

} // namespace korvane
