/*
 * Drives the data and sync dialog against a fake cloud service whose calls stay pending until a
 * test resolves or fails them, so the state between two answers can be checked as well. Showing
 * the dialog starts a cache inspection; its answer leads to the lifecycle load, which fills the
 * project rows. Tests must answer in that order and call settle() after each step, so that the
 * dialog has taken the answer in before anything is checked. OpenDataSync holds the window and the
 * dialog and feeds the dialog a fixed clock, project names and pending edits.
 */
#include "cloud/cloud_await.h"
#include "cloud/screens/fake_cloud_screen_service.h"
#include "cloud/screens/viewer_data_sync_dialog.h"
#include "look/viewer_modal_dialog.h"
#include "look/viewer_tarnel_backdrop.h"
#include "support/gallery.h"

#include <gtest/gtest.h>

#include "base/files.h"

#include <QDateTime>
#include <QLabel>
#include <QPushButton>

namespace korvane::viewer_data_sync_dialog_test {

using namespace Qt::StringLiterals;
using korvane::testing::FakeCloudScreenService;
using korvane::testing::settle;

namespace {

const ViewerCloudAccount kAna{ u"user-ana"_s, u"ana@primer.si"_s };
// The dialog gets this instant as its clock, so restore deadlines don't depend on the day the
// tests run.
const Instant kNow =
    Instant::fromDateTime(QDateTime(QDate(2026, 5, 10), QTime(12, 0), Qt::LocalTime));

// Gives a row without trashedAt or restoreBefore, which stands for a project that is still in use.
// The owner is kAna unless the test overwrites it.
ViewerProjectLifecycle rowOf(const QString &id, const QString &name)
{
    ViewerProjectLifecycle row;
    row.ownerId = kAna.id;
    row.projectId = id;
    row.projectName = name;
    return row;
}

// Builds a project trashed three days before kNow that can be restored until daysLeft days after
// it. A negative daysLeft puts the deadline in the past: -1 gives kNow minus 86,400,000,000
// microseconds.
ViewerProjectLifecycle trashedRow(const QString &id, const QString &name, qint64 daysLeft)
{
    ViewerProjectLifecycle row = rowOf(id, name);
    row.trashedAt = Instant{ kNow.microsecondsSinceEpoch - 86400LL * 1000000 * 3, true };
    // A day is 86400 * 1000000 microseconds, too large for 32 bits, so the LL suffix keeps the
    // whole product in 64 bits.
    row.restoreBefore = Instant{ kNow.microsecondsSinceEpoch + 86400LL * 1000000 * daysLeft, true };
    return row;
}

struct OpenDataSync
{
    ViewerTarnelBackdrop window;
    ViewerDataSyncDialog *dialog = nullptr;
    int lifecycleChanges = 0;

