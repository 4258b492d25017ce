// A second window for the draft journal's tests, run as its own process:
//   draft_store_child hold <local app data> <writer id>
//       claims that writer's scope, prints "held", then on each "release" line from
//       standard input gives the lease back and prints "released"; ends at end of input.
//   draft_store_child save-loop <local app data> <photo folder> <photo bytes> <first index>
//       saves the crash-loop draft of each index from the first on, printing "saved <index>"
//       after each save returns, until killed (at most kMaxSaves saves).
#include "base/background_work.h"
#include "editing/drafts/draft_fixtures.h"
#include "editing/drafts/file_viewer_draft_store.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

using namespace korvane;
using namespace korvane::testing;

namespace {

constexpr int kMaxSaves = 2000; // stops by itself should nobody kill it
constexpr int kCrashLoopNotes = 300; // makes each generation a few hundred kilobytes

int hold(const QString &localAppData, const QString &writerId)
{
    auto store = FileViewerDraftStore::forCurrentChannel(appPathsIn(localAppData));
    const ViewerDraftScope scope = draftScope(writerId);
    if (!store->claim(scope)) {
        std::printf("refused\n");
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "release") {
            store->release(scope);
            std::printf("released\n");
            std::fflush(stdout);
        }
    }
    return 0;
}

int saveLoop(const QString &localAppData, const QString &photoFolder, qint64 photoBytes, int first)
{
    auto store = FileViewerDraftStore::forCurrentChannel(appPathsIn(localAppData));
    for (int index = first; index < first + kMaxSaves; ++index) {
        store->save(crashLoopDraft(photoFolder, index, photoBytes, kCrashLoopNotes));
        std::printf("saved %d\n", index);
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    BackgroundWork background; // its threads end before the application goes
    const QStringList args = app.arguments();
    try {
        if (args.size() == 4 && args[1] == u"hold") {
            return hold(args[2], args[3]);
        }
        if (args.size() == 6 && args[1] == u"save-loop") {
            return saveLoop(args[2], args[3], args[4].toLongLong(), args[5].toInt());
        }
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "draft_store_child: %s\n", failure.what());
        return 1;
    }
    std::fprintf(stderr, "usage: draft_store_child hold|save-loop ...\n");
    return 2;
}
