// A second window of the program for the local review store's process tests: it runs one
// command on a store and prints its outcome, one line each, flushed at once.
//   actor <root>                         the guest's id
//   cas <root> <actor> <expected>        writes generation expected + 1: "ok" or "failed <kind>"
//   loop <root> <actor> <comments> <body length>
//                                        writes the next generation for ever: "saved <n>"
#include "base/background_work.h"
#include "local_review_fixtures.h"
#include "review/local/viewer_file_local_review_store.h"

#include <QCoreApplication>

#include <cstdio>

using namespace korvane;
using namespace korvane::testing;

namespace {

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

int loop(ViewerFileLocalReviewStore &store, const QString &actor, int comments, int bodyLength)
{
    QFuture<std::optional<LocalReviewDocument>> read = store.read(actor, kLocalProject);
    const std::optional<LocalReviewDocument> current = read.result();
    for (qint64 generation = current ? current->generation() : 0;; ++generation) {
        store
            .compareAndSwap(localDocument(generation + 1, comments, bodyLength, actor), generation,
                actor, kLocalProject)
            .waitForFinished();
        say(QStringLiteral("saved %1").arg(generation + 1));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    BackgroundWork background; // its threads end before the application goes
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.size() < 2) {
        return 2;
    }
    ViewerFileLocalReviewStore store(arguments[1]);
    try {
        if (arguments[0] == u"actor") {
            say(store.localActorId().result());
        } else if (arguments[0] == u"cas" && arguments.size() == 4) {
            const qint64 expected = arguments[3].toLongLong();
            try {
                store
                    .compareAndSwap(localDocument(expected + 1, 1, 16, arguments[2]), expected,
                        arguments[2], kLocalProject)
                    .waitForFinished();
                say(QStringLiteral("ok"));
            } catch (const ReviewException &failure) {
                say(QStringLiteral("failed %1").arg(static_cast<int>(failure.kind())));
            }
        } else if (arguments[0] == u"loop" && arguments.size() == 5) {
            return loop(store, arguments[2], arguments[3].toInt(), arguments[4].toInt());
        } else {
            return 2;
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
