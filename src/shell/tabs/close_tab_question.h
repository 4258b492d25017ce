#pragma once

#include <functional>

class QWidget;

namespace korvane {

class ViewerModalDialog;

// What closing a tab with unsent edits asks.
enum class CloseTabQuestion {
    // The edits stay on this device as a local draft: "Shrani osnutek in zapri".
    keepDraft,
    // Nothing can keep the edits (a photo opened on its own, or no draft store): they are lost
    // unless the user cancels. Closing the window with such a tab asks this too.
    loseEdits,
};

// The question as a dialog over `parent`'s window: "Prekliči" rejects, the other action
// accepts; Escape, the close button and a press beside the frame reject as well.
ViewerModalDialog *createCloseTabDialog(CloseTabQuestion question, QWidget *parent);

// Shows the question without blocking and calls `answered` once with true only for the action
// that closes. The dialog deletes itself afterwards.
void askCloseTabQuestion(
    CloseTabQuestion question, QWidget *parent, std::function<void(bool close)> answered);

} // namespace korvane