    // A null service stands for an app without the cloud. The service must outlive this object, so
    // the tests declare it first.
    OpenDataSync(FakeCloudScreenService *service, QList<ViewerProjectSaveStatus> statuses = {})
    {
        window.setChild(new QWidget);
        window.resize(1000, 900);
        window.show();
        settle();
        ViewerDataSyncInputs inputs;
        inputs.cloudService = service;
        inputs.statuses = [statuses] { return statuses; };
        inputs.syncDescription = [] {
            return u"Spremembe drugih naprav preverjam vsakih 60 sekund. V ozadju redkeje."_s;
        };
        inputs.syncNow = [] { return korvane::testing::readyVoid(); };
        // Counts how often the dialog reports a changed project. The lambda holds this, so the
        // object has to stay where it was made.
        inputs.onLifecycleChanged = [this] {
            lifecycleChanges += 1;
            return korvane::testing::readyVoid();
        };
        // Names p1 differently from its lifecycle row ("Hiša Novak" against "Hiša"), which lets a
        // test see which name the dialog shows.
        inputs.projectNames = [] {
            return QHash<QString, QString>{ { u"p1"_s, u"Hiša Novak"_s } };
        };
        // p2 counts as having edits still to be sent, so its trash button must be disabled.
        inputs.pendingProjectIds = [] { return QSet<QString>{ u"p2"_s }; };
        inputs.clock = [] { return kNow; };
        dialog = ViewerDataSyncDialog::show(&window, std::move(inputs));
        settle();
    }
    ~OpenDataSync()
    {
        // Closes the dialog while the window beneath it still exists, as members are destroyed
        // after this body. The settle() that follows lets the closing finish first.
        if (dialog && dialog->frame()) {
            dialog->frame()->reject();
        }
        settle();
    }
    template <typename T = QPushButton>
    T *find(const QString &key) const
    {
        // Returns null when the frame has no such child; the test without a cloud relies on that
        // to show that the cleanup button is absent.
        return dialog->frame()->findChild<T *>(key);
    }
    void shoot(const QString &name)
    {
        // Lets pending answers reach the dialog before it is drawn, so callers needn't settle
        // after their last resolve().
        settle();
        korvane::testing::saveGalleryImage(
            korvane::testing::renderWithPopup(window, dialog->frame()), name, u"cloud"_s);
    }
};

} // namespace

TEST(ViewerDataSyncDialog, WithoutTheCloudThereIsNoCleanupAndNoUsage)
{
    OpenDataSync open(nullptr);
    EXPECT_FALSE(open.find(u"viewer-cache-clean"_s));
    EXPECT_EQ(
        open.find<QLabel>(u"viewer-data-sync-usage"_s)->text(), u"Pregled prostora ni na voljo."_s);
    EXPECT_FALSE(open.dialog->syncButton()->isEnabled());
}

// Walks p1 through cancel, confirm and reload, with a refused attempt on another owner's row in
// between. The steps build on each other: trashed must still be empty before the last
// confirmation, or the count of one proves nothing.
TEST(ViewerDataSyncDialog, TrashAsksFirstAndRunsOnlyForTheSignedInOwner)
{
    FakeCloudScreenService service;
    service.current = kAna;
    OpenDataSync open(&service);
    ASSERT_EQ(service.inspections.count(), 1);
    // The first number is the size of the cache and the second the part that cleaning could free.
    // With 0 to free, the cleanup button stays disabled.
    service.inspections.last().resolve(ViewerCacheUsage{ 3000, 0, 0 });
    settle();
    ASSERT_EQ(service.lifecycleLoads.count(), 1);
    ViewerProjectLifecycle foreign = rowOf(u"p3"_s, u"Tuji"_s);
    foreign.ownerId = u"user-bor"_s;
    service.lifecycleLoads.last().resolve(QList<ViewerProjectLifecycle>{
        rowOf(u"p1"_s, u"Hiša"_s), rowOf(u"p2"_s, u"Pisarna"_s), foreign });
    settle();
    ASSERT_EQ(open.dialog->lifecycleRows().size(), 3);
    EXPECT_FALSE(open.find(u"viewer-lifecycle-trash-p2"_s)->isEnabled()); // pending edits
    EXPECT_FALSE(open.find(u"viewer-cache-clean"_s)->isEnabled()); // nothing abandoned

    open.find(u"viewer-lifecycle-trash-p1"_s)->click();
    settle();
    ASSERT_TRUE(open.dialog->trashConfirmation());
    // The title takes the name from projectNames, not the "Hiša" carried by the row.
    EXPECT_EQ(open.dialog->trashConfirmation()->options().title, u"Premakni v koš: Hiša Novak"_s);
    open.dialog->trashConfirmation()
        ->findChild<QPushButton *>(u"viewer-lifecycle-trash-cancel"_s)
        ->click();
    settle();
    EXPECT_TRUE(service.trashed.isEmpty());

    // The row of another owner can be clicked and even confirmed; the refusal shows only in that
    // no trash call reaches the service.
    open.find(u"viewer-lifecycle-trash-p3"_s)->click();
    settle();
    open.dialog->trashConfirmation()
        ->findChild<QPushButton *>(u"viewer-lifecycle-trash-confirm"_s)
        ->click();
    settle();
    EXPECT_TRUE(service.trashed.isEmpty()); // another account's row

    open.find(u"viewer-lifecycle-trash-p1"_s)->click();
    settle();
    open.dialog->trashConfirmation()
        ->findChild<QPushButton *>(u"viewer-lifecycle-trash-confirm"_s)
        ->click();
    settle();
    ASSERT_EQ(service.trashed.size(), 1);
    EXPECT_EQ(service.trashed.first().projectId, u"p1"_s);
    // The call has reached the service but has no answer yet, so the dialog must still be busy.
    EXPECT_TRUE(open.dialog->isBusy());
    service.trashCalls.last().resolve(trashedRow(u"p1"_s, u"Hiša"_s, 30));
    settle();
    EXPECT_EQ(open.lifecycleChanges, 1);
    // A finished move reports the change once and then reads everything anew, starting with a
    // second inspection. The dialog is checked as idle after both that and the new lifecycle load
    // are answered.
    ASSERT_EQ(service.inspections.count(), 2);
    service.inspections.last().resolve(ViewerCacheUsage{ 3000, 0, 0 });
    settle();
    service.lifecycleLoads.last().resolve(
        QList<ViewerProjectLifecycle>{ trashedRow(u"p1"_s, u"Hiša"_s, 30) });
    settle();
    EXPECT_FALSE(open.dialog->isBusy());
    EXPECT_TRUE(open.find(u"viewer-lifecycle-restore-p1"_s)->isEnabled());
}

// The two rows lie on either side of kNow: p1 expired a day ago, p4 has two days left.
TEST(ViewerDataSyncDialog, RestoreIsDisabledAfterTheDeadline)
{
    FakeCloudScreenService service;
    service.current = kAna;
    OpenDataSync open(&service);
    service.inspections.last().resolve(ViewerCacheUsage{});
    settle();
    service.lifecycleLoads.last().resolve(QList<ViewerProjectLifecycle>{
        trashedRow(u"p1"_s, u"Hiša"_s, -1), trashedRow(u"p4"_s, u"Vikendica"_s, 2) });
    settle();
    EXPECT_FALSE(open.find(u"viewer-lifecycle-restore-p1"_s)->isEnabled());
    EXPECT_TRUE(open.find(u"viewer-lifecycle-restore-p4"_s)->isEnabled());
}

TEST(ViewerDataSyncDialog, CleanupReportsWhatWentAndAFailedLoadShowsItsError)
{
    FakeCloudScreenService service;
    service.current = kAna;
    OpenDataSync open(&service);
    // 5 * 1024 * 1024 bytes show as 5.0 MB, and 1536 / 1024 as 1.5 KB.
    service.inspections.last().resolve(ViewerCacheUsage{ 5 * 1024 * 1024, 1536, 0 });
    settle();
    service.lifecycleLoads.last().resolve(QList<ViewerProjectLifecycle>());
    settle();
    EXPECT_EQ(open.find<QLabel>(u"viewer-data-sync-usage"_s)->text(),
        u"Predpomnilnik Cloud: 5.0 MB · varno čiščenje: 1.5 KB"_s);
    open.find(u"viewer-cache-clean"_s)->click();
    settle();
    // The third number is what the cleanup removed, and the message is made from it. The dialog is
    // idle after this answer without another inspection being resolved.
    service.cleanups.last().resolve(ViewerCacheUsage{ 5 * 1024 * 1024 - 1536, 0, 1536 });
    settle();
    EXPECT_EQ(open.dialog->messageText(), u"Odstranjeno: 1.5 KB."_s);
    EXPECT_FALSE(open.dialog->isBusy());

    service.setAccount(ViewerCloudAccount{ u"user-bor"_s, u"bor@primer.si"_s });
    settle();
    EXPECT_TRUE(open.dialog->lifecycleRows().isEmpty());
    // The failure is given to the inspection that is pending for the new account, and has to end
    // up as the dialog's error text.
    service.inspections.last().fail(FileException(FileFailure::readFailed, u"walk"_s));
    settle();
    EXPECT_TRUE(open.dialog->errorText().has_value());
}

// Saves pictures and checks no values. Each block has its own service and dialog, so the first
// dialog is closed before the second opens.
TEST(ViewerDataSyncDialog, Gallery)
{
    // One project for each kind of status: confirmed, pending with recovered copies, local only,
    // and owned by another account. Fields left out keep their defaults.
    const QList<ViewerProjectSaveStatus> statuses = {
        { .name = u"Hiša Novak"_s, .draftSaved = true, .lastConfirmedAt = kNow },
        { .name = u"Pisarna"_s,
            .details = u"Tlorisa nadstropja ni bilo mogoče prenesti."_s,
            .draftSaved = false,
            .cloudPending = true,
            .recoveredCopies = 2 },
        { .name = u"Skica.korvane"_s, .draftSaved = true, .localOnly = true },
        { .name = u"Tuji projekt"_s, .draftSaved = true, .ownerMismatch = true },
    };
    {
        FakeCloudScreenService service;
        service.current = kAna;
        OpenDataSync open(&service, statuses);
        service.inspections.last().resolve(ViewerCacheUsage{ 48 * 1024 * 1024, 700 * 1024, 0 });
        settle();
        // The rows cover projects in use, one in the trash with 12 days left and one whose
        // deadline passed two days ago.
        service.lifecycleLoads.last().resolve(
            QList<ViewerProjectLifecycle>{ rowOf(u"p1"_s, u"Hiša"_s), rowOf(u"p2"_s, u"Pisarna"_s),
                trashedRow(u"p5"_s, u"Stara garaža"_s, 12), trashedRow(u"p6"_s, u"Klet"_s, -2) });
        open.shoot(u"data-sync-signed-in"_s);
    }
    {
        FakeCloudScreenService service;
        OpenDataSync open(&service);
        // An inspection is pending here too although no account is set, so the cache size is shown
        // to a signed-out user.
        service.inspections.last().resolve(ViewerCacheUsage{ 1024, 0, 0 });
        open.shoot(u"data-sync-signed-out"_s);
    }
}

} // namespace korvane::viewer_data_sync_dialog_test
