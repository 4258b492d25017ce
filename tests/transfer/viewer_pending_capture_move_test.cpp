// Deciding from the projects' heads whether a move whose outcome was unknown happened.
#include "transfer/viewer_pending_capture_move.h"

#include <gtest/gtest.h>

namespace korvane::viewer_pending_capture_move_test {
namespace {

// Checks how a stored move is judged from the current heads of its source and target project. The
// helpers build the move, the heads and the unavailable ids, and a table pairs them with the
// expected outcome. Both heads at their new keys mean committed, both at their old keys pending,
// and a mixed or unknown state obsolete. Another owner or an unavailable project leaves the move
// pending whatever the heads say. Passing std::nullopt describes a target that did not exist
// before the move.
ViewerPendingCaptureMove pendingMove(
    std::optional<QString> expectedTarget = QStringLiteral("cilj-prej"))
{
    return { QStringLiteral("0f8e7d6c-5b4a-4c3d-8e2f-1a0b9c8d7e6f"), QStringLiteral("ana"),
        QStringLiteral("izvor"), QStringLiteral("cilj"), QStringLiteral("izvor-prej"),
        expectedTarget, QStringLiteral("izvor-po"), QStringLiteral("cilj-po"), 3 };
}

// A project left out of the list has no head at all, which the cases use for a target not listed
// yet and for a source that is gone.
QHash<QString, QString> headsOf(std::initializer_list<std::pair<const char *, const char *>> keys)
{
    QHash<QString, QString> heads;
    for (const auto &[project, key] : keys) {
        heads.insert(QString::fromUtf8(project), QString::fromUtf8(key));
    }
    return heads;
}

QSet<QString> idsOf(std::initializer_list<const char *> ids)
{
    QSet<QString> set;
    for (const char *id : ids) {
        set.insert(QString::fromUtf8(id));
    }
    return set;
}

TEST(PendingCaptureMove, ReconcileFromTheHeads)
{
    using Outcome = ViewerCaptureMoveOutcome;
    struct Case
    {
        const char *name;
        ViewerPendingCaptureMove move;
        const char *owner;
        QHash<QString, QString> heads;
        QSet<QString> unavailable;
        Outcome outcome;
    };
    // These keys repeat those in pendingMove; if one side changes alone, the cases no longer
    // describe the states they name.
    const QHash<QString, QString> after =
        headsOf({ { "izvor", "izvor-po" }, { "cilj", "cilj-po" } });
    const QHash<QString, QString> before =
        headsOf({ { "izvor", "izvor-prej" }, { "cilj", "cilj-prej" } });
    const Case cases[] = {
        { "both heads after the move", pendingMove(), "ana", after, {}, Outcome::committed },
        { "both heads before the move", pendingMove(), "ana", before, {}, Outcome::pending },
        { "the source after, the target neither", pendingMove(), "ana",
            headsOf({ { "izvor", "izvor-po" }, { "cilj", "drugo" } }), {}, Outcome::obsolete },
        { "the source before, the target after", pendingMove(), "ana",
            headsOf({ { "izvor", "izvor-prej" }, { "cilj", "cilj-po" } }), {}, Outcome::obsolete },
        { "another owner", pendingMove(), "bo", after, {}, Outcome::pending },
        { "the target listed as unavailable", pendingMove(), "ana", after, idsOf({ "cilj" }),
            Outcome::pending },
        { "the source listed as unavailable", pendingMove(), "ana", after, idsOf({ "izvor" }),
            Outcome::pending },
        { "a new target not listed yet, the source unchanged", pendingMove(std::nullopt), "ana",
            headsOf({ { "izvor", "izvor-prej" } }), {}, Outcome::pending },
        { "a new target listed with the moved photos", pendingMove(std::nullopt), "ana", after, {},
            Outcome::committed },
        { "a source that is gone", pendingMove(), "ana", headsOf({ { "cilj", "cilj-prej" } }), {},
            Outcome::obsolete },
    };
    for (const Case &one : cases) {
        SCOPED_TRACE(one.name);
        // The unavailable cases reuse the `after` heads, which alone would give committed, so they
        // show that an unavailable project outweighs matching keys.
        EXPECT_EQ(one.move.reconcile(QString::fromUtf8(one.owner), one.heads, one.unavailable),
            one.outcome);
    }
}

} // namespace
} // namespace korvane::viewer_pending_capture_move_test
