#pragma once

#include <QSize>

class QWidget;
class QVBoxLayout;

namespace korvane {

class DatePicker;
class ViewerTeamDialogController;
struct ViewerTeamInvitation;

// What a page of the team dialog is built from; pages are built anew on every change.
struct ViewerTeamPageContext
{
    ViewerTeamDialogController &controller;
    DatePicker &picker;
    QSize window; // of the window the dialog covers
};

// The page bodies, each added to `page`.
void addViewerTeamOverview(ViewerTeamPageContext context, QVBoxLayout &page);
void addViewerTeamCreate(ViewerTeamPageContext context, QVBoxLayout &page);
void addViewerTeamTargetInvitation(ViewerTeamPageContext context, QVBoxLayout &page);
void addViewerTeamAccepted(ViewerTeamPageContext context, QVBoxLayout &page);
void addViewerTeamInvite(ViewerTeamPageContext context, QVBoxLayout &page);
void addViewerTeamInviteReview(ViewerTeamPageContext context, QVBoxLayout &page);
void addViewerTeamInviteResults(ViewerTeamPageContext context, QVBoxLayout &page);
void addViewerTeamInvitationDetail(ViewerTeamPageContext context, QVBoxLayout &page);
void addViewerTeamAdmin(ViewerTeamPageContext context, QVBoxLayout &page);
void addViewerTeamMember(ViewerTeamPageContext context, QVBoxLayout &page);
void addViewerTeamMatrix(ViewerTeamPageContext context, QVBoxLayout &page);
void addViewerTeamHistory(ViewerTeamPageContext context, QVBoxLayout &page);

// The card of one invitation; `detail` adds the actions and hint of the invitation page.
QWidget *viewerTeamInvitationCard(
    ViewerTeamPageContext context, const ViewerTeamInvitation &invitation, bool detail = false);

} // namespace korvane
