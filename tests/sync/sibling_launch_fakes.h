/*
 * Lets a test play the page towards the launch controller through plain public fields. The
 * defaults describe a free page with ana signed in, so a test changes only what it is about.
 * Questions are answered straight from the fields, and asynchronous steps return finished futures,
 * so the controller's chains need no waiting on the page. What was asked is kept in counters, in
 * the list of questions and in one ordered list of calls, which a test clears itself between two
 * steps.
 */
#pragma once

// A page for sibling launches whose every answer a test sets, and which records what was
// asked of it.
#include "sync/page/sibling_launch_page.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvane::testing {

using namespace Qt::StringLiterals;

struct FakePage : SiblingLaunchPage
{
    bool mounted = true;
    bool disposing = false;
    bool busy = false;
    bool invitation = false;
    bool cloudDialog = false;
    bool topmost = true;
    std::optional<QString> account = u"ana"_s;
    bool signInAtCloudDialog = false;
    bool answerSignIn = false;
    std::vector<std::pair<QString, bool>> questions; // message, sign-in offered
    int cloudDialogs = 0;
    int refreshes = 0;
    int reports = 0;
    int exits = 0;

    // Room openings.
    std::optional<QString> openProject;
    std::optional<QString> ownerOfActiveTab;
    std::optional<ViewerTeamSharedProject> shared;
    QStringList spaces;
    // Room openings and the connection dialog in the order they were asked for, each as one text
    // with its arguments. Comparing the whole list checks the order and also that nothing else was
    // asked.
    QStringList calls;

    bool isMounted() const override { return mounted; }
    bool isDisposing() const override { return disposing; }
    bool isBusy() const override { return busy; }
    bool isHandlingInvitation() const override { return invitation; }
    bool isCloudDialogOpen() const override { return cloudDialog; }
    bool isTopmost() const override { return topmost; }
    bool hasCloudService() const override { return true; }
    std::optional<QString> signedInAccountId() const override { return account; }
    void updateInstallationReporting() override { ++reports; }
    QFuture<bool> askAboutReceipt(const QString &message, bool offerSignIn) override
    {
        questions.emplace_back(message, offerSignIn);
        // Agreement needs both: a dialog without the sign-in offer yields false even when the test
        // has set answerSignIn.
        return QtFuture::makeReadyFuture(offerSignIn && answerSignIn);
    }
    QFuture<void> showCloudProjects(bool resumeInvitation) override
    {
        // A launch must not resume an invitation from this dialog; passing true fails the running
        // test.
        EXPECT_FALSE(resumeInvitation);
        ++cloudDialogs;
        // The account is set before the future is returned, so whatever follows the dialog already
        // sees the user signed in.
        if (signInAtCloudDialog) {
            account = u"ana"_s;
        }
        return QtFuture::makeReadyFuture();
    }
    QFuture<void> refreshCloudProjects(bool background) override
    {
        EXPECT_TRUE(background);
        ++refreshes;
        return QtFuture::makeReadyFuture();
    }
    void exitApplication() override { ++exits; }

    QFuture<void> openSharedProject(const ViewerTeamSharedProject &project) override
    {
        calls << u"open shared "_s + project.identity();
        return QtFuture::makeReadyFuture();
    }
    // Only records the request. openProject stays as the test set it, which is how a test makes
    // the tab show another project than the one asked for.
    QFuture<void> openCloudProject(const ViewerCloudProject &project) override
    {
        calls << u"open "_s + project.projectId;
        return QtFuture::makeReadyFuture();
    }
    QFuture<void> retryFailedFloorPlanDownloads(
        const QString &ownerId, const QString &projectId) override
    {
        calls << u"retry "_s + ownerId + u'/' + projectId;
        return QtFuture::makeReadyFuture();
    }
    QFuture<void> refreshLinkedStructure() override
    {
        calls << u"structure"_s;
        return QtFuture::makeReadyFuture();
    }
    std::optional<QString> openProjectId() const override { return openProject; }
    std::optional<QString> activeCloudOwnerId() const override { return ownerOfActiveTab; }
    std::optional<ViewerTeamSharedProject> openedSharedProject() const override { return shared; }
    bool hasSpace(const QString &spaceId) const override { return spaces.contains(spaceId); }
    void showProjectGrid(bool allowBusy, bool clearSelection) override
    {
        // The flags are written as 1 or 0, so two true values read "grid 1 1".
        calls << u"grid %1 %2"_s.arg(allowBusy).arg(clearSelection);
    }
    QFuture<void> selectSpace(const QString &spaceId) override
    {
        calls << u"select "_s + spaceId;
        return QtFuture::makeReadyFuture();
    }

    // The request service's questions.
    std::optional<ViewerTarnelConnectionChoice> choice; // what the dialog closes with
    QStringList pendingEditProjects;
    QFuture<std::optional<ViewerTarnelConnectionChoice>> chooseConnection(
        const ViewerTarnelRequest &request, const QList<ViewerCloudProject> &projects) override
    {
        // Records how many projects were offered, not which ones: request r with two projects
        // gives "dialog r 2".
        calls << u"dialog %1 %2"_s.arg(request.requestId).arg(projects.size());
        return QtFuture::makeReadyFuture(choice);
    }
    bool hasPendingEdits(const QString &projectId) const override
    {
        return pendingEditProjects.contains(projectId);
    }
};

} // namespace korvane::testing
