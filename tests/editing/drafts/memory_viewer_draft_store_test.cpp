/*
 * Takes the in-memory journal through claim, save, load, list, release, close and remove in one
 * run. Its two drafts share a writer and differ in owner, so listing and removing must go by more
 * than the writer id.
 */
#include "editing/drafts/draft_fixtures.h"
#include "editing/drafts/memory_viewer_draft_store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;

TEST(MemoryViewerDraftStoreTest, KeepsDraftsByScopeAndListsThemByOwner)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const DraftPhoto photo = writeDraftPhoto(folder.path(), 1, 64);
    const ViewerCapture side = draftSide(QStringLiteral("capture-1"), photo);
    const ViewerEditDraft mine =
        editDraft(draftScope(QStringLiteral("w1")), { draftCapture(side, side) });
    const ViewerEditDraft other =
        editDraft(draftScope(QStringLiteral("w1"), QStringLiteral("owner-2")), {});

    MemoryViewerDraftStore store;
    EXPECT_EQ(store.writerId(), QStringLiteral("default"));
    EXPECT_TRUE(store.claim(mine.scope));
    EXPECT_TRUE(store.claim(mine.scope)) << "claims always succeed";
    store.save(mine);
    store.save(other);
    // Compared with the draft as given, without asLoaded(): this store keeps the photo paths as
    // they were.
    EXPECT_EQ(store.load(mine.scope), mine);
    EXPECT_EQ(store.pendingForOwner(kDraftOwnerId), QList<ViewerEditDraft>{ mine });
    store.release(mine.scope);
    store.close();
    // Comes after close() on purpose: closing must neither drop the drafts nor stop later calls.
    store.remove(mine.scope);
    EXPECT_EQ(store.load(mine.scope), std::nullopt);
    EXPECT_TRUE(store.pendingForOwner(kDraftOwnerId).isEmpty());
    EXPECT_EQ(store.load(other.scope), other);
}
