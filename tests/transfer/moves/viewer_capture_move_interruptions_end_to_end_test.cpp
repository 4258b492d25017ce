// Photo moves of the project grid interrupted at each step through the real gateway, with the
// program's cloud side and the page's listing kept as its refresh would keep it, and a window
// (capture_move_child) killed with kill -9 after the pending record and after the commit. After
// every interruption both heads are before the move or both after it, every photo of both projects
// is in exactly one head with its bytes unchanged, no move or new-project folder is left behind,
// the busy flag is free, and where nothing moved a new attempt (in a new window where an unknown
// outcome keeps the old one waiting) moves the photo once.
#include "../capture_move_seeding.h"
#include "capture_move_end_to_end_support.h"
#include "capture_move_flow_fakes.h"

#include "base/sha256.h"
#include "cloud/cloud_future.h"
#include "cloud/library/viewer_cloud_library_loader.h"
#include "model/korvane_viewer_package_reader.h"
#include "support/line_child_process.h"
#include "support/package_fixture.h"
#include "teams/window/viewer_teams_window.h"
#include "transfer/moves/capture_move_listing.h"
#include "transfer/moves/service_capture_move_cloud.h"
#include "transfer/moves/viewer_capture_move_flow.h"
#include "transfer/structure/viewer_cloud_library_view.h"
#include "transfer/viewer_cloud_transfers.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace korvane::viewer_capture_move_interruptions_end_to_end_test {
namespace {

using namespace korvane::testing;

const QString kNotStarted = u"Premik ni bil začet: "_s;
const QString kNotConfirmed = u"Premika ni bilo mogoče potrditi: "_s;
const QString kUncertain = u"Izid premika še ni potrjen. Ponovno pošiljanje je ustavljeno, "
                           u"dokler povezava ne omogoči preverjanja obeh projektov."_s;
const QString kChanged = kNotStarted
    + u"Račun ali projekt se je med pripravo premika spremenil. Preveri osvežena projekta in "
      u"ponovno izberi fotografije."_s;

// One window's move: the page as plain members over the machine's listing, the program's cloud
// side with short waits, and the flow.
struct MoveWindow
{
    std::shared_ptr<RefreshedLibraryView> library;
    ServiceCaptureMoveCloud cloud;
    FakeMovePage page;
    ViewerCaptureMoveFlow flow{ page, cloud };

    MoveWindow(ViewerCloudService &service, const QString &userId)
        : library(std::make_shared<RefreshedLibraryView>(service))
        , cloud(service, library)
    {
        cloud.setTimeouts({ .preflight = std::chrono::milliseconds(1500),
            .commit = std::chrono::milliseconds(1500) });
        page.account = userId;
        page.refreshPass = [this] { return library->refresh(); };
    }
};

// Photo id to the SHA-256 of its bytes, in one package.
QHash<QString, QString> photosOf(const ViewerProjectPackage &package)
{
    QHash<QString, QString> photos;
    for (const ViewerCapture &capture : package.captures) {
        photos.insert(capture.capture.id, capture.sha256);
    }
    return photos;
}

struct InterruptionMachine : TransferMachine
{
    QTemporaryDir files;
    QTemporaryDir temporary; // the process's temporary folder, watched for leftovers
    int round = 0;
    QString source;
    QString target;
    QHash<QString, QString> photosBefore; // of both projects
    QHash<QString, QString> headsBefore;

    InterruptionMachine()
    {
        qputenv("TMPDIR", temporary.path().toUtf8());
        useViewerCloudTransfers(*service, std::make_shared<NoPreviewRenderer>());
        useViewerTeamService(*service);
        ViewerCloudPackageTimeouts timeouts;
        timeouts.head = std::chrono::milliseconds(1500);
        timeouts.chunkGap = std::chrono::milliseconds(1500);
        viewerCloudTransfersOf(*service)->download().setTimeouts(timeouts);
    }

    // Two new projects: two photos in the source, one in the target.
    void startRound(int number)
    {
        round = number;
        source = u"izvor-"_s + QString::number(number);
        target = u"cilj-"_s + QString::number(number);
        photosBefore.clear();
        publish(source, 2);
        publish(target, 1);
        headsBefore = heads();
    }

