// Every dialog the workspace opens from the page covers the page's window, whichever window is
// active when it is asked for: none (the file chooser has just closed, or another program has
// the focus) or another window of the program (the administration console, the team window).

#include "look/viewer_modal_dialog.h"
#include "workspace/capture_selection_controller.h"
#include "workspace/composition/workspace_photo_area.h"
#include "workspace/editor/editor_toolbar.h"
#include "workspace/imports/import_fakes.h"
#include "workspace/imports/workspace_imports.h"
#include "workspace/layout/grid_actions.h"
#include "workspace/placement/workspace_placement_actions.h"
#include "workspace/review_hooks/review_panel_page.h"
#include "workspace/structure/workspace_structure_cloud.h"
#include "workspace/structure_window/workspace_structure.h"

#include <QAbstractButton>
#include <QApplication>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <tuple>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;
using namespace korvane::testing;

// The owner's open cloud project, whose structure may change now.
class OpenCloudProject : public WorkspaceStructureCloud
{
public:
    bool canMutateCloudProject() const override { return true; }
    bool hasOpenCloudProjectRecord() const override { return true; }
    bool hasCloudService() const override { return true; }
    std::optional<QString> cloudProjectId() const override { return u"project-1"_s; }
    std::optional<QString> cloudOwnerId() const override { return u"user-1"_s; }
    bool canMoveGridCaptures() const override { return true; }
    bool hasCurrentCloudHead() const override { return true; }
};

// The program's page with the workspace's dialogs as the program gives them: the editing window,
// the review, the placement, the structure edits and the imports, over a project of two spaces;
// the file chooser picks a photo at once, and the cloud takes imports in memory.
class DialogOwnerPage
{
public:
    DialogOwnerPage()
        : m_page(
            m_data.filePath(u"appdata"_s), QSize(1280, 800), [this](KorvaneWorkspaceSeams &seams) {
                useWorkspacePlacement(seams);
                useWorkspaceStructure(seams, [](KorvaneViewerPage &, KorvaneWorkspaceController &) {
                    return std::make_unique<OpenCloudProject>();
                });
                useWorkspaceImports(seams, { .gateway = gateway, .fileDialog = fileDialog });
            })
    {
    }

    KorvaneViewerPage &page() const { return *m_page.window.page; }
    KorvaneWorkspaceController &workspace() const { return m_page.workspace(); }
    WorkspaceLayoutController &layout() const { return m_page.window.layout(); }
    WorkspaceReviewController &review() const { return m_page.review(); }

    bool showFirstPhoto()
    {
        const QString path = writeProject(
            m_page.window.dir, u"hisa.korvane"_s, u"Hiša"_s, 2, 7, [](PackageFixture &fixture) {
                KorvaneSpace second = fixture.spaces.first();
                second.id = u"space-2"_s;
                second.name = u"Dnevna soba"_s;
                fixture.spaces.append(second);
            });
        return m_page.showFirstPhoto(path);
    }
    bool edit()
    {
        if (!showFirstPhoto()) {
            return false;
        }
        layout().toggleEditorMode();
        return runUntil([&] { return workspace().selection().activeEditor() && toolbar(); });
    }
    bool openReview() { return showFirstPhoto() && m_page.openPanelFromTheRail(); }
    // The open project as the owner's cloud project at its head.
    bool openAsCloudProject()
    {
        if (!showFirstPhoto()) {
            return false;
        }
        PageViewState &view = page().tabs().view();
        view.cloudProjectId = view.package->project.id;
        view.cloudOwnerId = u"user-1"_s;
        gateway->latest.insert(view.package->project.id, view.package->sha256);
        QImage photo(QSize(40, 30), QImage::Format_RGB32);
        photo.fill(Qt::darkCyan);
        fileDialog->answer = m_data.filePath(u"nova.jpg"_s);
        return photo.save(*fileDialog->answer, "JPEG");
    }

    QWidget *toolbar() const
    {
        auto *area = dynamic_cast<WorkspacePhotoArea *>(m_page.window.screen()->photo());
        return area ? area->editorToolbar() : nullptr;
    }

    std::shared_ptr<FakeImportGateway> gateway = std::make_shared<FakeImportGateway>();
    std::shared_ptr<ScriptedFileDialog> fileDialog = std::make_shared<ScriptedFileDialog>();

private:
    QTemporaryDir m_data;
    ReviewPanelPage m_page;
};

