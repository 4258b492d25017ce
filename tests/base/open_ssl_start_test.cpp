#include "support/child_process.h"

#include <gtest/gtest.h>

#include <QFile>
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
    ChildCommand command;
    command.program = KORVANE_OPEN_SSL_EXIT_CHILD;
    command.logFile = temp.filePath(QStringLiteral("child.log")).toStdString();
    command.errorFile = command.logFile + ".errors";
    const int status = waitChild(startChild(command));

    QFile errors(QString::fromStdString(command.errorFile));
    errors.open(QIODevice::ReadOnly);
    EXPECT_EQ(status, 0) << errors.readAll().toStdString();
    QFile log(QString::fromStdString(command.logFile));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), QByteArray("ended\n"));
}

} // namespace
} // namespace korvane