    // The project's first revision, published; its photos join `photosBefore`. Nothing is
    // downloaded, so that the move's own download of the target is the first.
    void publish(const QString &projectId, int photos)
    {
        const QByteArray bytes = QByteArray::fromStdString(
            moveProjectFixture(projectId, projectId, projectId, photos).build());
        publishFirstRevision(*this, projectId, bytes);
        addPhotos(projectId, bytes);
    }

    void addPhotos(const QString &projectId, const QByteArray &bytes)
    {
        const QString path =
            files.filePath(projectId + QString::number(photosBefore.size()) + u".korvane"_s);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.close();
        const ViewerProjectPackage package = awaitLong(KorvaneViewerPackageReader().open(path));
        photosBefore.insert(photosOf(package));
        package.dispose().waitForFinished();
    }

    QHash<QString, QString> heads() const
    {
        QHash<QString, QString> keys;
        for (const auto &row :
            server.sql("SELECT project_id, revision_key FROM public.korvane_project_heads "
                       "WHERE project_id IN ($1, $2)",
                { source.toStdString(), target.toStdString() })) {
            keys.insert(QString::fromStdString(*row[0]), QString::fromStdString(*row[1]));
        }
        return keys;
    }

    // The project's latest package, downloaded and opened.
    std::shared_ptr<const ViewerProjectPackage> latest(const QString &projectId)
    {
        const ViewerCloudLibrary library = awaitLong(service->library().loadLibrary(), 30000);
        const ViewerCloudProject *listed = listedCloudProject(library, projectId);
        if (!listed) {
            throw std::runtime_error("the project is not listed");
        }
        const QString file =
            awaitLong(viewerCloudTransfersOf(*service)->downloadLatest(*listed), 30000);
        return std::make_shared<const ViewerProjectPackage>(
            awaitLong(KorvaneViewerPackageReader().open(file), 30000));
    }

    std::string storageRoute(const QString &projectId) const
    {
        const ViewerCloudLibrary library = awaitLong(service->library().loadLibrary(), 30000);
        return "object/korvane-project-backups/"
            + listedCloudProject(library, projectId)->latestBackup.storagePath.toStdString();
    }

    void rule(TestJson rule) const { server.hook("POST", u"rules"_s, rule); }

    // Releases what the gateway holds and drops the rules.
    void letGo() const
    {
        server.hook("POST", u"release"_s, TestJson{ { "id", 0 } });
        server.hook("DELETE", u"rules"_s);
    }

    bool reached(const std::string &route) const
    {
        return runUntilMoved([&] { return server.hook("GET", u"peaks"_s).contains(route); }, 20000);
    }

    // Another device of the owner publishes a new revision of `projectId` with one more photo:
    // the heads and photos before the move are then those of that revision.
    void publishElsewhere(const QString &projectId)
    {
        const QByteArray bytes = QByteArray::fromStdString(
            moveProjectFixture(projectId, projectId, projectId, 3).build());
        const ViewerCloudBackup stored = revisionOf(bytes, projectId);
        storeObject(stored.storagePath, bytes);
        const TestJson body{ { "p_project_id", projectId.toStdString() },
            { "p_project_name", "Projekt" }, { "p_storage_path", stored.storagePath.toStdString() },
            { "p_revision_key", stored.sha256.toStdString() }, { "p_byte_length", bytes.size() },
            { "p_sha256", stored.sha256.toStdString() },
            { "p_project_updated_at", "2026-12-15T11:00:00Z" },
            { "p_expected_revision_key", headsBefore.value(projectId).toStdString() },
            { "p_writer_device_id", "viewer-windows" },
            { "p_mutation_kind", "viewer_photo_import" } };
        const TestHttpReply reply =
            server.send("POST", u"/rest/v1/rpc/publish_korvane_viewer_revision"_s,
                QByteArray::fromStdString(body.dump()), bearer);
        if (reply.status != 200) {
            throw std::runtime_error("not published: " + reply.body.toStdString());
        }
        addPhotos(projectId, bytes);
        headsBefore = heads();
    }

