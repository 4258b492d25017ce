// Shared main for Qt tests: an application object for event loops and painting, and the
// offscreen platform when none is set (test discovery starts the binary without the
// test environment).
#include "base/background_work.h"

#include <gtest/gtest.h>

#if defined(KORVANE_TEST_GUI)
#include <QApplication>
using TestApplication = QApplication;
#elif defined(KORVANE_TEST_PAINT)
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    TestApplication app(argc, argv);
    korvane::BackgroundWork background; // goes before the application, as in the program
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Background work a test left running, and the steps it queued for this thread, end
    // before the application goes (as in the program's main).
    korvane::finishBackgroundWork();
    return result;
}
