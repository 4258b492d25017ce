// The home screen's panel of shared projects and the quick sharing of a project, through the
// real gateway: a member sees a shared project with its picture and capture count, and an
// owner's quick share grants a member the view of another project.
#include "../cloud/cloud_await.h"
#include "base/sha256.h"
#include "cloud/previews/preview_canvas.h"
#include "support/event_waits.h"
#include "team_people_fixture.h"
#include "teams/screens/viewer_quick_project_share.h"
#include "teams/screens/viewer_shared_project_card.h"
#include "teams/screens/viewer_shared_project_picture.h"
#include "teams/screens/viewer_shared_projects_panel.h"
#include "teams/shared_open/viewer_cloud_shared_projects.h"
#include "transfer/viewer_cloud_revision_download.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace korvane::team_shared_panel_end_to_end_test {

using namespace korvane::testing;

TEST(TeamSharedPanelEndToEnd, AMembersPanelShowsTheSharedProjectWithItsPictureAndCount)
{
    TeamMachine machine;
    std::unique_ptr<Person> member = machine.person(QStringLiteral("clan@example.com"));
    machine.join(*member, member->email);

    // The preview of "hisa" with four captures, stored and recorded as publishing leaves it.
    QImage sheet(720, 405, QImage::Format_RGB888);
    sheet.fill(QColor(40, 120, 200));
    // The encoded bytes are kept once, and the path, the recorded length and the recorded SHA-256
    // are all taken from them. Encoding again for one of these could make them disagree.
    const QByteArray jpeg = encodePreviewCanvas(sheet);
    // The key is read back from the published revision's row, because both the preview's path and
    // its record must name that revision. The cell is dereferenced, so the row must exist and hold
    // a value.
    const QString revisionKey = QString::fromStdString(
        *machine.server
             .sql("SELECT revision_key FROM public.korvane_project_backups WHERE id = $1::uuid",
                 { machine.revisionId.toStdString() })
             .at(0)
             .at(0));
    const QString path = machine.owner.id + QStringLiteral("/hisa/") + revisionKey
        + QStringLiteral("/preview-v1-") + sha256Hex(jpeg) + QStringLiteral(".jpg");
    storeAsOwner(machine.server, machine.ownerBearer, path, jpeg);
    // The recorded size, 720 by 405, is that of the sheet above, and the capture count 4 is the
    // number the card's chip has to show at the end.
    machine.server.sql(
        "INSERT INTO public.korvane_project_previews (backup_id, user_id, project_id, "
        "revision_key, storage_path, byte_length, sha256, media_type, width, height, "
        "capture_count, variant_version) VALUES ($1::uuid, $2::uuid, 'hisa', $3::text, "
        "$4::text, $5::bigint, $6::text, 'image/jpeg', 720, 405, 4, 1)",
        { machine.revisionId.toStdString(), machine.owner.id.toStdString(),
            revisionKey.toStdString(), path.toStdString(), std::to_string(jpeg.size()),
            sha256Hex(jpeg).toStdString() });

    ViewerCloudRevisionDownload downloads{ member->service->transport(),
        [&] { return member->service->defaultCacheDirectory(); } };
    ViewerCloudSharedProjects pictures{ *member->service, *member->teams, downloads };
    ViewerSharedProjectsPanelInputs inputs;
    inputs.overview = await(member->teams->listTeams());
    inputs.projects = await(member->teams->listSharedProjects());
    ASSERT_EQ(inputs.projects.size(), 1);
    inputs.expanded = true;
    inputs.accountId = member->id;
    // Only a pointer is handed over, so pictures must outlive the panel. It does: window is
    // declared later, is destroyed first and takes the panel, its child, with it.
    inputs.previewGateway = &pictures;
    inputs.onOpen = [](const ViewerTeamSharedProject &) {};

    QWidget window;
    window.resize(1100, 800);
    // The panel starts with empty inputs and gets the real ones when already shown, so this goes
    // through the update of a living panel.
    auto *panel = new ViewerSharedProjectsPanel({}, &window);
    panel->resize(1100, 800);
    window.show();
    panel->setInputs(inputs);
    const QString identity = inputs.projects.front().identity();
    // The picture arrives asynchronously. The card is asked for anew in every round and tested for
    // null first, since it may not exist yet.
    ASSERT_TRUE(runUntil(
        [&] { return panel->card(identity) && panel->card(identity)->picture()->hasPicture(); }));
    ViewerSharedProjectPicture *picture = panel->card(identity)->picture();
    // The width is compared with the widget's own decode width and not with the 720 pixels of the
    // stored sheet.
    EXPECT_EQ(picture->picture().width(), ViewerSharedProjectPicture::kDecodeWidth);
    // isVisibleTo asks about visibility relative to the window, so the answer does not depend on
    // the window itself being on screen.
    EXPECT_TRUE(picture->countChip()->isVisibleTo(&window));
    EXPECT_EQ(picture->countChip()->text(), QStringLiteral("4"));
    ASSERT_EQ(panel->groups().size(), 1);
    EXPECT_EQ(panel->groups().front().teamName, QStringLiteral("Ekipa Sever"));
}

