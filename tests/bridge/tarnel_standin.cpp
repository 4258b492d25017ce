// korvane_tarnel_standin: plays the sibling program against a built viewer. It writes one
// request into the bridge folder under a data folder, starts the viewer with the bridge switch
// and that data folder as its local application data, waits for the receipt, prints it and
// ends the viewer it started.
//
//   korvane_tarnel_standin --viewer <korvane_viewer> --data <folder>
//       (--preset <action> | --file <request.json>) [--background] [--timeout <ms>]
//       [--keep-running] [--request-id <id>] [--link]
//
// A preset is the smallest valid request of the action ("capabilities", "connect", "sync",
// "health", ...) under a new request id; a file is copied as it is, under the id its
// "requestId" names (or --request-id). Exit codes: 0 a receipt was printed, 2 none came within
// the time limit, 1 wrong use. --keep-running leaves the viewer it started running, so that a
// second stand-in's viewer hands its launch to that window; its process id is written to the
// error output as "viewer <pid>". --link writes the request beside the data folder and puts a
// symbolic link to it in the bridge folder (which the viewer refuses: no receipt).
#include "base/json.h"
#include "bridge/requests/tarnel_identifiers.h"
#include "support/tarnel_request_builder.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <cstdio>

namespace {

using namespace korvane;

void say(const QString &text)
{
    std::fputs((text + u'\n').toUtf8().constData(), stderr);
}

// The request's bytes and id, or empty bytes when the file cannot be read.
std::pair<QByteArray, QString> requestFrom(const QCommandLineParser &options)
{
    if (options.isSet(QStringLiteral("preset"))) {
        const QString id = options.isSet(QStringLiteral("request-id"))
            ? options.value(QStringLiteral("request-id"))
            : newTarnelConnectionId();
        const std::string text = testing::TarnelRequestBuilder::valid(
            options.value(QStringLiteral("preset")).toStdString())
                                     .with("requestId", id.toStdString())
                                     .text();
        return { QByteArray::fromStdString(text), id };
    }
    QFile file(options.value(QStringLiteral("file")));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray bytes = file.readAll();
    if (options.isSet(QStringLiteral("request-id"))) {
        return { bytes, options.value(QStringLiteral("request-id")) };
    }
    try {
        const Json request = parseJson(bytes);
        return { bytes, qStringFromJson(request.at("requestId")) };
    } catch (...) {
        return { bytes, QString() };
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser options;
    options.addHelpOption();
    options.addOptions({
        { QStringLiteral("viewer"), QStringLiteral("The korvane_viewer program."),
            QStringLiteral("path") },
        { QStringLiteral("data"), QStringLiteral("The local application-data folder."),
            QStringLiteral("folder") },
        { QStringLiteral("preset"), QStringLiteral("A valid request of this action."),
            QStringLiteral("action") },
        { QStringLiteral("file"), QStringLiteral("A request file to copy."),
            QStringLiteral("path") },
        { QStringLiteral("request-id"), QStringLiteral("The request id (the file's name)."),
            QStringLiteral("id") },
        { QStringLiteral("background"), QStringLiteral("Use --tarnel-bridge-background.") },
        { QStringLiteral("timeout"), QStringLiteral("Milliseconds to wait (15000)."),
            QStringLiteral("ms"), QStringLiteral("15000") },
        { QStringLiteral("keep-running"), QStringLiteral("Leave the started viewer running.") },
        { QStringLiteral("link"),
            QStringLiteral("Write the request beside the data folder and link it in.") },
    });
    options.process(app);
    if (!options.isSet(QStringLiteral("viewer")) || !options.isSet(QStringLiteral("data"))
        || options.isSet(QStringLiteral("preset")) == options.isSet(QStringLiteral("file"))) {
        say(QStringLiteral("Give --viewer, --data and one of --preset or --file."));
        return 1;
    }
    const auto [bytes, requestId] = requestFrom(options);
    if (bytes.isNull() || requestId.isEmpty()) {
        say(QStringLiteral("The request has no usable id; give --request-id."));
        return 1;
    }
    const QString data = QDir(options.value(QStringLiteral("data"))).absolutePath();
    const QString requests = data + QStringLiteral("/Ostrel/TarnelKorvane/dev/requests");
    if (!QDir().mkpath(requests)) {
        say(QStringLiteral("Could not create ") + requests);
        return 1;
    }
    const QString requestPath = requests + u'/' + requestId + QStringLiteral(".json");
    const QString receiptPath = requests + u'/' + requestId + QStringLiteral(".receipt.json");
    QFile::remove(receiptPath);
    // A linked request lies outside the bridge folder; the viewer must not follow the link.
    const bool link = options.isSet(QStringLiteral("link"));
    const QString written = link
        ? data + QStringLiteral("/outside-") + requestId + QStringLiteral(".json")
        : requestPath;
    QFile request(written);
    if (!request.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || request.write(bytes) != bytes.size()) {
        say(QStringLiteral("Could not write ") + written);
        return 1;
    }
    request.close();
    if (link) {
        QFile::remove(requestPath);
        if (!QFile::link(written, requestPath)) {
            say(QStringLiteral("Could not link ") + requestPath);
            return 1;
        }
    }

    QProcess viewer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LOCALAPPDATA"), data);
    viewer.setProcessEnvironment(environment);
    viewer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    viewer.setStandardOutputFile(QProcess::nullDevice());
    const QString bridgeSwitch = options.isSet(QStringLiteral("background"))
        ? QStringLiteral("--tarnel-bridge-background")
        : QStringLiteral("--tarnel-bridge");
    viewer.setProgram(options.value(QStringLiteral("viewer")));
    viewer.setArguments({ bridgeSwitch, requestPath });
    const bool keep = options.isSet(QStringLiteral("keep-running"));
    if (keep) {
        qint64 pid = 0;
        if (!viewer.startDetached(&pid)) {
            say(QStringLiteral("Could not start the viewer."));
            return 1;
        }
        say(QStringLiteral("viewer ") + QString::number(pid));
    } else {
        viewer.start();
        if (!viewer.waitForStarted()) {
            say(QStringLiteral("Could not start the viewer."));
            return 1;
        }
    }
    QDeadlineTimer limit(options.value(QStringLiteral("timeout")).toInt());
    bool answered = false;
    QByteArray receipt;
    while (!limit.hasExpired()) {
        QFile file(receiptPath);
        if (file.open(QIODevice::ReadOnly)) {
            receipt = file.readAll();
            answered = !receipt.isEmpty();
            if (answered) {
                break;
            }
        }
        QThread::msleep(50);
    }
    if (!keep && viewer.state() != QProcess::NotRunning) {
        viewer.terminate();
        if (!viewer.waitForFinished(3000)) {
            viewer.kill();
            viewer.waitForFinished(3000);
        }
    }
    if (!answered) {
        say(QStringLiteral("No receipt within the time limit."));
        return 2;
    }
    std::fputs(receipt.constData(), stdout);
    std::fputs("\n", stdout);
    return 0;
}
