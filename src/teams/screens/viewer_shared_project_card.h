#pragma once

#include "teams/viewer_team_project_preview.h"
#include "teams/viewer_team_shared_project.h"

#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;

namespace korvane {

class CardHoverTooltip;
class ViewerLibraryProjectCard;
class ViewerSharedProjectPicture;

// What the card of a shared project shows and does.
struct ViewerSharedProjectCardInputs
{
    ViewerTeamSharedProject project;
    std::optional<ViewerTeamProjectPreview> preview; // the cached picture, when shown
    std::optional<QString> badge;
    bool opening = false;
    bool enabled = false; // opening and "Dostop" are allowed
    std::function<void()> open;
    std::function<void()> showAccess;
};

// A project shared with the user, on the library's project card keyed "shared-project-" +
// identity: the origin chip "Deljeno z mano", the picture area, the name and "Dostop". A click
// (Enter or Space) opens it while its actions are enabled; after 800 ms of hovering it tells the
// name, " · Samo ogled", the published version's date and the badge. Updated in place.
class ViewerSharedProjectCard : public QWidget
{
public:
    explicit ViewerSharedProjectCard(
        ViewerSharedProjectCardInputs inputs, QWidget *parent = nullptr);

    void setInputs(ViewerSharedProjectCardInputs inputs);
    const ViewerSharedProjectCardInputs &inputs() const { return m_inputs; }

    ViewerLibraryProjectCard *card() const { return m_card; }
    ViewerSharedProjectPicture *picture() const { return m_picture; }
    QPushButton *accessButton() const { return m_access; }
    CardHoverTooltip *hoverTooltip() const { return m_tooltip; }

private:
    void build();
    void refresh();

    ViewerSharedProjectCardInputs m_inputs;
    ViewerLibraryProjectCard *m_card = nullptr;
    ViewerSharedProjectPicture *m_picture = nullptr;
    QPushButton *m_access = nullptr;
    CardHoverTooltip *m_tooltip = nullptr;
};

} // namespace korvane
