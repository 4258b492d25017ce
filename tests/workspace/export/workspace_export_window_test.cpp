/*
 * Exports photos through the real viewer page and checks the menu, the status text and the files
 * written. make() builds a page whose workspace uses file dialogs that answer at once from a
 * preset path. A test then opens a package, switches to a photo, sets that path and emits the
 * menu's selected signal. The tests wait with runUntil for the status to name the saved file, so
 * each export needs a path of its own.
 */
#include "layout/main_window_fixture.h"

#include "../../markers/installed_icon_catalog.h"

#include "markers/icon_catalog/tarnel_icon_catalog_scope.h"
#include "shell/controls/viewer_topbar_action_button.h"
#include "support/gallery.h"
#include "workspace/export/export_file_dialogs.h"
#include "workspace/export/viewer_export_menu.h"
#include "workspace/export/workspace_exports.h"
#include "workspace/layout/workspace_top_bar.h"

#include <QFile>
#include <QImage>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;
using testing::runUntil;
using testing::writeProject;

// Answers every save dialog with `path` (none: cancelled) and keeps what it was asked.
class AnsweringFileDialogs : public ExportFileDialogs
{
public:
    // The answer is given inside the call, before it returns, so `path` has to be set before the
    // export is started.
    void chooseSavePath(const ExportSaveRequest &request, QWidget *, Chosen chosen) override
    {
        requests.append(request);
        chosen(path);
    }
    void chooseFolder(const QString &, QWidget *, Chosen chosen) override { chosen(std::nullopt); }

    // Stays in force for later dialogs until a test changes it.
    std::optional<QString> path;
    QList<ExportSaveRequest> requests;
};

// The recent files in a folder, keeping every entry recorded.
class RecordingRecentFiles : public PageRecentFilesStore
{
public:
    // The store is made by a factory inside the page, out of the test's reach; the entries go into
    // a list the test owns.
    RecordingRecentFiles(QString folder, QList<ViewerRecentFileEntry> &entries)
        : PageRecentFilesStore(std::move(folder))
        , m_entries(entries)
    {
    }
    QFuture<QList<ViewerRecentFile>> record(const ViewerRecentFileEntry &entry) override
    {
        // Noted before the base class stores the entry, so the list shows what was asked for
        // whatever becomes of the storing.
        m_entries.append(entry);
        return PageRecentFilesStore::record(entry);
    }

private:
    QList<ViewerRecentFileEntry> &m_entries;
};

// The real page and window with the exports the program gives the workspace.
struct ExportWindow : testing::MainWindowFixture
{
    // Shared with the workspace's factory, so a test can change the answer and read the requests
    // after the page has been built.
    std::shared_ptr<AnsweringFileDialogs> dialogs = std::make_shared<AnsweringFileDialogs>();
    QList<ViewerRecentFileEntry> recorded;

    // Creates the page, so it has to run before any method here that reaches the window.
    void make()
    {
        PageServices services;
        // Settings and recent files are kept below the fixture's folder and drafts in memory, so a
        // test doesn't touch the user's own data.
        services.settingsStore = [this] {
            return std::make_unique<ViewerSettingsStore>(dir.filePath(u"settings"_s));
        };
        services.draftStore = [] { return std::make_unique<MemoryViewerDraftStore>(); };
        services.recentFilesStore = [this] {
            return std::make_unique<RecordingRecentFiles>(dir.filePath(u"recent"_s), recorded);
        };
        services.workspace =
            KorvaneWorkspaceController::factory([files = dialogs](KorvaneWorkspaceSeams &seams) {
                useWorkspaceExports(seams, {}, files);
            });
        services.iconCatalogOf = TarnelIconCatalogScope::maybeOf; // as the program gives it
        ViewerPageInputs inputs;
        inputs.cloudService = &cloud;
        page = std::make_unique<KorvaneViewerPage>(inputs, services);
        // A fixed size, shown and with its events handled, gives the widgets real positions for
        // the tests that measure them.
        page->resize(1280, 800);
        page->show();
        QApplication::processEvents();
        page->liveness().runFrameActions();
    }

    QWidget *exportMenu() const { return screen()->topBar()->exportMenu(); }

    // Exports the shown photo as a PNG through the menu; empty when it failed.
    QImage exportShownPhoto(const QString &name)
    {
        // Without a shown capture there is no menu, and the cast of a null pointer gives null too.
        auto *menu = dynamic_cast<ViewerExportMenuButton *>(exportMenu());
        if (!menu) {
            return {};
        }
        const QString path = dir.filePath(name);
        dialogs->path = path;
        Q_EMIT menu->selected(u"png"_s);
        // A saved export ends the status with its path. Each call needs a new name: with a
        // repeated one the message of the earlier export would end the wait at once.
        if (!runUntil([&] { return page->status().text().endsWith(path); })) {
            return {};
        }
        return QImage(path);
    }

