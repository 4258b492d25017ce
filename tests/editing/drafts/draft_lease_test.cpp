/*
 * Checks that one store at a time may write a scope's drafts, and that the others are refused
 * until the lease is given back. The first test sets two stores of this process against each
 * other, the second a store against a child process that reports each step as a line. In both,
 * claim returning false shows that the lease is held elsewhere.
 */
#include "base/files.h"
#include "editing/drafts/draft_store_test_support.h"
#include "support/line_child_process.h"

using namespace korvane;
using namespace korvane::testing;

namespace {

// Passes only on a FileException with exactly this message; a write that returns is recorded as a
// failure without ending the test.
void expectRefusedWrite(const std::function<void()> &write)
{
    try {
        write();
        ADD_FAILURE() << "written without the lease";
    } catch (const FileException &failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("Osnutek uporablja drugo okno Vovirovu."));
    }
}

} // namespace

// Two windows of one process: the lease belongs to the open file, not to the process.
TEST_F(DraftStoreTest, SecondStoreOfTheSameProcessWaitsForTheLease)
{
    const auto first = newStore();
    const auto second = newStore();
    const ViewerDraftScope scope = draftScope();
    const ViewerEditDraft draft = oneCaptureDraft(scope, QStringLiteral("x"));
    ASSERT_TRUE(first->claim(scope));
    EXPECT_TRUE(first->claim(scope)) << "a held lease is claimed again at once";
    EXPECT_FALSE(second->claim(scope));
    expectRefusedWrite([&] { second->save(draft); });
    expectRefusedWrite([&] { second->remove(scope); });
    // The first store has saved nothing yet, so a generation here could only come from the refused
    // save.
    EXPECT_TRUE(QDir(scopeFolder(scope)).entryList({ QStringLiteral("*.json") }).isEmpty());

    first->release(scope);
    EXPECT_TRUE(second->claim(scope));
    EXPECT_FALSE(first->claim(scope));
    second->save(draft);
    EXPECT_EQ(first->load(scope), asLoaded(draft)) << "reading takes no lease";

    second->close();
    EXPECT_TRUE(first->claim(scope));
}

TEST_F(DraftStoreTest, LeaseOfAnotherProcessIsFreedByReleaseAndByItsDeath)
{
    const auto store = newStore();
    const ViewerDraftScope scope = draftScope(QStringLiteral("window-child"));
    {
        LineChildProcess child(QStringLiteral(KORVANE_DRAFT_STORE_CHILD),
            { QStringLiteral("hold"), localAppData(), scope.writerId });
        // Waiting for this line keeps the claim below from running before the child has the lease.
        ASSERT_EQ(child.nextLine(), QStringLiteral("held")) << child.errorOutput().toStdString();
        EXPECT_FALSE(store->claim(scope));
        child.send("release");
        ASSERT_EQ(child.nextLine(), QStringLiteral("released"));
        EXPECT_TRUE(store->claim(scope));
        // Without this the next child could not take the same scope.
        store->release(scope);
    }
    LineChildProcess killed(QStringLiteral(KORVANE_DRAFT_STORE_CHILD),
        { QStringLiteral("hold"), localAppData(), scope.writerId });
    ASSERT_EQ(killed.nextLine(), QStringLiteral("held")) << killed.errorOutput().toStdString();
    // Proves the lease is held until the kill, so the last claim can succeed only through the
    // child's death.
    EXPECT_FALSE(store->claim(scope));
    expectRefusedWrite([&] { store->save(oneCaptureDraft(scope, QStringLiteral("x"))); });
    killed.killHard();
    EXPECT_TRUE(store->claim(scope)) << "the system drops a killed window's lease";
}
