#pragma once

#include "look/viewer_modal_dialog.h"

#include <memory>

namespace korvane {

class ViewerReviewInboxController;

// The account's notification switches: in-app indicator, phone, and which kinds notify. It
// keeps no state of its own: it shows the inbox controller's confirmed switches, saves a flip
// at once through the controller (all four values) and moves the switch only when the
// backend's answer arrives. The switches are enabled together only when they were loaded, no
// read or write runs, and somebody is signed in.
class ViewerNotificationSettingsDialog : public ViewerModalDialog
{
public:
    explicit ViewerNotificationSettingsDialog(
        ViewerReviewInboxController &controller, QWidget *parent = nullptr);
    ~ViewerNotificationSettingsDialog() override;

    // The widgets the dialog changes as its state moves.
    struct Parts;

private:
    ViewerNotificationSettingsDialog(
        ViewerReviewInboxController &controller, std::unique_ptr<Parts> parts, QWidget *parent);
    void render();
    void flip(int which, bool on);

    ViewerReviewInboxController &m_controller;
    std::unique_ptr<Parts> m_parts;
};

} // namespace korvane
