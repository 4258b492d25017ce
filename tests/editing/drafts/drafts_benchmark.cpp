// Saving again a draft whose photos are already stored, next to one SHA-256 pass over the
// same photos: the store must not hash stored photos again, so the repeat save stays far
// below that pass (the goal is under a quarter). Run by hand:
//   editing_drafts_benchmark [photo count] [MiB per photo]
#include "base/sha256.h"
#include "editing/drafts/draft_fixtures.h"
#include "editing/drafts/file_viewer_draft_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

using namespace korvane;
using namespace korvane::testing;

namespace {

constexpr int kDefaultPhotos = 20;
constexpr int kDefaultMebibytes = 4;
constexpr double kGoalRatio = 0.25;
constexpr int kRuns = 10; // the fastest run counts: two flushes to disk make single runs noisy

double milliseconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int photos = argc > 1 ? std::atoi(argv[1]) : kDefaultPhotos;
    const qint64 bytes = qint64(argc > 2 ? std::atoi(argv[2]) : kDefaultMebibytes) * 1024 * 1024;
    QTemporaryDir folder;
    const QString photoFolder = folder.filePath(QStringLiteral("photos"));
    QDir().mkpath(photoFolder);

    QList<ViewerDraftCapture> captures;
    QStringList photoPaths;
    for (int i = 0; i < photos; ++i) {
        const DraftPhoto photo = writeDraftPhoto(photoFolder, i, bytes);
        photoPaths.append(photo.path);
        const ViewerCapture side = draftSide(
            QStringLiteral("capture-%1").arg(i), photo, { QStringLiteral("note %1").arg(i) });
        captures.append(draftCapture(side, side));
    }
    const ViewerEditDraft draft = editDraft(draftScope(), captures);
    auto store = FileViewerDraftStore::forCurrentChannel(
        appPathsIn(folder.filePath(QStringLiteral("local"))));

    QElapsedTimer timer;
    timer.start();
    store->save(draft);
    const double firstSave = milliseconds(timer);

    double repeatSave = 1e300;
    double hashPass = 1e300;
    for (int run = 0; run < kRuns; ++run) {
        timer.restart();
        store->save(draft);
        repeatSave = std::min(repeatSave, milliseconds(timer));
        timer.restart();
        for (const QString &path : photoPaths) {
            if (sha256HexOfFile(path).isEmpty()) {
                std::fprintf(stderr, "cannot hash %s\n", qPrintable(path));
                return 1;
            }
        }
        hashPass = std::min(hashPass, milliseconds(timer));
    }
    const double ratio = repeatSave / hashPass;
    std::printf("photos: %d x %lld MiB\n", photos, static_cast<long long>(bytes / (1024 * 1024)));
    std::printf("first save:            %9.2f ms\n", firstSave);
    std::printf("repeat save:           %9.2f ms\n", repeatSave);
    std::printf("one SHA-256 pass:      %9.2f ms\n", hashPass);
    std::printf("repeat / hash pass:    %9.3f (goal below %.2f): %s\n", ratio, kGoalRatio,
        ratio < kGoalRatio ? "met" : "MISSED");
    return ratio < kGoalRatio ? 0 : 1;
}
