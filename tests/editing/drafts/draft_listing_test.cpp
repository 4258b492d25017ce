// What the journal answers for a scope folder it cannot list, and the order it lists the
// drafts of an owner in.
#include "base/files.h"
#include "editing/drafts/draft_files_p.h"
#include "editing/drafts/draft_reclaim_p.h"
#include "editing/drafts/draft_store_test_support.h"

using namespace korvane;
using namespace korvane::testing;

namespace {

// Makes `folder` fail to list, as a passing refusal of the system does, until what it returns
// goes.
std::shared_ptr<void> refuseListing(const QString &folder)
{
    drafts::setFolderListingRefusal([folder](const QString &listed) {
        return drafts::comparablePath(listed) == drafts::comparablePath(folder);
    });
    return std::shared_ptr<void>(nullptr, [](void *) { drafts::setFolderListingRefusal({}); });
}

QStringList notesOf(const ViewerEditDraft &draft)
{
    QStringList texts;
    for (const SketchTextNote &note : draft.captures.first().current.capture.document.textNotes) {
        texts.append(note.text);
    }
    return texts;
}

} // namespace

// A folder that cannot be listed may hold a draft: load tells it apart from a folder without
// one, and the list of pending drafts leaves it out until it can be read.
TEST_F(DraftStoreTest, AFolderThatCannotBeListedIsUnknownNotEmpty)
{
    const ViewerEditDraft draft = oneCaptureDraft(draftScope(), QStringLiteral("staro"));
    newStore()->save(draft);
    EXPECT_EQ(newStore()->load(draftScope(QStringLiteral("window-b"))), std::nullopt);
    {
        const std::shared_ptr<void> refused = refuseListing(scopeFolder(draft.scope));
        EXPECT_THROW(newStore()->load(draft.scope), FileException);
        EXPECT_TRUE(newStore()->pendingForOwner(kDraftOwnerId).isEmpty());
    }
    EXPECT_EQ(newStore()->load(draft.scope), asLoaded(draft));
}

// Two tabs of one file left a draft each: the one written last comes first, whichever order
// the system lists their folders in (by name on some systems, by when they were made on
// others, so both orders of each).
TEST_F(DraftStoreTest, PendingDraftsComeTheLastWrittenFirst)
{
    struct Case
    {
        const char *older;
        const char *newer;
        bool olderFolderMadeFirst;
    };
    const Case cases[] = { { "window-a", "window-b", true }, { "window-b", "window-a", false } };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.older);
        const QString owner = QStringLiteral("owner-") + QString::fromUtf8(row.older);
        const ViewerEditDraft older = oneCaptureDraft(
            draftScope(QString::fromUtf8(row.older), owner), QStringLiteral("starejši"));
        const ViewerEditDraft newer = oneCaptureDraft(
            draftScope(QString::fromUtf8(row.newer), owner), QStringLiteral("novejši"));
        if (!row.olderFolderMadeFirst) {
            newStore()->save(oneCaptureDraft(newer.scope, QStringLiteral("prvi")));
        }
        newStore()->save(older);
        newStore()->save(newer);

        const QList<ViewerEditDraft> pending = newStore()->pendingForOwner(owner);
        ASSERT_EQ(pending.size(), 2);
        EXPECT_EQ(notesOf(pending[0]), QStringList{ QStringLiteral("novejši") });
        EXPECT_EQ(notesOf(pending[1]), QStringList{ QStringLiteral("starejši") });
    }
}