    bool showCapture()
    {
        // Toggles only when the grid is open, since a toggle on a closed grid would open it.
        if (page->tabs().view().projectGridOpen) {
            layout().toggleProjectGrid();
        }
        // The layout shows the capture and the photo's bytes arrive as separate steps; an export
        // needs both. The second wait is skipped when the first fails.
        return runUntil([&] { return layout().facts().captureShown(); })
            && runUntil([&] { return page->tabs().view().photoBytes.has_value(); });
    }
};

class WorkspaceExportWindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { applyViewerTheme(*qApp); }
    void SetUp() override
    {
        // Set before the page is built, so that no animation is under way when positions are
        // measured or images grabbed.
        AccessibilitySettings::instance()->setFlags(
            AccessibilityFlags{ .disableAnimations = true });
        window.make();
    }
    // The settings object is shared by the whole process; clearing the flags keeps them from
    // reaching later tests.
    void TearDown() override { AccessibilitySettings::instance()->setFlags(std::nullopt); }

    ExportWindow window;
};

TEST_F(WorkspaceExportWindowTest, ThePackageTabShowsTheMenuAfterThePresentationButton)
{
    EXPECT_EQ(window.exportMenu(), nullptr); // the home screen shows no capture
    ASSERT_TRUE(window.open(writeProject(window.dir, u"hisa.korvane"_s, u"Hiša Kranj"_s, 2, 3)));
    ASSERT_TRUE(window.showCapture());

    QWidget *menu = window.exportMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), u"viewer-export-menu"_s);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_TRUE(menu->isEnabled());
    const QWidget *presentation = window.screen()->topBar()->buttonFor(TopBarAction::presentation);
    ASSERT_NE(presentation, nullptr);
    // Both edges are mapped to the page's coordinates, because positions inside different parents
    // can't be compared. The gap has to be exactly 8 pixels.
    const int presentationRight =
        presentation->mapTo(window.page.get(), QPoint(presentation->width(), 0)).x();
    const int menuLeft = menu->mapTo(window.page.get(), QPoint(0, 0)).x();
    EXPECT_EQ(menuLeft - presentationRight, 8);
    // Nothing else stands between them.
    if (const QWidget *edit = window.screen()->topBar()->buttonFor(TopBarAction::editMode)) {
        // The edit button may be absent; when it is there it has to stand to the right of the
        // menu.
        EXPECT_GT(edit->mapTo(window.page.get(), QPoint(0, 0)).x(), menuLeft);
    }
    testing::saveGalleryImage(
        window.screen()->topBar()->grab().toImage(), u"top-bar-with-export-menu"_s, u"export"_s);

    // The grid shows no capture and so no menu.
    window.layout().toggleProjectGrid();
    ASSERT_TRUE(runUntil([&] { return !window.layout().facts().captureShown(); }));
    EXPECT_EQ(window.exportMenu(), nullptr);
}

TEST_F(WorkspaceExportWindowTest, TheRecentFileGetsTheExportRenderersThumbnail)
{
    ASSERT_TRUE(window.open(writeProject(window.dir, u"hisa.korvane"_s, u"Hiša Kranj"_s, 2, 3)));
    // An entry may be recorded without a thumbnail first, so the wait is for any entry that has
    // one, not for the first entry.
    ASSERT_TRUE(runUntil([&] {
        return std::any_of(window.recorded.cbegin(), window.recorded.cend(),
            [](const ViewerRecentFileEntry &entry) { return entry.thumbnailPng.has_value(); });
    }));
    const auto withThumbnail = std::find_if(window.recorded.cbegin(), window.recorded.cend(),
        [](const ViewerRecentFileEntry &entry) { return entry.thumbnailPng.has_value(); });
    // Decoding is limited to PNG, so data in another format gives a null image of size 0 x 0 and
    // fails the check.
    EXPECT_EQ(QImage::fromData(*withThumbnail->thumbnailPng, "PNG").size(), QSize(320, 240));
}

