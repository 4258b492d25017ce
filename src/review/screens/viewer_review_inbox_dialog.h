#pragma once

#include "look/viewer_modal_dialog.h"
#include "review/review_notification.h"

#include <functional>
#include <memory>

namespace korvane {

class ViewerReviewInboxController;

// What the inbox offers beside its list.
struct ViewerReviewInboxActions
{
    std::function<void(const ReviewNotification &notification)> onOpen; // a row activated
    int teamNewsCount = 0; // new and updated team-shared projects
    std::function<void()> onShowTeamNews;
    std::function<void()> onOpenSettings; // no settings action when empty
};

// The review inbox: the controller's notifications newest first, one row each (unread ones
// bold, with the icon in the primary colour and a dot), the loading bar and the error above
// them, and the actions: notification settings, the team's news, refresh, mark read and close.
// It keeps no state of its own and follows the controller.
class ViewerReviewInboxDialog : public ViewerModalDialog
{
public:
    static constexpr int contentWidth = 480;
    static constexpr int contentHeight = 420;

    ViewerReviewInboxDialog(ViewerReviewInboxController &controller,
        ViewerReviewInboxActions actions, QWidget *parent = nullptr);
    ~ViewerReviewInboxDialog() override;

    // The second line of a row: the date in the short numeric form of the Slovenian locale.
    static QString shortDate(const Instant &instant);

    // The widgets the dialog changes as its state moves.
    struct Parts;

private:
    ViewerReviewInboxDialog(ViewerReviewInboxController &controller,
        ViewerReviewInboxActions actions, std::unique_ptr<Parts> parts, QWidget *parent);
    void render();

    ViewerReviewInboxController &m_controller;
    ViewerReviewInboxActions m_actions;
    std::unique_ptr<Parts> m_parts;
};

} // namespace korvane
