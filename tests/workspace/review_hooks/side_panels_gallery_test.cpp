// The editing toolbar, the editor panel and the review panel of a shown photo at the program's
// default window size and at a larger one: each control lies whole inside its place, nothing
// scrolls sideways, and the gallery shows every state.
#include "editing/edit_controller.h"
#include "review_panel_page.h"
#include "support/gallery.h"
#include "support/message_catcher.h"
#include "workspace/composition/workspace_photo_area.h"
#include "workspace/editor/editor_toolbar.h"
#include "workspace/layout/workspace_screen.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;
using namespace korvane::testing;

// The part of `widget` that shows through its ancestors up to `root`, in `root`'s coordinates.
QRect shownRect(const QWidget *widget, const QWidget *root)
{
    QRect shown(widget->mapTo(root, QPoint(0, 0)), widget->size());
    for (const QWidget *up = widget->parentWidget(); up && up != root; up = up->parentWidget()) {
        shown &= QRect(up->mapTo(root, QPoint(0, 0)), up->size());
    }
    return shown;
}

std::string describe(const QWidget *widget, const QRect &shown)
{
    return QStringLiteral("%1 (%2) %3x%4 shows %5x%6")
        .arg(widget->objectName(), QString::fromLatin1(widget->metaObject()->className()))
        .arg(widget->width())
        .arg(widget->height())
        .arg(shown.width())
        .arg(shown.height())
        .toStdString();
}

// Fails for each shown control under `part` that its ancestors cut at the side (or, with
// `whole`, anywhere), and for each shown sideways scroll bar.
void expectFits(const QWidget *part, const QWidget *root, bool whole = false)
{
    ASSERT_NE(part, nullptr);
    for (const QWidget *child : part->findChildren<QWidget *>()) {
        if (!child->isVisibleTo(root)) {
            continue;
        }
        if (auto *bar = qobject_cast<const QScrollBar *>(child)) {
            EXPECT_NE(bar->orientation(), Qt::Horizontal)
                << "a sideways scroll bar under " << part->objectName().toStdString();
            continue;
        }
        const bool control = qobject_cast<const QAbstractButton *>(child)
            || qobject_cast<const QLineEdit *>(child) || qobject_cast<const QLabel *>(child);
        const QRect shown = shownRect(child, root);
        if (!control || child->size().isEmpty() || (!whole && shown.isEmpty())) {
            continue; // decorations, and rows scrolled out of sight
        }
        if (whole) {
            EXPECT_EQ(shown.size(), child->size()) << describe(child, shown);
        } else {
            EXPECT_EQ(shown.width(), child->width()) << describe(child, shown);
        }
    }
}

class SidePanelsGallery : public ::testing::TestWithParam<QSize>
{
protected:
    void SetUp() override
    {
        applyViewerTheme(*qApp);
        AccessibilitySettings::instance()->setFlags(
            AccessibilityFlags{ .disableAnimations = true });
        page = std::make_unique<ReviewPanelPage>(data.filePath(u"appdata"_s), GetParam());
        const QString path =
            writeProject(page->window.dir, u"hisa.korvane"_s, u"Hiša Kranj – pritličje"_s, 2, 5);
        ASSERT_TRUE(page->showFirstPhoto(path));
    }
    void TearDown() override
    {
        page.reset();
        AccessibilitySettings::instance()->setFlags(std::nullopt);
    }

    KorvaneViewerPage &shown() const { return *page->window.page; }
    ViewerEditController *editor() const
    {
        const PageViewState &view = shown().tabs().view();
        return view.selectedCapture ? view.editors.value(view.selectedCapture->capture.id).get()
                                    : nullptr;
    }
    EditorToolbar *toolbar() const
    {
        auto *area = dynamic_cast<WorkspacePhotoArea *>(page->window.screen()->photo());
        return area ? dynamic_cast<EditorToolbar *>(area->editorToolbar()) : nullptr;
    }
    QWidget *rightPanel() const { return shown().findChild<QWidget *>(u"viewer-right-panel"_s); }
    void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
            shown().liveness().runFrameActions();
        }
    }
    void save(const QString &state)
    {
        settle();
        saveGallery(shown(),
            state + u'-' + QString::number(GetParam().width()) + u'x'
                + QString::number(GetParam().height()),
            u"side-panels"_s);
    }
    // The toolbar and the editor panel fit as they are now.
    void expectEditingFits()
    {
        EditorToolbar *bar = toolbar();
        ASSERT_NE(bar, nullptr);
        EXPECT_GE(bar->width(), bar->minimumSizeHint().width()) << "the toolbar scrolls";
        EXPECT_EQ(bar->isCompact(), bar->width() < bar->sizeHint().width());
        expectFits(bar, &shown(), true);
        expectFits(rightPanel(), &shown());
    }

    QTemporaryDir data;
    std::unique_ptr<ReviewPanelPage> page;
};

