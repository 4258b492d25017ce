#pragma once

#include "home/cloud_library_section_inputs.h"
#include "home/home_team_panel.h"
#include "home/local_library_section_inputs.h"
#include "shell/page/page_stores.h"

#include <QScrollArea>

#include <optional>

namespace korvane {

class CloudLibrarySection;
class HomeNotice;
class LocalLibrarySection;
class ViewerCardDates;

// What the home screen shows, taken from the page on every rebuild.
struct WelcomePanelInputs
{
    bool hasCloud = false; // the page has a cloud gateway
    std::optional<QString> storageNotice; // where the sign-in is kept; none: remembered
    CloudLibrarySectionInputs cloud;
    std::optional<HomeTeamPanelInputs> teams; // none: nothing about teams to show
    LocalLibrarySectionInputs local;
    ViewerCardDateMap cardDates;
};

// The home screen: what the page shows when no tab fills its centre. One column, centred and
// at most 1,120 pixels wide, that scrolls: the seasonal welcome, then with a cloud the sign-in
// storage notice and the cloud section, the part about teams when it has something to show,
// and the local section. The whole of it lies in the card dates' scope, which carries the
// dates to every card's hover text. Updated in place.
class WelcomePanel : public QScrollArea
{
public:
    static constexpr int kMaximumWidth = 1120;

    // `winterWelcome` (taken over; none) stands at the top.
    explicit WelcomePanel(QWidget *winterWelcome = nullptr, QWidget *parent = nullptr);

    void setInputs(WelcomePanelInputs inputs);

    QWidget *column() const { return m_column; }
    HomeNotice *storageNotice() const { return m_storageNotice; }
    CloudLibrarySection *cloudSection() const { return m_cloud; }
    HomeTeamPanel *teamPanel() const { return m_teams; }
    LocalLibrarySection *localSection() const { return m_local; }
    ViewerCardDates *cardDates() const { return m_dates; }

private:
    // Tab walks the column from the top: the sections were made before the widgets they show.
    void chainTabStops();

    QWidget *m_column = nullptr;
    QWidget *m_winterWelcome = nullptr;
    HomeNotice *m_storageNotice = nullptr;
    CloudLibrarySection *m_cloud = nullptr;
    HomeTeamPanel *m_teams = nullptr;
    LocalLibrarySection *m_local = nullptr;
    ViewerCardDates *m_dates = nullptr;
};

} // namespace korvane
