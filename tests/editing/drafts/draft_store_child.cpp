// A second window for the draft journal's tests, run as its own process:
//   draft_store_child hold <local app data> <writer id>
//       claims that writer's scope, prints "held", then on each "release" line from
//       standard input gives the lease back and prints "released"; ends at end of input.
//   draft_store_child publish-and-read <local app data> <photo folder> <writer id>
//       as a window with two tabs: the first saves a draft of that writer's scope with an
//       upload, takes the journal's copy of the package as the file the second tab shows,
//       writes the removal once the upload is acknowledged and closes (release); prints
//       "reading <package>". On "close" the second tab closes too (its own scope is released
//       and the window reads nothing any more) and it prints "closed". Ends at end of input.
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

int publishAndRead(const QString &localAppData, const QString &photoFolder, const QString &writerId)
{
    auto store = FileViewerDraftStore::forCurrentChannel(appPathsIn(localAppData));
    QSet<QString> read;
    store->setFilesInUse([&] { return read; });
    const ViewerDraftScope published = draftScope(writerId);
    const ViewerDraftScope second = draftScope(writerId + QStringLiteral("-tab-2"));
    if (!store->claim(second)) {
        std::printf("refused\n");
        return 1;
    }
    const auto photo = [&](int seed, qint64 length) {
        return writeDraftPhoto(photoFolder, seed, length);
    };
    ViewerEditDraft draft = editDraft(published,
        { draftCapture(draftSide(QStringLiteral("capture-1"), photo(1, 256)),
            draftSide(QStringLiteral("capture-1"), photo(2, 256), { QStringLiteral("x") })) });
    const DraftPhoto package = photo(9, 3000);
    draft.upload = ViewerDraftUpload{ package.path, package.sha256, package.byteLength, Instant{},
        QString(64, u'b'), draft.captures };
    store->save(draft);
    const std::optional<ViewerEditDraft> kept = store->load(published);
    if (!kept || !kept->upload) {
        std::printf("lost\n");
        return 1;
    }
    read.insert(kept->upload->file);
    store->remove(published);
    store->release(published);
    std::printf("reading %s\n", qPrintable(kept->upload->file));
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "close") {
            read.clear();
            store->release(second);
            std::printf("closed\n");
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
        if (args.size() == 5 && args[1] == u"publish-and-read") {
            return publishAndRead(args[2], args[3], args[4]);
        }
        if (args.size() == 6 && args[1] == u"save-loop") {
            return saveLoop(args[2], args[3], args[4].toLongLong(), args[5].toInt());
        }
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "draft_store_child: %s\n", failure.what());
        return 1;
    }
    std::fprintf(stderr, "usage: draft_store_child hold|publish-and-read|save-loop ...\n");
    return 2;
}
