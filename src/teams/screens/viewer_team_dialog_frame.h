#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace korvane {

// The pages of the team dialog, in their order.
enum class ViewerTeamDialogPage {
    overview,
    targetInvitation,
    create,
    admin,
    matrix,
    invite,
    inviteReview,
    inviteResults,
    invitation,
    accepted,
    member,
    history,
};

// Where the team dialog stands as a frame: the page, one busy action at a time under its run
// ticket, the notice line, a pending confirmation, and the two results. Blocked is final.
struct ViewerTeamDialogFrame
{
    ViewerTeamDialogPage page = ViewerTeamDialogPage::overview;
    bool busy = false;
    bool blocked = false;
    bool changed = false;
    bool targetAccepted = false;
    bool shown = true;
    quint64 ticket = 0;
    std::optional<QString> noticeText;
    bool noticeIsError = false;
    std::optional<QString> confirmation;
    std::function<void()> confirmAction;

    // Shows `next`; the notice and any confirmation go, the error flag stays.
    void go(ViewerTeamDialogPage next)
    {
        page = next;
        noticeText.reset();
        dropConfirmation();
    }
    void dropConfirmation()
    {
        confirmation.reset();
        confirmAction = nullptr;
    }
    void setNotice(const QString &text, bool error)
    {
        noticeText = text;
        noticeIsError = error;
    }
    // While busy only the accepted page closes, and an app-link dialog once it was accepted.
    bool canClose(bool targeted) const
    {
        if (!busy || page == ViewerTeamDialogPage::accepted) {
            return true;
        }
        return targeted && targetAccepted;
    }
    bool closeResult(bool targeted) const
    {
        if (blocked) {
            return false;
        }
        return targeted ? targetAccepted : changed;
    }
};

} // namespace korvane
