// A small program with the host's start: a primary window that reports the sibling requests
// it is given, or a later launch that hands its request over. The tests start it as separate
// processes. Settings come from the environment:
//   KORVANE_HOST_PROBE_FOLDER    the instance folder
//   KORVANE_HOST_PROBE_PROGRAM   the program path that names the installation
//   KORVANE_HOST_PROBE_INTERVAL  milliseconds between searches for the primary
// It prints "window" when it opened a window, "request <background> <path>" per request,
// "tries <n>" after a hand-off; a window closes when standard input ends.
#include "host/host_instance.h"
#include "host/host_window.h"
#include "platform/channel_messenger.h"

#include <QApplication>
#include <QLabel>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

using namespace korvane;

namespace {

void say(const QByteArray &line)
{
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();

    HostInstanceOptions options;
    options.folder = qEnvironmentVariable("KORVANE_HOST_PROBE_FOLDER");
    options.programPath = qEnvironmentVariable("KORVANE_HOST_PROBE_PROGRAM");
    options.searchIntervalMs = qEnvironmentVariableIntValue("KORVANE_HOST_PROBE_INTERVAL");
    HostInstance instance(arguments, options);
    if (instance.isHandOff()) {
        int tries = 0;
        const int code = instance.handOff(&tries);
        say("tries " + QByteArray::number(tries));
        return code;
    }

    ChannelMessenger &messenger = ChannelMessenger::process();
    const MethodChannel bridge(
        messenger, "com.ostrel.korvane_viewer/tarnel_bridge", ChannelSide::app);
    bridge.setMethodCallHandler([](const MethodCall &call, const ChannelResponder &respond) {
        say("request " + QByteArray(call.argument.find("background")->toBool() ? "1 " : "0 ")
            + QByteArray::fromStdString(call.argument.find("path")->toString()));
        respond(ChannelReply::success());
    });
    HostWindow *window = instance.openWindow(new QLabel(QStringLiteral("probe")), messenger);
    window->show();
    bridge.invokeMethod("ready", {}, [](const ChannelReply &) { say("window"); });

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &application, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            window->close();
        }
    });
    const int code = QApplication::exec();
    delete window;
    return code;
}
