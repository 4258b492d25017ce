// What the journal deletes again: blobs that neither a kept generation nor a file in use needs,
// and scope folders without a draft, always under their lease.
#include "base/files.h"
#include "editing/drafts/draft_files_p.h"
#include "editing/drafts/draft_reclaim_p.h"
#include "editing/drafts/draft_store_test_support.h"
#include "support/line_child_process.h"
#include "support/message_catcher.h"
#include "support/refusing_folder.h"

#include <QDirIterator>

#include <filesystem>
#include <functional>
#include <optional>

using namespace korvane;
using namespace korvane::testing;

namespace {

// Every file under the journal's root whose name matches `pattern`, relative to the root.
QStringList journalFiles(const QString &root, const QString &pattern)
{
    QStringList found;
    QDirIterator walk(root, { pattern }, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        found.append(QDir(root).relativeFilePath(walk.next()));
    }
    found.sort();
    return found;
}

} // namespace

// As the page publishes: the edit's draft, the draft with the built package as its upload,
// the tab taking the journal's copy of the package, and after the acknowledgement the removal.
// The tab then holds the published package; nothing else of the cycle is needed.
TEST_F(DraftStoreTest, AfterManyPublishesTheJournalHoldsAtMostOnePackage)
{
    const auto store = newStore();
    QString tabPackage;
    store->setFilesInUse([&] { return QSet<QString>{ tabPackage }; });
    const ViewerDraftScope scope = draftScope();
    constexpr int kCycles = 10;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        SCOPED_TRACE(cycle);
        ViewerEditDraft draft = oneCaptureDraft(scope, QStringLiteral("rob %1").arg(cycle));
        draft.captures[0].current = draftSide(QStringLiteral("capture-1"), photo(10 + cycle),
            { QStringLiteral("rob %1").arg(cycle) });
        store->save(draft);
        const DraftPhoto package = photo(100 + cycle, 4000);
        draft.upload = ViewerDraftUpload{ package.path, package.sha256, package.byteLength,
            Instant{}, QString(64, u'b'), draft.captures };
        store->save(draft);
        const std::optional<ViewerEditDraft> kept = store->load(scope);
        ASSERT_TRUE(kept && kept->upload);
        tabPackage = kept->upload->file; // acknowledged: the tab's package from now on
        store->remove(scope);
        EXPECT_EQ(journalFiles(root(), QStringLiteral("*.korvane")).size(), 1)
            << journalFiles(root(), QStringLiteral("*")).join(u' ').toStdString();
    }
    EXPECT_TRUE(QFile::exists(tabPackage)) << "the tab's package stays";
    EXPECT_EQ(journalFiles(root(), QStringLiteral("*")).size(), 6)
        << "the lease, the removal and the draft before it, that draft's two photos and its "
           "package";
}

// The upload stays until a draft without it was written twice: a load falls back to the older
// kept generation, which still names it.
TEST_F(DraftStoreTest, APendingUploadsBlobIsNeverReclaimed)
{
    const auto store = newStore();
    const ViewerDraftScope scope = draftScope();
    ViewerEditDraft draft = oneCaptureDraft(scope, QStringLiteral("okno"));
    const DraftPhoto package = photo(9, 3000);
    draft.upload = ViewerDraftUpload{ package.path, package.sha256, package.byteLength,
        Instant::fromMilliseconds(1736000000123), QString(64, u'b'), draft.captures };
    const QString blob = scopeFolder(scope) + QStringLiteral("/blobs/") + package.sha256
        + QStringLiteral(".korvane");
    for (int save = 0; save < 5; ++save) {
        draft.captures[0].current = draftSide(
            QStringLiteral("capture-1"), photo(20 + save), { QStringLiteral("%1").arg(save) });
        store->save(draft);
        ASSERT_TRUE(QFile::exists(blob)) << save;
        EXPECT_EQ(newStore()->load(scope), asLoaded(draft));
    }
    EXPECT_EQ(filesIn(scopeFolder(scope) + QStringLiteral("/blobs")).size(), 5)
        << "the base photo, the edited photos of the two kept generations, the upload's photo "
           "and its package";

    draft.upload.reset();
    store->save(draft);
    EXPECT_TRUE(QFile::exists(blob)) << "the older kept generation still names it";
    store->save(draft);
    EXPECT_FALSE(QFile::exists(blob));
}