// A dialog the page opens: how the page gets where it may be asked for, and the asking.
struct PageDialog
{
    const char *name;
    std::function<bool(DialogOwnerPage &)> prepare;
    std::function<void(DialogOwnerPage &)> ask;
};

const PageDialog kDialogs[] = {
    { "ImportPhotoSpace", // "Dodaj fotografijo v prostor"
        [](DialogOwnerPage &page) { return page.openAsCloudProject(); },
        [](DialogOwnerPage &page) { page.workspace().addPhotoToCloudProject(); } },
    { "EditPhotoPerspective", // "Perspektiva fotografije"
        [](DialogOwnerPage &page) { return page.edit(); },
        [](DialogOwnerPage &page) {
            auto *toolbar = dynamic_cast<EditorToolbar *>(page.toolbar());
            auto *button = toolbar
                ? qobject_cast<QAbstractButton *>(toolbar->control(u"editor-perspective"_s))
                : nullptr;
            ASSERT_NE(button, nullptr);
            button->click();
        } },
    { "StructureNewFolder", // "Nova mapa"
        [](DialogOwnerPage &page) {
            return page.showFirstPhoto() && page.layout().gridStructureActions();
        },
        [](DialogOwnerPage &page) {
            page.layout().gridStructureActions()->createProjectFolder(std::nullopt);
        } },
    { "PlacementMarker", // "Dodaj oznako"
        [](DialogOwnerPage &page) { return page.edit(); },
        [](DialogOwnerPage &page) {
            page.workspace().seams().photoActions->placeMarker(NormalizedPoint{ 0.5, 0.5 });
        } },
    { "ReviewImageComment", // "Komentar na sliki"
        [](DialogOwnerPage &page) {
            return page.openReview() && page.review().canEditPresentation();
        },
        [](DialogOwnerPage &page) {
            page.review().showImageCommentDialog(ReviewCommentPresentation(ReviewPoint(0.4, 0.4),
                                                     ReviewPoint(0.5, 0.3), 16, 0xFF302F34),
                std::nullopt);
        } },
};

// Which window is active when the page asks for the dialog.
enum class Active {
    none,
    otherWindow,
};

ViewerModalDialog *shownDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = dynamic_cast<ViewerModalDialog *>(widget);
            dialog && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

// The dialog of the table's row, asked for with the window that is active.
class DialogOwnerTest : public ::testing::TestWithParam<std::tuple<int, Active>>
{
};

TEST_P(DialogOwnerTest, TheDialogCoversThePagesWindowWhicheverWindowIsActive)
{
    const PageDialog &asked = kDialogs[std::get<0>(GetParam())];
    DialogOwnerPage page;
    ASSERT_TRUE(asked.prepare(page));
    ASSERT_EQ(shownDialog(), nullptr);

    QWidget other; // another window of the program
    if (std::get<1>(GetParam()) == Active::otherWindow) {
        other.resize(300, 200);
        other.show();
        QApplication::setActiveWindow(&other);
        ASSERT_EQ(QApplication::activeWindow(), &other);
    } else {
        QApplication::setActiveWindow(nullptr);
        ASSERT_EQ(QApplication::activeWindow(), nullptr);
    }
    asked.ask(page);

    ViewerModalDialog *dialog = nullptr;
    ASSERT_TRUE(runUntil([&] { return (dialog = shownDialog()) != nullptr; }))
        << "no dialog opened; status: " << page.page().status().text().toStdString();
    QWidget *window = page.page().window();
    EXPECT_EQ(dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr, window);
    EXPECT_EQ(dialog->geometry(), QRect(window->mapToGlobal(QPoint(0, 0)), window->size()));
    // Closed as the user closes it, which the perspective editor hears through its own button.
    if (QToolButton *close = dialog->closeButton(); close && close->isEnabled()) {
        close->click();
    } else {
        dialog->reject();
    }
    EXPECT_TRUE(runUntil([&] { return !page.page().status().isBusy(); }));
}

INSTANTIATE_TEST_SUITE_P(PageDialogs, DialogOwnerTest,
    ::testing::Combine(::testing::Range(0, int(std::size(kDialogs))),
        ::testing::Values(Active::none, Active::otherWindow)),
    [](const ::testing::TestParamInfo<std::tuple<int, Active>> &info) {
        return std::string(kDialogs[std::get<0>(info.param)].name)
            + (std::get<1>(info.param) == Active::none ? "NoWindowActive" : "OtherWindowActive");
    });

} // namespace
} // namespace korvane