TEST_F(WorkspaceExportWindowTest, QuickExportWritesTheShownPhotoThroughThePage)
{
    ASSERT_TRUE(window.open(writeProject(window.dir, u"hisa.korvane"_s, u"Hiša Kranj"_s, 2, 3)));
    ASSERT_TRUE(window.showCapture());
    auto *menu = dynamic_cast<ViewerExportMenuButton *>(window.exportMenu());
    ASSERT_NE(menu, nullptr);

    // The value sent by the menu, the extension the save dialog should be asked for, and the first
    // bytes the written file should have.
    struct Case
    {
        QString value;
        QString extension;
        QByteArray signature;
    };
    const QList<Case> cases = {
        { u"png"_s, u"png"_s, QByteArray("\x89PNG", 4) },
        { u"jpg"_s, u"jpg"_s, QByteArray("\xFF\xD8", 2) },
        { u"pdf"_s, u"pdf"_s, QByteArray("%PDF") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        const QString path = window.dir.filePath(u"izvoz."_s + c.extension);
        window.dialogs->path = path;
        Q_EMIT menu->selected(c.value);
        // The whole text is compared, for example "Datoteka PNG je shranjena: " and the path. The
        // extension differs in each round, so the message of the round before can't pass.
        ASSERT_TRUE(runUntil([&] {
            return window.page->status().text()
                == u"Datoteka "_s + c.extension.toUpper() + u" je shranjena: "_s + path;
        })) << window.page->status().text().toStdString();
        EXPECT_FALSE(window.page->status().isError());
        EXPECT_FALSE(window.page->status().isBusy());
        EXPECT_EQ(window.dialogs->requests.last().extension, c.extension);
        EXPECT_TRUE(window.dialogs->requests.last().suggestedName.endsWith(u"."_s + c.extension));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The opening bytes prove the format, which the file's name alone would not.
        EXPECT_TRUE(file.readAll().startsWith(c.signature));
    }

    // The zoomed view is cut from the photo view on screen, in the settings' format ("jpg").
    const QString crop = window.dir.filePath(u"izrez.jpg"_s);
    // A new file name again, so that the PDF's message, still in the status, doesn't end the wait.
    window.dialogs->path = crop;
    Q_EMIT menu->selected(u"crop"_s);
    ASSERT_TRUE(runUntil([&] { return window.page->status().text().endsWith(crop); }))
        << window.page->status().text().toStdString();
    // Loading the file decodes it, so a damaged or empty crop gives a null image.
    EXPECT_FALSE(QImage(crop).isNull());
}

// The page is made before the app places it in the icon catalog's host, as the program does;
// an export drawn afterwards takes the live catalog's artwork for a marker's icon.
TEST_F(WorkspaceExportWindowTest, AnExportDrawsWithTheIconCatalogAroundThePage)
{
    testing::PackageFixture fixture = testing::PackageFixture::sample(1);
    fixture.captures[0].photo = testing::photoJpeg(4);
    fixture.captures[0].capture.imageWidth = 640;
    fixture.captures[0].capture.imageHeight = 480;
    MeasurementDocument &document = fixture.captures[0].capture.document;
    SketchMarker marker;
    marker.id = u"okno"_s;
    marker.position = { 0.5, 0.5 };
    marker.symbol = SketchMarkerSymbol::window;
    // Uses the document's own active layer, so the marker doesn't refer to a layer that isn't
    // there.
    marker.layerId = document.activeLayerId;
    document.markers = { marker };
    ASSERT_TRUE(window.open(fixture.writeTo(window.dir.filePath(u"okno.korvane"_s))));
    ASSERT_TRUE(window.showCapture());
    // The picture to compare with, exported while no catalog surrounds the page.
    const QImage plain = window.exportShownPhoto(u"brez-kataloga.png"_s);
    ASSERT_FALSE(plain.isNull());

    // Holds a single icon drawn as a house, which can't be mistaken for the font's window glyph.
    testing::InstalledIconCatalog catalog(
        { { u"material.f088"_s, {}, testing::houseSvg() } }); // the window icon
    TarnelIconCatalogScope scope;
    scope.setController(catalog.controller.get());
    // Qt hides a widget when it gets a new parent, so the page has to be shown again below.
    window.page->setParent(&scope);
    scope.resize(1280, 800);
    scope.show();
    window.page->show();
    const QImage drawn = window.exportShownPhoto(u"s-katalogom.png"_s);
    // The page belongs to a unique_ptr, while a parent deletes its children. It is taken out
    // before `scope` ends, and before the assertion that may leave the test early, so it isn't
    // deleted twice.
    window.page->setParent(nullptr);
    ASSERT_FALSE(drawn.isNull());
    // Equal sizes make sure that the difference found next lies in the pixels.
    EXPECT_EQ(drawn.size(), plain.size());
    EXPECT_NE(drawn, plain) << "the catalog's artwork stands in for the font's glyph";
}

} // namespace
} // namespace korvane
