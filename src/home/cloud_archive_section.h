#pragma once

#include "home/cloud_project_card.h"

#include <QWidget>

#include <functional>

namespace korvane {

class CloudCardGrid;
class ViewerLibrarySectionHeader;

// What the archive of the cloud section shows: its ordered matching archived projects as the
// cards of the archive, and whether it is expanded.
struct CloudArchiveSectionInputs
{
    QList<CloudProjectCardInputs> cards; // archived, with restore as their archive action
    bool expanded = false;
    std::function<void(bool expanded)> onExpanded;
};

// The archived projects below the cloud section's grid: an expandable panel with the archive
// sign, "Arhiv Korvane Cloud (N)" and "Arhiviranje ne izbriše projekta ali fotografij."; when
// expanded, the archived cards two to a row from 700 pixels of width, else one.
class CloudArchiveSection : public QWidget
{
public:
    explicit CloudArchiveSection(QWidget *parent = nullptr);

    void setInputs(CloudArchiveSectionInputs inputs);

    ViewerLibrarySectionHeader *tile() const { return m_tile; }
    CloudCardGrid *grid() const { return m_grid; }

private:
    void rebuildTile();
    void toggle();

    CloudArchiveSectionInputs m_inputs;
    QWidget *m_content = nullptr;
    ViewerLibrarySectionHeader *m_tile = nullptr;
    qsizetype m_tileCount = -1;
    CloudCardGrid *m_grid = nullptr;
};

} // namespace korvane