// A restored tab shows photos from the journal's own blobs; undoing the restored edit leaves
// them in its history only, and they stay while the tab may bring them back.
TEST_F(DraftStoreTest, ABlobATabStillReadsStays)
{
    const auto store = newStore();
    const ViewerDraftScope scope = draftScope();
    store->save(oneCaptureDraft(scope, QStringLiteral("obnovljeno")));
    const QString restoredPhoto = store->load(scope)->captures[0].current.sourcePath;
    QSet<QString> inUse{ restoredPhoto };
    store->setFilesInUse([&] { return inUse; });
    ViewerEditDraft later = oneCaptureDraft(scope, QStringLiteral("pozneje"));
    later.captures[0].current = draftSide(QStringLiteral("capture-1"), photo(3));
    store->save(later);
    store->save(later);
    EXPECT_TRUE(QFile::exists(restoredPhoto));

    inUse.clear();
    store->save(later);
    EXPECT_FALSE(QFile::exists(restoredPhoto));
}

TEST_F(DraftStoreTest, CrashedWritesLeftoversGoWithTheNextWrite)
{
    const auto store = newStore();
    const ViewerDraftScope scope = draftScope();
    const ViewerEditDraft draft = oneCaptureDraft(scope, QStringLiteral("x"));
    store->save(draft);
    const QString folder = scopeFolder(scope);
    for (const QString &leftover : { folder + QStringLiteral("/0001-00000001-1.pending"),
             folder + QStringLiteral("/blobs/") + QString(64, u'e') + QStringLiteral(".pending-7"),
             folder + QStringLiteral("/blobs/") + QString(64, u'f') }) {
        QFile file(leftover);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    store->save(draft);
    EXPECT_TRUE(filesIn(folder, QStringLiteral("*.pending")).isEmpty());
    QStringList blobs = { photo(1).sha256, photo(2).sha256 };
    blobs.sort();
    EXPECT_EQ(filesIn(folder + QStringLiteral("/blobs")), blobs);
    EXPECT_EQ(newStore()->load(scope), asLoaded(draft));
}

// Folders of windows that are gone and left no draft go with the first write of a window; a
// folder whose lease a live window holds, a folder with a draft to adopt and a folder with a
// damaged record stay.
TEST_F(DraftStoreTest, DeadScopesGoUnderTheirLeaseAndLiveOnesStay)
{
    const ViewerDraftScope gone = draftScope(QStringLiteral("window-gone"));
    const ViewerDraftScope onlyClaimed = draftScope(QStringLiteral("window-claimed"));
    const ViewerDraftScope live = draftScope(QStringLiteral("window-live"));
    const ViewerDraftScope pending = draftScope(QStringLiteral("window-pending"));
    const ViewerDraftScope damaged = draftScope(QStringLiteral("window-damaged"));
    const auto liveWindow = newStore();
    liveWindow->save(oneCaptureDraft(live, QStringLiteral("x")));
    liveWindow->remove(live); // no draft, but its window runs and holds the lease
    {
        const auto before = newStore();
        for (const ViewerDraftScope &scope : { gone, damaged }) {
            before->save(oneCaptureDraft(scope, QStringLiteral("x")));
            before->remove(scope);
        }
        before->save(oneCaptureDraft(pending, QStringLiteral("adopt me")));
        ASSERT_TRUE(before->claim(onlyClaimed));
        before->close();
    }
    const QString damagedNewest = scopeFolder(damaged) + u'/'
        + filesIn(scopeFolder(damaged), QStringLiteral("*.json")).last();
    QFile damage(damagedNewest);
    ASSERT_TRUE(damage.open(QIODevice::Append));
    damage.write("x");
    damage.close();

    const auto store = newStore();
    const ViewerDraftScope own = draftScope(QStringLiteral("window-own"));
    store->save(oneCaptureDraft(own, QStringLiteral("x")));

    EXPECT_FALSE(QDir(scopeFolder(gone)).exists());
    EXPECT_FALSE(QDir(scopeFolder(onlyClaimed)).exists());
    EXPECT_TRUE(QDir(scopeFolder(live)).exists());
    EXPECT_FALSE(filesIn(scopeFolder(live) + QStringLiteral("/blobs")).isEmpty());
    EXPECT_TRUE(QFile::exists(damagedNewest));
    EXPECT_EQ(store->pendingForOwner(kDraftOwnerId).size(), 3)
        << "its own, the one to adopt and the damaged one's older draft";
    EXPECT_TRUE(liveWindow->claim(live)) << "still its lease";
    EXPECT_FALSE(store->claim(live));

    // The live window closes the tab: its folder goes as the lease is given back.
    liveWindow->release(live);
    EXPECT_FALSE(QDir(scopeFolder(live)).exists());
    EXPECT_TRUE(store->claim(live)) << "a scope dropped is claimed anew";
}

// A window's own folder with no draft goes when its tab gives the lease back, unless a tab
// still reads a file of it; a folder with a draft stays, and closing the window leaves all.
TEST_F(DraftStoreTest, ReleaseDropsTheOwnFolderOnceNothingNeedsIt)
{
    const auto store = newStore();
    const ViewerDraftScope kept = draftScope(QStringLiteral("window-a"));
    const ViewerDraftScope read = draftScope(QStringLiteral("window-b"));
    const ViewerDraftScope done = draftScope(QStringLiteral("window-c"));
    const ViewerDraftScope closed = draftScope(QStringLiteral("window-d"));
    for (const ViewerDraftScope &scope : { kept, read, done, closed }) {
        store->save(oneCaptureDraft(scope, QStringLiteral("x")));
    }
    const QString readFile = store->load(read)->captures[0].current.sourcePath;
    store->setFilesInUse([&] { return QSet<QString>{ readFile }; });
    for (const ViewerDraftScope &scope : { read, done, closed }) {
        store->remove(scope);
    }
    for (const ViewerDraftScope &scope : { kept, read, done }) {
        store->release(scope);
    }
    store->close();
    EXPECT_EQ(newStore()->load(kept), asLoaded(oneCaptureDraft(kept, QStringLiteral("x"))));
    EXPECT_TRUE(QFile::exists(readFile));
    EXPECT_FALSE(QDir(scopeFolder(done)).exists());
    EXPECT_TRUE(QDir(scopeFolder(closed)).exists()) << "the next start may open its files";
}

// Window A publishes in one tab, whose acknowledged package is then the journal's copy, and
// shows that file in a second tab; the first tab closes. Window B's first write leaves A's
// folder while A's tab reads it, and A drops the folder itself once no tab of it does.
TEST_F(DraftStoreTest, AFileAnotherWindowStillReadsOutlivesTheRelease)
{
    const ViewerDraftScope published = draftScope(QStringLiteral("window-a"));
    LineChildProcess windowA(QStringLiteral(KORVANE_DRAFT_STORE_CHILD),
        { QStringLiteral("publish-and-read"), localAppData(), photoFolder(), published.writerId });
    const std::optional<QString> reading = windowA.nextLine();
    ASSERT_TRUE(reading && reading->startsWith(QStringLiteral("reading ")))
        << reading.value_or(QString()).toStdString() << windowA.errorOutput().toStdString();
    const QString package = reading->mid(8);
    ASSERT_TRUE(QFile::exists(package));

    const auto windowB = newStore();
    windowB->save(oneCaptureDraft(draftScope(QStringLiteral("window-b")), QStringLiteral("x")));
    EXPECT_TRUE(QFile::exists(package)) << "window A's second tab reads it";
    EXPECT_FALSE(windowB->claim(published)) << "window A holds the lease while it reads";

    windowA.send("close");
    ASSERT_EQ(windowA.nextLine(), QStringLiteral("closed"));
    EXPECT_FALSE(QDir(scopeFolder(published)).exists()) << "window A drops it itself";
    EXPECT_TRUE(windowB->claim(published));
}

// A scope folder whose listing fails is unknown, and keeps its draft: neither the window that
// writes it nor another one deletes what it holds.
class UnlistedFolderTest : public DraftStoreTest
{
protected:
    // Makes `folder` fail to list until what it returns goes.
    using Unlisting = std::function<std::shared_ptr<void>(const QString &folder)>;

    void expectTheDraftStays(const Unlisting &makeUnlistable)
    {
        using Store = std::unique_ptr<FileViewerDraftStore>;
        struct Trigger
        {
            const char *what;
            // Reclaims with the store that wrote the folder's draft and holds its lease.
            std::function<void(Store &store, const ViewerDraftScope &)> run;
        };
        const QList<Trigger> triggers = {
            { "another window's first write",
                [this](Store &store, const ViewerDraftScope &) {
                    store.reset(); // a window that is gone
                    newStore()->save(oneCaptureDraft(
                        draftScope(QStringLiteral("window-other")), QStringLiteral("x")));
                } },
            { "the tab's release",
                [](Store &store, const ViewerDraftScope &scope) { store->release(scope); } },
            { "the window's next write",
                [this](Store &store, const ViewerDraftScope &scope) {
                    // Its older generations unseen, the new one could sort below them.
                    EXPECT_THROW(store->save(oneCaptureDraft(scope, QStringLiteral("later"))),
                        FileException);
                } },
        };
        for (const Trigger &trigger : triggers) {
            SCOPED_TRACE(trigger.what);
            const ViewerDraftScope scope = draftScope(QString::fromUtf8(trigger.what));
            const ViewerEditDraft draft = oneCaptureDraft(scope, QStringLiteral("osnutek"));
            Store store = newStore();
            store->save(draft);
            {
                const std::shared_ptr<void> unlistable = makeUnlistable(scopeFolder(scope));
                trigger.run(store, scope);
            }
            EXPECT_EQ(newStore()->load(scope), asLoaded(draft));
            EXPECT_TRUE(QFile::exists(scopeFolder(scope) + QStringLiteral("/writer.lease")));
        }
    }
};

TEST_F(UnlistedFolderTest, AFolderThatCannotBeListedKeepsItsDraft)
{
    expectTheDraftStays([](const QString &folder) {
        drafts::setFolderListingRefusal([folder](const QString &listed) {
            return drafts::comparablePath(listed) == drafts::comparablePath(folder);
        });
        return std::shared_ptr<void>(nullptr, [](void *) { drafts::setFolderListingRefusal({}); });
    });
}

// The same through the system: a folder its user may enter and write but not read (0311).
TEST_F(UnlistedFolderTest, AFolderWithoutReadPermissionKeepsItsDraft)
{
    const auto unreadable = [](const QString &folder) {
        QFile::setPermissions(folder,
            QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                | QFileDevice::ExeOther);
        return std::shared_ptr<void>(nullptr, [folder](void *) {
            QFile::setPermissions(
                folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        });
    };
    const QString probe = photoFolder() + QStringLiteral("/probe");
    ASSERT_TRUE(QDir().mkpath(probe));
    const bool refused = [&] {
        const std::shared_ptr<void> unlistable = unreadable(probe);
        std::error_code error;
        std::filesystem::directory_iterator listing(probe.toStdU16String(), error);
        return bool(error);
    }();
    if (!refused) {
        GTEST_SKIP() << "the administrator reads every folder; the test above stands in";
    }
    expectTheDraftStays(unreadable);
}

// A delete the system refuses leaves the file, and says so, so that a journal that keeps
// growing can be explained.
TEST_F(DraftStoreTest, ADeleteTheSystemRefusesIsLogged)
{
    const auto store = newStore();
    const ViewerDraftScope scope = draftScope();
    store->save(oneCaptureDraft(scope, QStringLiteral("prvi")));
    ViewerEditDraft later = oneCaptureDraft(scope, QStringLiteral("drugi"));
    later.captures[0].current = draftSide(QStringLiteral("capture-1"), photo(3));
    store->save(later);
    const QString unneeded = scopeFolder(scope) + QStringLiteral("/blobs/") + photo(2).sha256;
    ASSERT_TRUE(QFile::exists(unneeded)) << "the older kept generation still names it";

    const QString blobs = scopeFolder(scope) + QStringLiteral("/blobs");
    RefusingFolder readOnly(blobs, RefusingFolder::Way::readOnly);
    std::optional<RefusingFolder> immutable;
    if (!readOnly.refuses()) {
        immutable.emplace(blobs, RefusingFolder::Way::immutable);
        if (!immutable->refuses()) {
            GTEST_SKIP() << "no folder refuses a delete here (administrator without chattr)";
        }
    }
    QtMessageCatcher log(QStringLiteral("could not delete"));
    store->save(later); // the first draft's generation goes, and with it the need of its photo
    EXPECT_TRUE(QFile::exists(unneeded));
    ASSERT_EQ(log.caught().size(), 1) << log.report();
    EXPECT_TRUE(log.caught().first().contains(QDir::toNativeSeparators(unneeded))) << log.report();
}
