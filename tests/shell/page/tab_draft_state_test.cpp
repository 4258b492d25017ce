// The answers of a tab's draft state, one row per state: what each path that touches the
// tab's scope may do in it.
#include "shell/page/tab_draft_state.h"

#include <gtest/gtest.h>

#include <functional>

namespace korvane {
namespace {

struct Answers
{
    bool mayRestore = false;
    bool writesBeside = false;
    bool mayRemove = false;
    bool mayRelease = false;
    bool awaitsRetry = false;

    bool operator==(const Answers &) const = default;
};

Answers answersOf(const TabDraftState &state)
{
    return { state.mayRestore(), state.writesBeside(), state.mayRemove(), state.mayRelease(),
        state.awaitsRetry() };
}

TEST(TabDraftState, EachStateAnswersEveryPath)
{
    struct Case
    {
        const char *what;
        std::function<void(TabDraftState &)> reach;
        Answers answers;
    };
    const Case cases[] = {
        { "just opened", [](TabDraftState &) {}, { true, false, false, true, false } },
        { "opened and written before its restore", [](TabDraftState &state) { state.wroteDraft(); },
            { true, false, true, true, false } },
        { "restored, nothing written", [](TabDraftState &state) { state.restored(); },
            { false, false, false, true, false } },
        { "restored and written",
            [](TabDraftState &state) {
                state.restored();
                state.wroteDraft();
            },
            { false, false, true, true, false } },
        { "restored, written and removed",
            [](TabDraftState &state) {
                state.restored();
                state.wroteDraft();
                state.removedDraft();
            },
            { false, false, false, true, false } },
        // Whatever the tab wrote or installed before, a draft it could not read is never
        // removed, written over or released.
        { "could not read",
            [](TabDraftState &state) {
                state.wroteDraft();
                state.couldNotRead();
                state.wroteDraft(); // an install of a rebase cannot lift the guard
            },
            { true, true, false, false, true } },
        { "moved beside the draft it could not read",
            [](TabDraftState &state) {
                state.couldNotRead();
                state.movedBeside();
            },
            { false, false, false, true, false } },
        { "its install gave up",
            [](TabDraftState &state) {
                state.restored();
                state.wroteDraft();
                state.installGaveUp();
            },
            { true, false, false, true, false } },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.what);
        TabDraftState state;
        row.reach(state);
        EXPECT_EQ(answersOf(state), row.answers);
    }
}

} // namespace
} // namespace korvane
