/*
 * Checks how app lifecycle and window focus together decide whether the viewer is in the
 * foreground. Both notifications return whether that combined answer changed, so the tests look at
 * the return value and the state side by side. The last test covers the translation from Qt's
 * application states.
 */
#include "shell/viewer_app_lifecycle.h"
#include "shell/viewer_foreground_state.h"

#include <QString>

#include <gtest/gtest.h>

namespace korvane {
namespace {

// The numbers only have to differ from each other and from 0, which the focus test uses for no
// view.
constexpr ViewerViewId ownView = 7;
constexpr ViewerViewId otherView = 8;

TEST(ForegroundStateTest, StartsInTheForeground)
{
    const ViewerForegroundState state(ownView);
    EXPECT_TRUE(state.isAppResumed());
    EXPECT_TRUE(state.isWindowFocused());
    EXPECT_TRUE(state.isForeground());
}

TEST(ForegroundStateTest, LifecycleChangesLeaveTheForegroundExceptResumed)
{
    using enum ViewerAppLifecycleState;
    // Each round starts from a new state in the foreground. Leaving it returns true, a further
    // background state returns false because the answer stays the same, and resumed returns true
    // again.
    for (auto lifecycle : { inactive, hidden, paused, detached }) {
        SCOPED_TRACE(int(lifecycle));
        ViewerForegroundState state(ownView);
        EXPECT_TRUE(state.appLifecycleChanged(lifecycle));
        EXPECT_FALSE(state.isForeground());
        EXPECT_FALSE(state.appLifecycleChanged(hidden)) << "still in the background";
        EXPECT_TRUE(state.appLifecycleChanged(resumed));
        EXPECT_TRUE(state.isForeground());
    }
}

TEST(ForegroundStateTest, OnlyTheOwnViewsFocusCounts)
{
    struct Step
    {
        const char *what;
        ViewerViewId view;
        bool focused;
        bool changes;
        bool foreground;
    };
    // The rows run in order on one state, so each depends on those before it. After the own view
    // loses the focus in row two, focus gained by view 8 or by view 0 does not bring the
    // foreground back; only view 7 does. Gaining it twice reports a change the first time alone.
    const Step steps[] = {
        { "another view loses the focus", otherView, false, false, true },
        { "the own view loses the focus", ownView, false, true, false },
        { "another view gains the focus", otherView, true, false, false },
        { "no view", 0, true, false, false },
        { "the own view gains the focus", ownView, true, true, true },
        { "the own view gains it again", ownView, true, false, true },
    };
    ViewerForegroundState state(ownView);
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(state.windowFocusChanged(step.view, step.focused), step.changes);
        EXPECT_EQ(state.isForeground(), step.foreground);
    }
}

TEST(ForegroundStateTest, NothingCountsAfterTheTearDown)
{
    ViewerForegroundState state(ownView);
    // From here on the state is frozen as it was, in the foreground. Losing the focus and pausing
    // would each have changed it before.
    state.dispose();
    EXPECT_FALSE(state.windowFocusChanged(ownView, false));
    EXPECT_FALSE(state.appLifecycleChanged(ViewerAppLifecycleState::paused));
    EXPECT_TRUE(state.isForeground());
}

TEST(ForegroundStateTest, QtApplicationStatesMapToLifecycleStates)
{
    using enum ViewerAppLifecycleState;
    // Qt's suspended state corresponds to paused. None of the four leads to detached, so that
    // state has to be set by other means.
    const std::pair<Qt::ApplicationState, ViewerAppLifecycleState> cases[] = {
        { Qt::ApplicationActive, resumed },
        { Qt::ApplicationInactive, inactive },
        { Qt::ApplicationHidden, hidden },
        { Qt::ApplicationSuspended, paused },
    };
    for (const auto &[qtState, expected] : cases) {
        EXPECT_EQ(viewerLifecycleStateOf(qtState), expected) << int(qtState);
    }
}

} // namespace
} // namespace korvane
