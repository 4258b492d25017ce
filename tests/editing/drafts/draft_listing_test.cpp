// What the journal answers for a scope folder it cannot list, and the order it lists the
// drafts of an owner in.
#include "base/files.h"
#include "base/sha256.h"
#include "editing/drafts/draft_files_p.h"
#include "editing/drafts/draft_reclaim_p.h"
#include "editing/drafts/draft_sequence_p.h"
#include "editing/drafts/draft_store_test_support.h"

#include <limits>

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

// Gives the generations of `folder` the names a window writes with its clock `by` behind.
void setClockBack(const QString &folder, std::chrono::microseconds by)
{
    for (const QString &generation :
        drafts::generationsNewestFirst(folder).value_or(QStringList())) {
        const QString name = QFileInfo(generation).fileName();
        const QString renamed = QString::number(drafts::generationStamp(generation) - by.count())
                                    .rightJustified(20, u'0')
            + name.mid(name.indexOf(u'-'));
        ASSERT_TRUE(QFile::rename(generation, folder + u'/' + renamed));
    }
}

// Rewrites the generations of `folder` with the sequence `number`, or none.
void rewriteSequence(const QString &folder, const std::optional<Json> &number)
{
    for (const QString &generation :
        drafts::generationsNewestFirst(folder).value_or(QStringList())) {
        std::optional<Json> payload = drafts::readVerifiedPayload(generation);
        ASSERT_TRUE(payload.has_value());
        payload->erase("sequence");
        if (number) {
            (*payload)["sequence"] = *number;
        }
        const std::string text = writeJson(*payload);
        Json file = Json::object();
        file["payload"] = text;
        file["sha256"] = jsonString(sha256Hex(QByteArray::fromStdString(text)));
        writeFileAtomically(generation, writeJsonBytes(file));
    }
}

// As a journal wrote them before it kept a write sequence.
void writtenWithoutSequence(const QString &folder)
{
    rewriteSequence(folder, std::nullopt);
}

// As the journal's earlier form numbered them, by a counter it shared among its windows.
void writtenWithSequence(const QString &folder, const Json &number)
{
    rewriteSequence(folder, number);
}

constexpr std::chrono::hours kClockStep{ 1 };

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

// The list of pending drafts says when a folder that may hold one could not be read (the
// root's or a scope's), and still gives every draft it could read.
TEST_F(DraftStoreTest, PendingDraftsSayWhenAFolderCouldNotBeRead)
{
    const ViewerEditDraft refusedDraft = oneCaptureDraft(draftScope(), QStringLiteral("zaklenjen"));
    const ViewerEditDraft readable =
        oneCaptureDraft(draftScope(QStringLiteral("window-b")), QStringLiteral("berljiv"));
    newStore()->save(refusedDraft);
    newStore()->save(readable);
    const ViewerDraftStore::PendingDrafts all =
        newStore()->pendingDraftsOf(kDraftOwnerId, std::nullopt);
    EXPECT_FALSE(all.someUnread);
    EXPECT_FALSE(newStore()->someFolderUnread(kDraftOwnerId, std::nullopt));
    EXPECT_EQ(all.drafts.size(), 2);

    struct Case
    {
        const char *what;
        QString refused;
        qsizetype listed;
    };
    const Case cases[] = { { "a scope's folder", scopeFolder(refusedDraft.scope), 1 },
        { "the journal's root", root(), 0 } };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.what);
        const std::shared_ptr<void> refused = refuseListing(row.refused);
        const ViewerDraftStore::PendingDrafts pending =
            newStore()->pendingDraftsOf(kDraftOwnerId, std::nullopt);
        EXPECT_TRUE(pending.someUnread);
        EXPECT_TRUE(newStore()->someFolderUnread(kDraftOwnerId, std::nullopt));
        ASSERT_EQ(pending.drafts.size(), row.listed);
        if (row.listed > 0) {
            EXPECT_EQ(notesOf(pending.drafts[0]), QStringList{ QStringLiteral("berljiv") });
        }
    }
}

// The journal lists drafts in the order they were written, whatever the clock did between
// the writes: a draft written with the clock an hour behind still comes first. Both orders of
// the writers' names, since systems list folders by either.
TEST_F(DraftStoreTest, PendingDraftsFollowTheWriteOrderNotTheClock)
{
    for (const bool laterNamedFirst : { false, true }) {
        SCOPED_TRACE(laterNamedFirst ? "window-a wrote last" : "window-b wrote last");
        const QString owner =
            laterNamedFirst ? QStringLiteral("owner-1") : QStringLiteral("owner-2");
        const ViewerEditDraft earlier = oneCaptureDraft(
            draftScope(
                laterNamedFirst ? QStringLiteral("window-b") : QStringLiteral("window-a"), owner),
            QStringLiteral("star"));
        const ViewerEditDraft later = oneCaptureDraft(
            draftScope(
                laterNamedFirst ? QStringLiteral("window-a") : QStringLiteral("window-b"), owner),
            QStringLiteral("nov"));
        newStore()->save(earlier);
        newStore()->save(later);
        setClockBack(scopeFolder(later.scope), kClockStep);

        const QList<ViewerEditDraft> pending = newStore()->pendingForOwner(owner);
        ASSERT_EQ(pending.size(), 2);
        EXPECT_EQ(notesOf(pending[0]), QStringList{ QStringLiteral("nov") });
        EXPECT_EQ(notesOf(pending[1]), QStringList{ QStringLiteral("star") });
    }
}

