// A cloud tab's edit through the real gateway while the window is killed with kill -9 or signed
// out at each wait of its publish run, or the commit's reply is lost. The window is a child
// program with the file draft store; after each fault it is retried, or started again, until
// idle. Then the edit is in the head exactly once, nothing was committed twice, no recovered
// copy appeared, the draft is gone, and no edited revision's temporary folder is left.
#include "cloud_sync_fakes.h"
#include "sync_end_to_end_support.h"

#include "editing/drafts/file_viewer_draft_store.h"
#include "editing/edit_controller.h"
#include "model/viewer_edited_package_service.h"
#include "support/line_child_process.h"
#include "sync/page/tab_draft_controller.h"
#include "sync/page/tab_publish_controller.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::StringLiterals;

namespace korvane::publish_faults_end_to_end_test {
namespace {

using namespace korvane::testing;

enum class Fault {
    killAfterDraftWrite,
    killDuringUpload,
    killBeforeAcknowledgement,
    signOutWhileConfirmingTheHead,
    signOutDuringUpload,
    signOutBeforeAcknowledgement,
    lostCommitReply,
    // Another device of the user publishes an edit of the same photo: while our upload is held,
    // so that our commit meets a moved head; or after our commit whose reply was lost.
    secondWriterDuringUpload,
    otherDeviceAfterLostReply,
};

// Where the run is held when the fault strikes.
enum class Hold { none, library, upload, commit };

struct FaultRow
{
    const char *name;
    Fault fault;
    Hold hold;
    int copies = 0; // recovered copies in the head: one for each photo edited on both sides
};

const FaultRow kRows[] = {
    { "kill -9 after the draft write", Fault::killAfterDraftWrite, Hold::none },
    { "kill -9 during the upload", Fault::killDuringUpload, Hold::upload },
    { "kill -9 between commit and acknowledgement", Fault::killBeforeAcknowledgement,
        Hold::commit },
    { "sign-out while the head is confirmed", Fault::signOutWhileConfirmingTheHead, Hold::library },
    { "sign-out during the upload", Fault::signOutDuringUpload, Hold::upload },
    { "sign-out before the acknowledgement", Fault::signOutBeforeAcknowledgement, Hold::commit },
    { "the commit's reply lost", Fault::lostCommitReply, Hold::none },
    { "a second writer's commit while the upload is held", Fault::secondWriterDuringUpload,
        Hold::upload, 1 },
    { "another device's edit after a lost reply", Fault::otherDeviceAfterLostReply, Hold::none },
};

constexpr char kNote[] = "Omara ob oknu";
constexpr char kOtherNote[] = "Vrata";

// One row's world: the server with the project's first revision, and the window's home and
// temporary folders.
struct FaultMachine : TransferMachine
{
    QTemporaryDir files;
    QString home = files.filePath(u"home"_s);
    QString temporary = files.filePath(u"tmp"_s);
    QString authority = files.filePath(u"authority.pem"_s);

    FaultMachine()
    {
        QDir().mkpath(home);
        QDir().mkpath(temporary);
        QFile pem(authority);
        pem.open(QIODevice::WriteOnly);
        pem.write(server.certificateAuthority().toPem());
        useViewerCloudTransfers(*service, std::make_shared<NoPreviewRenderer>());
        publishSample(*service, files.path(), 1);
    }

    std::unique_ptr<LineChildProcess> startWindow() const
    {
        auto window = std::make_unique<LineChildProcess>(QStringLiteral(KORVANE_SYNC_PUBLISH_CHILD),
            QStringList{ server.url().toString(), authority,
                QString::fromLatin1(server.publishableKey()), home, kEmail, kPassword },
            QStringList{ u"TMPDIR="_s + temporary });
        return window;
    }

    void hold(Hold where) const
    {
        const std::map<Hold, TestJson> rules{
            { Hold::library,
                { { "method", "POST" }, { "family", "rpc" }, { "name", "korvane_sync_catalog_v1" },
                    { "action", "stall" }, { "uses", 1 } } },
            { Hold::upload,
                { { "method", "POST" }, { "family", "storage" }, { "action", "stall" },
                    { "uses", 1 } } },
            { Hold::commit,
                { { "method", "POST" }, { "family", "rpc" },
                    { "name", "publish_korvane_viewer_revision" }, { "action", "stallAfter" },
                    { "uses", 1 } } },
        };
        server.hook("POST", u"rules"_s, rules.at(where));
    }

    // Releases what the gateway holds and drops the rules: a request the window gave up
    // before it arrived must not hold a later one.
    void letGo() const
    {
        server.hook("POST", u"release"_s, TestJson{ { "id", 0 } });
        server.hook("DELETE", u"rules"_s);
    }

    int revisions() const
    {
        return std::stoi(
            server.sql("SELECT count(*) FROM public.korvane_project_backups").at(0).at(0).value());
    }