    // Signs the window's page out and in again; the page hears of the change as the sign-out
    // starts, and takes the busy flag back.
    void switchAccount(MoveWindow &window)
    {
        window.page.account.reset();
        window.page.generation += 1;
        window.page.busy = false;
        window.page.busyTicket.reset();
        awaitLong(service->signOut(), 30000);
        settleMoveEvents();
        awaitLong(service->signIn(kEmail, kPassword), 30000);
        window.page.account = userId;
        window.page.generation += 1;
        // Signing out ended every session of the account, the test's own too.
        bearer = QByteArray::fromStdString(
            server.signIn(kEmail, kPassword)["access_token"].get<std::string>());
    }

    int committedMoves() const
    {
        return std::stoi(
            *server.sql("SELECT count(*) FROM public.korvane_capture_move_requests")[0][0]);
    }

    QStringList leftovers() const
    {
        return QDir(temporary.path())
            .entryList({ u"korvane-capture-move-*"_s, u"korvane-viewer-cloud-project-*"_s },
                QDir::AllEntries | QDir::NoDotAndDotDot);
    }
};

// Opens the source's head in the window's tab, chooses photo 0 and, once the dialog opens,
// runs `meanwhile` and answers with the target.
void startMove(
    InterruptionMachine &machine, MoveWindow &window, const std::function<void()> &meanwhile = {})
{
    window.page.package = machine.latest(machine.source);
    window.page.cloudProjectId = machine.source;
    window.library->reload();
    window.flow.moveCapturesToProject({ machine.source + u"-0"_s });
    ASSERT_TRUE(runUntilMoved([&] { return window.page.dialogAnswer.has_value(); }))
        << window.page.status.toStdString();
    if (meanwhile) {
        meanwhile();
    }
    window.page.answer(ViewerCaptureMoveDestination{ .projectId = machine.target });
}

struct Row
{
    const char *name;
    std::function<void(InterruptionMachine &)> arrange; // rules before the move
    std::function<void(InterruptionMachine &, MoveWindow &)> meanwhile; // dialog open
    std::function<void(InterruptionMachine &, MoveWindow &)> running; // once under way
    QString status; // how the status begins; empty: no word at all
    bool moved = false;
};

// Both heads before the move, or both after it; true after it.
bool expectHeadsTogether(const InterruptionMachine &machine)
{
    const QHash<QString, QString> heads = machine.heads();
    const bool moved = heads.value(machine.source) != machine.headsBefore.value(machine.source)
        && heads.value(machine.target) != machine.headsBefore.value(machine.target);
    EXPECT_TRUE(moved || heads == machine.headsBefore);
    return moved;
}

// Every photo of both projects is in exactly one head, with its bytes; the first photo of the
// source is in the target's when the move happened.
void expectPhotosInOneHead(InterruptionMachine &machine, bool moved)
{
    const std::shared_ptr<const ViewerProjectPackage> source = machine.latest(machine.source);
    const std::shared_ptr<const ViewerProjectPackage> target = machine.latest(machine.target);
    const QHash<QString, QString> inSource = photosOf(*source);
    const QHash<QString, QString> inTarget = photosOf(*target);
    for (auto photo = machine.photosBefore.cbegin(); photo != machine.photosBefore.cend();
         ++photo) {
        EXPECT_NE(inSource.contains(photo.key()), inTarget.contains(photo.key()))
            << photo.key().toStdString();
        EXPECT_EQ(inSource.value(photo.key(), inTarget.value(photo.key())), photo.value());
    }
    EXPECT_EQ(inSource.size() + inTarget.size(), machine.photosBefore.size());
    EXPECT_EQ(inTarget.contains(machine.source + u"-0"_s), moved);
    source->dispose().waitForFinished();
    target->dispose().waitForFinished();
}

// A new attempt in `window` moves the photo once and leaves nothing behind.
void expectRetryMovesOnce(InterruptionMachine &machine, MoveWindow &window)
{
    window.page.dialog.reset();
    window.page.dialogAnswer.reset();
    window.page.statuses.clear();
    startMove(machine, window);
    ASSERT_TRUE(runUntilMoved([&] { return window.page.grids > 0; }))
        << window.page.status.toStdString();
    settleMoveEvents();
    EXPECT_TRUE(window.page.status.endsWith(
        u"fotografij je premaknjenih v projekt »"_s + machine.target + u"«."_s))
        << window.page.status.toStdString();
    EXPECT_TRUE(expectHeadsTogether(machine));
    expectPhotosInOneHead(machine, true);
    EXPECT_TRUE(machine.leftovers().isEmpty()) << machine.leftovers().join(u' ').toStdString();
    EXPECT_FALSE(window.page.busy);
}

TEST(CaptureMoveInterruptionsEndToEnd, EveryInterruptionLeavesBothHeadsTogether)
{
    const auto stallRegistration = [](InterruptionMachine &m) {
        m.rule({ { "family", "rpc" }, { "name", "korvane_review_register_context" },
            { "action", "stall" } });
    };
    const Row rows[] = {
        { "dialog open while another client publishes to the source", {},
            [](InterruptionMachine &m, MoveWindow &w) {
                m.publishElsewhere(m.source);
                w.library->reload();
            },
            {}, kChanged },
        { "target download failed",
            [](InterruptionMachine &m) {
                m.rule({ { "family", "storage" }, { "method", "GET" },
                    { "name", m.storageRoute(m.target) }, { "action", "reply" }, { "status", 500 },
                    { "body", { { "message", "napaka" } } } });
            },
            {}, {}, kNotConfirmed },
        { "target download stalled",
            [](InterruptionMachine &m) {
                m.rule({ { "family", "storage" }, { "method", "GET" },
                    { "name", m.storageRoute(m.target) }, { "action", "stall" } });
            },
            {}, {}, kNotConfirmed },
        { "signed out during the target download",
            [](InterruptionMachine &m) {
                m.rule({ { "family", "storage" }, { "method", "GET" },
                    { "name", m.storageRoute(m.target) }, { "action", "stall" } });
            },
            {},
            [](InterruptionMachine &m, MoveWindow &w) {
                ASSERT_TRUE(m.reached("storage:" + m.storageRoute(m.target)));
                m.switchAccount(w);
            },
            {} },
        { "registration past its time-out", stallRegistration, {}, {},
            kNotStarted + u"Preverjanje pripravljenosti projektov je trajalo predolgo."_s },
        { "registration rejected",
            [](InterruptionMachine &m) {
                m.rule({ { "family", "rpc" }, { "name", "korvane_review_register_context" },
                    { "action", "reply" }, { "status", 403 },
                    { "body", { { "code", "42501" }, { "message", "zavrnjeno" } } } });
            },
            {}, {}, kNotStarted },
        { "account switched during the registration", stallRegistration, {},
            [](InterruptionMachine &m, MoveWindow &w) {
                ASSERT_TRUE(m.reached("rpc:korvane_review_register_context"));
                m.switchAccount(w);
            },
            {} },
        { "an upload failing midway",
            [](InterruptionMachine &m) {
                m.rule({ { "family", "storage" }, { "method", "POST" }, { "action", "delay" },
                    { "delayMs", 0 }, { "uses", 1 } });
                m.rule({ { "family", "storage" }, { "method", "POST" }, { "action", "reply" },
                    { "status", 500 }, { "body", { { "message", "napaka" } } } });
            },
            {}, {}, kNotConfirmed },
        { "commit stalled past its time-out",
            [](InterruptionMachine &m) {
                m.rule({ { "family", "rpc" }, { "name", "publish_korvane_viewer_capture_move" },
                    { "action", "stall" } });
            },
            {}, {}, kUncertain },
        { "reply dropped after the commit",
            [](InterruptionMachine &m) {
                m.rule({ { "family", "rpc" }, { "name", "publish_korvane_viewer_capture_move" },
                    { "action", "dropAfter" } });
            },
            {}, {}, kUncertain, true },
    };
    InterruptionMachine machine;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        machine.startRound(int(&row - rows));
        auto window = std::make_unique<MoveWindow>(*machine.service, machine.userId);
        if (row.arrange) {
            row.arrange(machine);
        }
        startMove(machine, *window, [&] {
            if (row.meanwhile) {
                row.meanwhile(machine, *window);
            }
        });
        if (row.running) {
            row.running(machine, *window);
        }
        // A failure's message follows the refresh after it.
        ASSERT_TRUE(runUntilMoved(
            [&] {
                return !window->flow.running() && !window->page.busy
                    && (row.status.isEmpty() || window->page.status.startsWith(row.status));
            },
            30000))
            << window->page.status.toStdString();
        settleMoveEvents();
        machine.letGo();
        if (row.status.isEmpty()) {
            EXPECT_TRUE(window->page.statuses.filter(u"Premik"_s).isEmpty())
                << window->page.status.toStdString();
        } else {
            EXPECT_TRUE(window->page.status.startsWith(row.status))
                << window->page.status.toStdString();
        }

        const bool moved = expectHeadsTogether(machine);
        EXPECT_EQ(moved, row.moved);
        expectPhotosInOneHead(machine, moved);
        EXPECT_TRUE(machine.leftovers().isEmpty()) << machine.leftovers().join(u' ').toStdString();
        EXPECT_FALSE(window->page.busy);

        // An unknown outcome waits for a refresh after it: it settles a move that happened, and
        // keeps one that did not until the window goes.
        if (window->flow.hasUnconfirmedMove()) {
            window->library->reload();
            window->flow.settlePendingMove(
                machine.userId, window->library->listing(), window->page.refreshGeneration() + 1);
            EXPECT_EQ(window->flow.hasUnconfirmedMove(), !moved);
            if (!moved) {
                window = std::make_unique<MoveWindow>(*machine.service, machine.userId);
            }
        }
        if (moved) {
            continue;
        }
        expectRetryMovesOnce(machine, *window);
    }
}