// Drafts the journal's earlier forms wrote still load and list: those written before it kept a
// write sequence after every draft with one, among themselves the newest name first, and those
// numbered by its shared counter after every draft numbered now; each keeps its folder, named
// by the scope's key.
TEST_F(DraftStoreTest, DraftsOfEarlierFormsOfTheJournalListAfterNewerDrafts)
{
    const ViewerEditDraft oldest =
        oneCaptureDraft(draftScope(QStringLiteral("window-a")), QStringLiteral("najstarejši"));
    const ViewerEditDraft old =
        oneCaptureDraft(draftScope(QStringLiteral("window-b")), QStringLiteral("stari"));
    const ViewerEditDraft counted =
        oneCaptureDraft(draftScope(QStringLiteral("window-c")), QStringLiteral("s števcem"));
    for (const ViewerEditDraft &draft : { oldest, old, counted }) {
        newStore()->save(draft);
        ASSERT_TRUE(QDir().rename(scopeFolder(draft.scope), untaggedScopeFolder(draft.scope)));
    }
    writtenWithoutSequence(untaggedScopeFolder(oldest.scope));
    writtenWithoutSequence(untaggedScopeFolder(old.scope));
    writtenWithSequence(untaggedScopeFolder(counted.scope), 7);
    EXPECT_EQ(newStore()->load(old.scope), asLoaded(old, untaggedScopeFolder(old.scope)));

    const ViewerEditDraft sequenced =
        oneCaptureDraft(draftScope(QStringLiteral("window-d")), QStringLiteral("s številko"));
    newStore()->save(sequenced);
    setClockBack(scopeFolder(sequenced.scope), kClockStep);

    QStringList order;
    for (const ViewerEditDraft &draft : newStore()->pendingForOwner(kDraftOwnerId)) {
        order.append(notesOf(draft));
    }
    EXPECT_EQ(order,
        (QStringList{ QStringLiteral("s številko"), QStringLiteral("s števcem"),
            QStringLiteral("stari"), QStringLiteral("najstarejši") }));

    // Written again, a draft stays in its folder.
    const auto store = newStore();
    store->save(oneCaptureDraft(old.scope, QStringLiteral("stari, dopolnjen")));
    EXPECT_FALSE(QDir(scopeFolder(old.scope)).exists());
    EXPECT_EQ(
        notesOf(*newStore()->load(old.scope)), QStringList{ QStringLiteral("stari, dopolnjen") });
    EXPECT_EQ(notesOf(newStore()->pendingForOwner(kDraftOwnerId).first()),
        QStringList{ QStringLiteral("stari, dopolnjen") });
}

// A stored sequence counts only from 1 to 2^53, whatever number or text a file holds, so that
// no number earlier journals or a damaged counter left can outrank later writes; a write comes
// after every number it lists and never leaves the range.
TEST(DraftSequenceTest, OnlyNumbersInRangeCountAndAWriteComesAfterThoseListed)
{
    struct Stored
    {
        const char *what;
        Json value;
        std::optional<qint64> counted;
    };
    const Stored stored[] = {
        { "the first number", Json(1), 1 },
        { "the highest kept", Json(drafts::kMaxSequence), drafts::kMaxSequence },
        { "zero", Json(0), std::nullopt },
        { "negative", Json(-5), std::nullopt },
        { "past the range", Json(drafts::kMaxSequence + 1), std::nullopt },
        { "2^64 - 1", Json(std::numeric_limits<quint64>::max()), std::nullopt },
        { "a fraction", Json(7.5), std::nullopt },
        { "a text", Json("7"), std::nullopt },
    };
    for (const Stored &row : stored) {
        SCOPED_TRACE(row.what);
        Json payload = Json::object();
        payload["sequence"] = row.value;
        EXPECT_EQ(drafts::sequenceOfPayload(payload), row.counted);
    }

    const qint64 now = 1'800'000'000'000'000;
    EXPECT_EQ(drafts::nextSequence(0, now), now) << "nothing listed: the clock";
    EXPECT_EQ(drafts::nextSequence(now + 5, now), now + 6) << "a clock behind what is listed";
    EXPECT_EQ(drafts::nextSequence(drafts::kMaxSequence, now), drafts::kMaxSequence)
        << "at the end a tie, which the names' stamps decide";
    EXPECT_EQ(drafts::nextSequence(0, -1), 1) << "a clock before 1970";
}