    // Storage routes the gateway has seen, for telling when an upload arrived.
    QStringList storageRoutes() const
    {
        QStringList routes;
        const TestJson peaks = server.hook("GET", u"peaks"_s);
        for (const auto &[route, peak] : peaks.items()) {
            if (route.rfind("storage:", 0) == 0 && route.back() != '*') {
                routes.append(QString::fromStdString(route));
            }
        }
        return routes;
    }

    // Waits until the gateway holds the run where `where` says.
    bool reached(Hold where, const QStringList &routesBefore) const
    {
        return runUntil(
            [&] {
                if (where == Hold::commit) {
                    return revisions() == 2;
                }
                if (where == Hold::upload) {
                    return storageRoutes().size() > routesBefore.size();
                }
                return true;
            },
            60000);
    }

    // The pending drafts of the window's owner, as a new window would find them.
    qsizetype pendingDrafts() const
    {
        return FileViewerDraftStore::forCurrentChannel(AppPaths(PathPolicy::portable(), home))
            ->pendingForOwner(userId)
            .size();
    }

    QStringList leftoverRevisionFolders() const
    {
        return QDir(temporary).entryList({ u"korvane-viewer-edited-revision-*"_s }, QDir::Dirs);
    }
};

QString ask(LineChildProcess &window, const QString &command)
{
    window.send(command.toUtf8());
    return window.nextLine().value_or(u"(no answer) "_s + window.errorOutput());
}

// The state line's fields: tabs, busy, timer armed, edits pending, error, status.
struct WindowState
{
    int tabs = 0;
    bool busy = false;
    bool armed = false;
    bool pending = false;
    bool error = false;
    QString status;
};

WindowState stateOf(const QString &line)
{
    const QStringList fields = line.section(u'|', 0, 0).split(u' ');
    WindowState state;
    if (fields.size() < 6 || fields[0] != u"state") {
        state.status = line;
        return state;
    }
    state.tabs = fields[1].toInt();
    state.busy = fields[2] == u"1";
    state.armed = fields[3] == u"1";
    state.pending = fields[4] == u"1";
    state.error = fields[5] == u"1";
    state.status = line.section(u'|', 1);
    return state;
}

// Runs the window's timers until its tab has nothing left to send; false when it never gets
// there.
bool publishUntilIdle(LineChildProcess &window)
{
    WindowState state = stateOf(ask(window, u"settle"_s));
    for (int round = 0; round < 6 && (state.pending || state.armed); ++round) {
        ask(window, u"advance 20000"_s);
        state = stateOf(ask(window, u"settle"_s));
    }
    return state.tabs == 1 && !state.pending
        && state.status == TabPublishController::acknowledgedText();
}

// The project's head as the test's own client downloads it. A window's sign-out ends every
// session of the user, the test's own too, so it signs in first.
ViewerProjectPackage openHead(FaultMachine &machine, ViewerCloudProject *project = nullptr)
{
    awaitLong(machine.service->signIn(kEmail, kPassword));
    const ViewerCloudLibrary listed = awaitLong(machine.service->library().loadLibrary());
    if (project) {
        *project = listed.projects.at(0);
    }
    const QString head = awaitLong(viewerCloudTransfersOf(*machine.service)
                                       ->downloadBackup(listed.projects.at(0).latestBackup));
    return awaitLong(KorvaneViewerPackageReader().open(head));
}

// Another device of the user adds a note to the first photo of the head and publishes it.
void publishOtherDevicesEdit(FaultMachine &machine)
{
    ViewerCloudProject project;
    const ViewerProjectPackage theirs = openHead(machine, &project);
    const ViewerCapture &capture = theirs.captures.first();
    ViewerEditController editor(capture.capture.document, capture.sha256,
        double(capture.capture.imageWidth), double(capture.capture.imageHeight));
    editor.setTool(ViewerEditorTool::text);
    editor.addText({ 0.7, 0.7 }, QString::fromUtf8(kOtherNote));
    const ViewerCloudRevisionArtifact written = awaitLong(ViewerEditedPackageService().create(
        theirs, { { capture.capture.id, editor.document() } }, capture.capture.id));
    awaitLong(viewerCloudTransfersOf(*machine.service)
                  ->publish()
                  .publishPackage(written.file, written.byteLength, written.sha256,
                      written.exportedAt, project, ViewerCloudRevisionPublish::photoImportKind()));
    awaitLong(written.dispose());
    awaitLong(theirs.dispose());
}

struct HeadNotes
{
    int ours = 0;
    int theirs = 0;
    int copies = 0; // captures that are recovered copies
};

HeadNotes notesInHead(FaultMachine &machine)
{
    const ViewerProjectPackage package = openHead(machine);
    HeadNotes found;
    for (const ViewerCapture &capture : package.captures) {
        found.copies += capture.capture.id.startsWith(u"recovered-"_s) ? 1 : 0;
        for (const SketchTextNote &note : capture.capture.document.textNotes) {
            found.ours += note.text == QString::fromUtf8(kNote) ? 1 : 0;
            found.theirs += note.text == QString::fromUtf8(kOtherNote) ? 1 : 0;
        }
    }
    awaitLong(package.dispose());
    return found;
}

TEST(PublishFaultsEndToEnd, AnEditSurvivesEveryFaultAndReachesTheHeadOnce)
{
    for (const FaultRow &row : kRows) {
        SCOPED_TRACE(row.name);
        FaultMachine machine;
        std::unique_ptr<LineChildProcess> window = machine.startWindow();
        ASSERT_EQ(window->nextLine(), u"ready"_s) << window->errorOutput().toStdString();
        ASSERT_EQ(ask(*window, u"open"_s), u"opened 1"_s);

        const bool otherDevice = row.fault == Fault::secondWriterDuringUpload
            || row.fault == Fault::otherDeviceAfterLostReply;
        if (row.fault == Fault::lostCommitReply || row.fault == Fault::otherDeviceAfterLostReply) {
            machine.server.hook("POST", u"rules"_s,
                TestJson{ { "method", "POST" }, { "family", "rpc" },
                    { "name", "publish_korvane_viewer_revision" }, { "action", "dropAfter" },
                    { "uses", 1 } });
        }
        const QStringList routesBefore = machine.storageRoutes();
        if (row.hold != Hold::none) {
            machine.hold(row.hold);
        }
        ASSERT_EQ(ask(*window, u"edit "_s + QString::fromUtf8(kNote)), u"edited 1"_s);
        if (row.fault != Fault::killAfterDraftWrite) {
            ASSERT_EQ(ask(*window, u"advance 1400"_s), u"advanced"_s);
            ASSERT_TRUE(machine.reached(row.hold, routesBefore));
        }

        switch (row.fault) {
        case Fault::killAfterDraftWrite:
        case Fault::killDuringUpload:
        case Fault::killBeforeAcknowledgement:
            window->killHard();
            machine.letGo();
            EXPECT_EQ(machine.pendingDrafts(), 1) << "the draft outlives the window";
            window = machine.startWindow();
            ASSERT_EQ(window->nextLine(), u"ready"_s) << window->errorOutput().toStdString();
            {
                const WindowState resumed = stateOf(ask(*window, u"settle"_s));
                EXPECT_EQ(resumed.tabs, 1) << "the draft's project opened again";
                if (row.fault != Fault::killBeforeAcknowledgement) {
                    EXPECT_EQ(resumed.status, TabDraftController::restoredText());
                }
            }
            ASSERT_EQ(ask(*window, u"advance 1400"_s), u"advanced"_s);
            break;
        case Fault::signOutWhileConfirmingTheHead:
        case Fault::signOutDuringUpload:
        case Fault::signOutBeforeAcknowledgement: {
            ASSERT_EQ(ask(*window, u"signout"_s), u"signed out"_s);
            machine.letGo();
            const WindowState out = stateOf(ask(*window, u"settle"_s));
            EXPECT_FALSE(out.busy);
            EXPECT_FALSE(out.armed) << "a signed-out run schedules nothing";
            EXPECT_TRUE(out.pending);
            EXPECT_EQ(out.status, TabPublishController::automaticStartText())
                << "a run ended by a sign-out sets no status";
            ASSERT_EQ(ask(*window, u"signin"_s), u"signed in"_s);
            ASSERT_EQ(ask(*window, u"advance 1400"_s), u"advanced"_s);
            break;
        }
        case Fault::lostCommitReply:
            break;
        case Fault::secondWriterDuringUpload: {
            publishOtherDevicesEdit(machine);
            machine.letGo();
            const WindowState met = stateOf(ask(*window, u"settle"_s));
            EXPECT_EQ(met.status, TabPublishController::conflictText());
            EXPECT_FALSE(met.error);
            EXPECT_TRUE(met.armed) << "tried again in 20 s";
            break;
        }
        case Fault::otherDeviceAfterLostReply:
            ASSERT_TRUE(runUntil([&] { return machine.revisions() == 2; }, 60000));
            ask(*window, u"settle"_s);
            publishOtherDevicesEdit(machine);
            break;
        }

        EXPECT_TRUE(publishUntilIdle(*window)) << ask(*window, u"state"_s).toStdString();
        ASSERT_EQ(ask(*window, u"quit"_s), u"bye"_s);
        window.reset();

        EXPECT_EQ(machine.revisions(), otherDevice ? 3 : 2)
            << "the first revision, the other device's and the edit's, each once";
        EXPECT_TRUE(machine.server
                        .sql("SELECT sha256 FROM public.korvane_project_backups GROUP BY sha256 "
                             "HAVING count(*) > 1")
                        .empty());
        const HeadNotes head = notesInHead(machine);
        EXPECT_EQ(head.ours, 1) << "the edit is in the head once";
        EXPECT_EQ(head.theirs, otherDevice ? 1 : 0);
        EXPECT_EQ(head.copies, row.copies) << "a copy only where both sides edited the photo";
        EXPECT_EQ(machine.pendingDrafts(), 0) << "the draft goes once all is acknowledged";
        EXPECT_EQ(machine.leftoverRevisionFolders(), QStringList());
    }
}

} // namespace
} // namespace korvane::publish_faults_end_to_end_test