TEST_P(SidePanelsGallery, EditingAndReviewPanelsFitTheWindow)
{
    // The review panel, while the photo has no unsaved edits: built, used and resized without
    // a font warning.
    const QtMessageCatcher fontWarnings(u"QFont"_s);
    ASSERT_TRUE(page->openPanelFromTheRail());
    ASSERT_TRUE(runUntil([&] { return page->idle(); }));
    save(u"review"_s);
    expectFits(page->panel(), &shown());
    auto *place = page->panel()->findChild<QAbstractButton *>(u"viewer-review-place-comment"_s);
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(shownRect(place, &shown()).size(), place->size());
    place->click();
    page->panel()->findChild<QSlider *>(u"viewer-review-font-size-slider"_s)->setValue(12);
    save(u"review-placing"_s);
    shown().resize(GetParam() - QSize(200, 100));
    settle();
    shown().resize(GetParam());
    place->click();
    settle();
    EXPECT_TRUE(fontWarnings.caught().isEmpty()) << fontWarnings.report();
    page->panel()->findChild<QAbstractButton *>(u"viewer-review-panel-close"_s)->click();
    ASSERT_TRUE(runUntil([&] { return page->panel() == nullptr || !page->panel()->isVisible(); }));

    // The signed-in owner's cloud project: the widest toolbar, with its photo and publish
    // buttons.
    PageViewState &view = shown().tabs().view();
    view.cloudProjectId = u"cloud-project"_s;
    view.cloudOwnerId = u"user-1"_s;
    page->window.layout().toggleEditorMode();
    ASSERT_TRUE(runUntil([&] { return toolbar() && editor(); }));
    ASSERT_NE(toolbar()->control(u"editor-publish-cloud"_s), nullptr);
    save(u"editing"_s);
    expectEditingFits();

    // A new line, selected: its length field shows whole.
    ViewerEditController &edits = *editor();
    edits.setTool(ViewerEditorTool::line);
    edits.beginLineDraft(NormalizedPoint{ 0.2, 0.6 });
    edits.updateLineDraft(NormalizedPoint{ 0.7, 0.6 });
    ASSERT_TRUE(edits.commitLineDraft());
    ASSERT_TRUE(edits.selectedLine().has_value());
    const QString lengthKey = u"editor-line-value-"_s + edits.selectedLine()->id;
    QLineEdit *length = nullptr;
    ASSERT_TRUE(runUntil([&] {
        for (QLineEdit *field : shown().findChildren<QLineEdit *>()) {
            length =
                field->objectName().startsWith(lengthKey) && field->isVisible() ? field : length;
        }
        return length != nullptr;
    }));
    save(u"editing-new-line"_s);
    expectEditingFits();
    EXPECT_EQ(shownRect(length, &shown()).size(), length->size())
        << "the length field is cut by its scroll area";

    // The area tool adds its finish and cancel buttons to the toolbar.
    edits.setTool(ViewerEditorTool::area);
    edits.addAreaPoint(NormalizedPoint{ 0.3, 0.3 });
    ASSERT_TRUE(runUntil([&] { return toolbar()->control(u"editor-finish-area"_s); }));
    save(u"editing-area-tool"_s);
    expectEditingFits();

    // The area finished and selected, then a text note and a marker.
    edits.addAreaPoint(NormalizedPoint{ 0.6, 0.3 });
    edits.addAreaPoint(NormalizedPoint{ 0.5, 0.5 });
    ASSERT_TRUE(edits.commitArea());
    save(u"editing-area"_s);
    expectEditingFits();
    edits.setTool(ViewerEditorTool::text);
    ASSERT_TRUE(edits.addText(NormalizedPoint{ 0.3, 0.7 }, u"Vtičnica ob vratih"_s));
    save(u"editing-text"_s);
    expectEditingFits();
    edits.setTool(ViewerEditorTool::marker);
    ASSERT_TRUE(edits.addMarker(NormalizedPoint{ 0.5, 0.4 }, SketchMarkerKind::point, u"Vtičnica"_s,
        u"Ob vratih"_s, SketchMarkerSymbol::electricalOutlet));
    save(u"editing-marker"_s);
    expectEditingFits();
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, SidePanelsGallery,
    ::testing::Values(QSize(1280, 720), QSize(1600, 1000)),
    [](const ::testing::TestParamInfo<QSize> &info) {
        return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
    });

} // namespace
} // namespace korvane
