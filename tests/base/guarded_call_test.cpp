#include "base/guarded_call.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace korvane::guarded_call_test {

using namespace Qt::StringLiterals;

// The owner of a stored callback, as a widget holds its inputs: the callback may replace
// `action` and `name` while it runs.
struct Owner
{
    std::function<void(const QString &)> action;
    QString name = u"Hiša Kranj"_s;
};

// A callback that empties its own stored function or changes the owner's data it was handed
// keeps both its captures and its argument until it returns, through either form of the call.
TEST(GuardedCallCopy, TheCallKeepsItsCapturesAndArgumentsWhileTheOwnerReplacesThem)
{
    const struct
    {
        const char *name;
        bool guarded;
        bool replaceAction;
    } rows[] = {
        { "guarded, the action emptied", true, true },
        { "guarded, the data changed", true, false },
        { "unguarded, the action emptied", false, true },
        { "unguarded, the data changed", false, false },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Owner owner;
        std::weak_ptr<QString> held;
        QString seen;
        QString capturedAfter;
        bool heldAfter = false;
        {
            auto project = std::make_shared<QString>(u"p1"_s);
            held = project;
            owner.action = [&owner, &held, &seen, &capturedAfter, &heldAfter,
                               replace = row.replaceAction, project](const QString &name) {
                // The closure itself is under test: what it holds is reached afterwards only
                // through pointers taken now, on the stack.
                Owner *self = &owner;
                const std::weak_ptr<QString> *witness = &held;
                const std::shared_ptr<QString> *mine = &project;
                QString *seenOut = &seen;
                QString *after = &capturedAfter;
                bool *alive = &heldAfter;
                if (replace) {
                    self->action = nullptr;
                } else {
                    self->name = u"Vila Bled"_s;
                }
                *alive = !witness->expired();
                if (*alive) {
                    *after = **mine;
                }
                *seenOut = name;
            };
        }
        if (row.guarded) {
            EXPECT_TRUE(guardedCallCopy(logFailure, owner.action, owner.name));
        } else {
            callCopy(owner.action, owner.name);
        }
        EXPECT_TRUE(heldAfter) << "the running function was destroyed with its captures";
        EXPECT_EQ(capturedAfter, u"p1"_s);
        EXPECT_EQ(seen, u"Hiša Kranj"_s) << "the argument followed the owner's data";
        EXPECT_TRUE(held.expired() == row.replaceAction) << "the copies end with the call";
    }
}

TEST(GuardedCallCopy, AnEmptyActionRunsNothingAndAFailureIsReportedNotThrown)
{
    std::function<void(int)> empty;
    EXPECT_TRUE(guardedCallCopy(logFailure, empty, 1));
    QStringList reported;
    const FailureReporter report = [&](std::exception_ptr failure) {
        reported.append(failureMessage(failure));
    };
    const std::function<void(int)> failing = [](int value) {
        throw std::runtime_error(std::to_string(value));
    };
    EXPECT_FALSE(guardedCallCopy(report, failing, 7));
    EXPECT_EQ(reported, QStringList({ u"7"_s }));
    const std::function<int(int)> doubled = [](int value) { return 2 * value; };
    EXPECT_EQ(callCopy(doubled, 21), 42);
}

} // namespace korvane::guarded_call_test
