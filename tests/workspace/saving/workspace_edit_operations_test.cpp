// Both tab-wide edit operations reach the open workspace: the save asks with the project's
// name, the perspective editor opens on the shown photo and leaving it clears busy.

#include "editing/edit_controller.h"
#include "workspace/capture_selection_controller.h"
#include "workspace/edit_operations/workspace_edit_operations.h"
#include "workspace/export/export_file_dialogs.h"
#include "workspace/perspective/perspective_editor_launcher.h"

#include "fake_workspace_page.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;

namespace {

// Answers each save request at once with no path, as if the user had cancelled, so the test checks
// the request without a file being written. Folder requests are dropped and their callback is not
// called.
class RecordingDialogs : public ExportFileDialogs
{
public:
    void chooseSavePath(const ExportSaveRequest &request, QWidget *, Chosen chosen) override
    {
        requests << request;
        chosen(std::nullopt);
    }
    void chooseFolder(const QString &, QWidget *, Chosen) override { }

    QList<ExportSaveRequest> requests;
};

// Hands back a future that is already finished with an empty optional: the editor was left without
// an edit.
class RecordingEditor : public PerspectiveEditorLauncher
{
public:
    QFuture<std::optional<ViewerPerspectiveEditResult>> open(
        const PerspectiveEditorRequest &request, QWidget *) override
    {
        requests << request;
        return QtFuture::makeReadyFuture(std::optional<ViewerPerspectiveEditResult>());
    }

    QList<PerspectiveEditorRequest> requests;
};

} // namespace

TEST(WorkspaceEditOperations, BothOperationsWorkOnTheShownCapture)
{
    WorkspaceFixture f;
    const ViewerCapture capture = captureOf(u"c"_s);
    f.open({ capture });
    f.page->account = u"me"_s;
    f.show(capture);
    f.workspace->selection().toggleEditorMode();
    ASSERT_TRUE(f.workspace->selection().activeEditor());

    auto dialogs = std::make_shared<RecordingDialogs>();
    auto editor = std::make_shared<RecordingEditor>();
    WorkspaceEditOperations operations(*f.workspace, dialogs, editor);

    // Read after the editor mode is on, so a difference later could come only from the save. A
    // cancelled save must leave this text as it was.
    const QString status = f.page->statusObject.text();
    operations.saveEditedPackageLocally();
    ASSERT_EQ(dialogs->requests.size(), 1);
    EXPECT_TRUE(dialogs->requests.first().suggestedName.startsWith(u"Hiša - Urejeno - "_s));
    EXPECT_EQ(f.page->statusObject.text(), status);

    operations.editPhotoPerspective();
    // Asserted, not expected, because first() on an empty list is invalid.
    ASSERT_EQ(editor->requests.size(), 1);
    EXPECT_EQ(editor->requests.first().imageWidth, int(capture.capture.imageWidth));
    // The future is finished already, but work that follows it can still need the event loop, so
    // the test waits for busy to clear.
    ASSERT_TRUE(runUntil([&] { return !f.page->statusObject.isBusy(); }));
}
