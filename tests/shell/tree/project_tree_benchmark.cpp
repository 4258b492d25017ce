// How much new inputs that change only the selection or the hover cost against building the
// tree anew, with 500 captures. Run by hand: QT_QPA_PLATFORM=offscreen project_tree_benchmark
#include "shell/tree/korvane_project_tree.h"

#include "look/viewer_theme_scope.h"
#include "tree_records.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace korvane;
using namespace korvane::testing;
using namespace Qt::StringLiterals;

namespace {

// 500 captures over 25 spaces give 20 captures in each space. Both timed loops run kRounds times,
// and their totals are divided by it to give the average cost of one round.
constexpr int kCaptures = 500;
constexpr int kSpaces = 25;
constexpr int kRounds = 20;

// Each space sits in a folder of its own beside the project root. Captures are dealt out in turn
// by index % kSpaces, so capture 27 lands in space-2 and folder-2, and its folder and space ids
// agree.
KorvaneProjectTreeInputs largeProject()
{
    KorvaneProjectTreeInputs inputs;
    inputs.package = treePackage();
    KorvaneFolder root = treeFolder(u"root"_s, u"Koren"_s);
    root.isProjectRoot = true;
    inputs.package.folders.append(root);
    for (int space = 0; space < kSpaces; ++space) {
        const QString folderId = u"folder-%1"_s.arg(space);
        inputs.package.folders.append(treeFolder(folderId, u"Mapa %1"_s.arg(space)));
        inputs.package.spaces.append(
            treeSpace(u"space-%1"_s.arg(space), u"Soba %1"_s.arg(space), folderId));
    }
    for (int index = 0; index < kCaptures; ++index) {
        const int space = index % kSpaces;
        inputs.package.captures.append(
            treeCapture(u"capture-%1"_s.arg(index), u"Fotografija %1"_s.arg(index),
                { .folderId = u"folder-%1"_s.arg(space),
                    .spaceId = u"space-%1"_s.arg(space),
                    .sortOrder = index }));
        inputs.package.captures.last().sourcePath = u"/missing/%1.jpg"_s.arg(index);
    }
    return inputs;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    applyViewerTheme(app);
    KorvaneProjectTreeInputs inputs = largeProject();
    KorvaneProjectTree tree(inputs);
    tree.resize(160, 900);
    tree.show();
    // The first show and the events it posts are worked off before the timer starts, so they don't
    // count towards the first build round.
    QApplication::processEvents();

    QElapsedTimer timer;
    timer.start();
    for (int round = 0; round < kRounds; ++round) {
        // The copy is timed too, but Qt's lists share their data until one side writes, so it adds
        // little beside the build.
        KorvaneProjectTreeInputs changed = inputs;
        changed.package.sha256 = u"revision-%1"_s.arg(round); // a new revision: a whole build
        tree.setInputs(changed);
    }
    const double buildMs = timer.nsecsElapsed() / 1e6 / kRounds;
    // The last build round left the tree at revision-19. The inputs take that same revision, and
    // this call is made before the timer restarts, so the timed updates below differ only in
    // selection and hover.
    inputs.package.sha256 = u"revision-%1"_s.arg(kRounds - 1);
    tree.setInputs(inputs);

    timer.restart();
    for (int round = 0; round < kRounds; ++round) {
        // With 20 rounds the selection goes up to capture-133 and the hover up to index 57, both
        // below 500. The two steps differ so that selection and hover fall on different captures
        // after round 0.
        inputs.selectedCaptureId = u"capture-%1"_s.arg(round * 7);
        tree.setInputs(inputs);
        tree.setCaptureHover(inputs.package.captures.at(round * 3), QPointF(4, 4));
    }
    const double updateMs = timer.nsecsElapsed() / 1e6 / kRounds;
    std::printf("build %.2f ms, selection and hover %.2f ms, ratio %.3f\n", buildMs, updateMs,
        updateMs / buildMs);
    // The exit code tells the outcome: with a build of 50 ms, an update must average under 5 ms to
    // return 0.
    return updateMs < buildMs / 10 ? 0 : 1;
}