TEST(TeamSharedPanelEndToEnd, AnOwnersQuickShareGrantsAMemberWhoThenListsIt)
{
    TeamMachine machine;
    std::unique_ptr<Person> member = machine.person(QStringLiteral("clan@example.com"));
    machine.join(*member, member->email);
    // A second project of the owner that nobody has shared with the team yet; joining has given
    // the member only "hisa".
    publishAsOwner(machine.server, machine.owner.id, machine.ownerBearer, "paket garaže",
        QStringLiteral("garaza"));

    int shared = 0;
    QList<bool> busy;
    ViewerTeamQuickShareSlot slot;
    slot.service = machine.owner.teams.get();
    slot.accountId = machine.owner.id;
    slot.project = { machine.owner.id, QStringLiteral("garaza"), QStringLiteral("Garaža"),
        std::nullopt };
    slot.teams = { machine.team };
    // The callbacks write to locals declared before the window, so these still exist while the
    // window and its share widget are being destroyed.
    slot.onShared = [&] { ++shared; };
    slot.onBusyChanged = [&](bool value) { busy.append(value); };
    QWidget window;
    window.resize(640, 480);
    auto *share = new ViewerQuickProjectShare(slot, &window);
    share->resize(600, 440);
    window.show();
    window.activateWindow();
    // The team snapshot loads asynchronously. It has to be there before typing, as the suggestions
    // are checked right after the text is set, with no further wait.
    ASSERT_TRUE(runUntil([&] { return share->snapshot().has_value(); }));

    share->searchField()->setFocus();
    share->searchField()->setText(QStringLiteral("clan"));
    ASSERT_EQ(share->suggestions().size(), 1);
    // The key event is delivered synchronously to the field, so the selection can be checked on
    // the next line without running the event loop.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(share->searchField(), &enter);
    ASSERT_EQ(share->selected(), QList<QString>{ member->id });
    share->findChild<QAbstractButton *>(QStringLiteral("team-quick-share-confirm"))->click();
    // This wait relies on the click having started the sharing before it returns; otherwise it
    // would end at once. The busy list checked below proves that the sharing really began and
    // ended.
    ASSERT_TRUE(runUntil([&] { return !share->isSharing(); }));
    EXPECT_EQ(share->message(), QStringLiteral("Projekt je deljen z 1 izbranimi osebami."));
    // One true followed by one false means a single busy period. The extra parentheses keep the
    // comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(busy, (QList<bool>{ true, false }));
    EXPECT_EQ(shared, 1);
    ASSERT_TRUE(share->snapshot());
    // The widget's own snapshot must already contain the new grant, so it was brought up to date
    // after the sharing.
    EXPECT_TRUE(share->snapshot()->hasAccess(member->id, slot.project));

    QStringList listed;
    for (const ViewerTeamSharedProject &project : await(member->teams->listSharedProjects())) {
        listed.append(project.project.projectId);
    }
    // Sorted because the order of the server's list is not under test; "garaza" comes before
    // "hisa" in the expected list for the same reason.
    listed.sort();
    EXPECT_EQ(listed, (QStringList{ QStringLiteral("garaza"), kHisa }));
}

} // namespace korvane::team_shared_panel_end_to_end_test
