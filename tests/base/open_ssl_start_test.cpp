#include "support/child_process.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace korvane {
namespace {

using namespace korvane::testing;

// A worker that used OpenSSL and ends while the process runs its exit handlers (as the thread
// pool's threads do when the application object goes) gives its state back to a library that
// still stands, instead of freeing it a second time after OpenSSL's clean-up at exit.
TEST(OpenSslStart, AWorkerEndingAmongTheExitHandlersEndsCleanly)
{
    QTemporaryDir temp;
    const ChildEnd end = runChildToEnd(KORVANE_OPEN_SSL_EXIT_CHILD, temp.path().toStdString());
    EXPECT_EQ(end.status, 0) << end.errors;
    EXPECT_EQ(end.output, "ended\n");
}

} // namespace
} // namespace korvane
