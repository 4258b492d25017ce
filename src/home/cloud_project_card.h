#pragma once

#include "cloud/library/viewer_cloud_project.h"
#include "cloud/previews/viewer_cloud_project_preview.h"
#include "home/cloud_context_action.h"
#include "library/viewer_project_cover.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;

namespace korvane {

class CardHoverTooltip;
class CloudProjectOriginBadge;
class CloudProjectPreviewStrip;
class ViewerDownwardMenu;
class ViewerLibraryProjectCard;

// What a cloud project card shows and does; the card runs nothing itself but these callbacks.
struct CloudProjectCardInputs
{
    ViewerCloudProject project;
    std::optional<ViewerCloudProjectPreview> preview;
    std::optional<ViewerProjectCover> cover;
    bool previewLoading = false;
    bool opening = false;
    bool acting = false;
    bool enabled = true; // takes clicks and opens its menu
    bool archived = false;
    bool offline = false; // the library shown is the last stored copy
    std::function<void()> open;
    std::function<void()> saveCopy;
    std::function<void()> history;
    std::function<void()> chooseCover;
    std::function<void()> toggleArchive; // archives an active card, restores an archived one
    std::function<void()> share; // none: no access button
};

// One of the signed-in owner's cloud projects on the home screen, on the library's project
// card: the origin mark, the picture area, the name and, with a share action, the access
// button "Dostop". A click (Enter or Space) opens the project; a secondary click (the menu key
// or Shift+F10) opens the menu of its library actions, which Escape closes without running
// anything. A disabled card takes neither. After 800 ms of hovering it shows its card date.
// Updated in place while it stands for the same project.
class CloudProjectCard : public QWidget
{
public:
    explicit CloudProjectCard(CloudProjectCardInputs inputs, QWidget *parent = nullptr);

    const CloudProjectCardInputs &inputs() const { return m_inputs; }
    void setInputs(CloudProjectCardInputs inputs);

    ViewerLibraryProjectCard *card() const { return m_card; }
    CloudProjectOriginBadge *originBadge() const { return m_origin; }
    CloudProjectPreviewStrip *previewStrip() const { return m_strip; }
    QPushButton *accessButton() const { return m_access; }
    CardHoverTooltip *hoverTooltip() const { return m_tooltip; }
    // The card's menu while it is open.
    ViewerDownwardMenu *openMenu() const;
    // The key of its date in the card dates.
    QString cardDateKey() const;

    // Opens the menu at `position` (in the card's coordinates), only while enabled and no menu
    // of the card is open.
    void showContextMenu(const QPoint &position);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void build();
    void refresh();
    void run(CloudContextAction action);

    CloudProjectCardInputs m_inputs;
    ViewerLibraryProjectCard *m_card = nullptr;
    CloudProjectOriginBadge *m_origin = nullptr;
    CloudProjectPreviewStrip *m_strip = nullptr;
    QPushButton *m_access = nullptr;
    CardHoverTooltip *m_tooltip = nullptr;
    QPointer<ViewerDownwardMenu> m_menu;
};

} // namespace korvane