TEST(CaptureMoveInterruptionsEndToEnd, AWindowKilledDuringTheMoveLeavesBothHeadsTogether)
{
    const struct
    {
        const char *name;
        const char *commitAction; // the gateway's hold on the commit
        bool moved;
    } rows[] = {
        { "kill -9 after the pending record", "stall", false },
        { "kill -9 after the commit", "stallAfter", true },
    };
    InterruptionMachine machine;
    const QString authority = machine.files.filePath(u"authority.pem"_s);
    QFile pem(authority);
    ASSERT_TRUE(pem.open(QIODevice::WriteOnly));
    pem.write(machine.server.certificateAuthority().toPem());
    pem.close();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        machine.startRound(int(&row - rows));
        machine.rule({ { "family", "rpc" }, { "name", "publish_korvane_viewer_capture_move" },
            { "action", row.commitAction } });
        const QString home = machine.files.filePath(u"okno-"_s + QString::number(machine.round));
        const QString temporary = home + u"/tmp"_s;
        QDir().mkpath(temporary);
        const int committedBefore = machine.committedMoves();
        LineChildProcess window(QStringLiteral(KORVANE_CAPTURE_MOVE_CHILD),
            { machine.server.url().toString(), authority,
                QString::fromLatin1(machine.server.publishableKey()), home, kEmail, kPassword,
                machine.source, machine.target },
            { u"TMPDIR="_s + temporary });
        const std::optional<QString> pending = window.nextLine();
        ASSERT_EQ(pending, u"pending"_s) << window.errorOutput().toStdString();
        if (row.moved) {
            ASSERT_TRUE(runUntilMoved([&] { return machine.committedMoves() > committedBefore; }));
        }
        window.killHard();
        // The gateway drops what the dead window left stalled once it sees the connection go;
        // only then is the rest let go.
        machine.server.hook("DELETE", u"rules"_s);
        runUntilMoved([] { return false; }, 1000);
        machine.letGo();

        EXPECT_EQ(expectHeadsTogether(machine), row.moved);
        expectPhotosInOneHead(machine, row.moved);
        if (!row.moved) {
            // Started again, the program knows no pending move and moves the photo once.
            MoveWindow restarted(*machine.service, machine.userId);
            expectRetryMovesOnce(machine, restarted);
        }
        EXPECT_TRUE(machine.leftovers().isEmpty()) << machine.leftovers().join(u' ').toStdString();
    }
}

} // namespace
} // namespace korvane::viewer_capture_move_interruptions_end_to_end_test
