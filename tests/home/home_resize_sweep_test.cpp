// The home screen swept through window sizes with a few contents: every window resize settles,
// with no widget resized inside its own resize past the scroll area's one answer (see
// tests/library/screen_resize_sweep_test.cpp for the grids and the program's window).
#include "home/welcome_panel.h"
#include "home_fixtures.h"
#include "look/viewer_tarnel_backdrop.h"
#include "support/resize_sweep.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace korvane::home_resize_sweep_test {
namespace {

using namespace Qt::StringLiterals;
using home_testing::cloudProject;
using korvane::testing::ResizeWatch;
using korvane::testing::sweep;

// One content case of the sweep; `name` ends up in the label handed to sweep().
struct HomeShape
{
    QString name;
    bool signedIn;
    int cloudProjects;
    int localFiles;
};

WelcomePanelInputs inputsFor(const HomeShape &shape)
{
    WelcomePanelInputs inputs;
    inputs.hasCloud = true;
    inputs.cloud.expanded = true;
    inputs.cloud.loaded = true;
    // Signed out, the account stays empty and creation stays off. The project count is not tied to
    // this, so a signed-out shape has to pass 0 itself.
    if (shape.signedIn) {
        inputs.cloud.account = ViewerCloudAccount{ home_testing::kOwner, u"ana@example.si"_s };
        inputs.cloud.canCreate = true;
    }
    // Ids count from 0 and names from 1: i = 0 gives "p0" with "Projekt številka 1 v oblaku".
    // Passing i as the minutes makes each later project one minute newer.
    for (int i = 0; i < shape.cloudProjects; ++i) {
        inputs.cloud.projects.append(
            cloudProject(u"p%1"_s.arg(i), u"Projekt številka %1 v oblaku"_s.arg(i + 1), i));
    }
    inputs.local.expanded = true;
    // The paths are only named; no file is created for them here.
    for (int i = 0; i < shape.localFiles; ++i) {
        inputs.local.files.append({ .path = u"/tmp/projekt-%1.korvane"_s.arg(i),
            .displayName = u"Projekt %1"_s.arg(i + 1),
            .lastOpenedAt = Instant::fromMilliseconds(1735000000000 + i * 60000) });
    }
    return inputs;
}

class HomeResizeSweep : public home_testing::HomeWidgetTest
{
};

TEST_F(HomeResizeSweep, EveryWindowSizeSettles)
{
    for (const HomeShape &shape : QList<HomeShape>{ { u"signed in, no local files"_s, true, 4, 0 },
             { u"signed in, one project, three files"_s, true, 1, 3 },
             { u"signed out"_s, false, 0, 0 } }) {
        // Declared before the backdrop, so it is destroyed after it and outlives the widgets in
        // every round.
        ResizeWatch watch;
        ViewerTarnelBackdrop backdrop;
        auto *panel = new WelcomePanel(nullptr, &backdrop);
        backdrop.setChild(panel);
        panel->setInputs(inputsFor(shape));
        backdrop.resize(1280, 720);
        backdrop.show();
        // Delivers the events of the first show at 1280 by 720 before the sweep begins.
        QApplication::processEvents();
        sweep(backdrop, watch, u"home screen, "_s + shape.name);
    }
}

} // namespace
} // namespace korvane::home_resize_sweep_test
