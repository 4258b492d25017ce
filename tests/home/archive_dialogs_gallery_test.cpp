// The archive's screens drawn in both themes: the archived projects' sub-section at 700 and 699
// pixels (two cards to a row, then one), the dialog "Arhiv fotografij" empty and listed, and a
// photo of an archived folder shown read-only.
#include "base/background_work.h"
#include "canvas/viewer_canvas.h"
#include "home/archive_dialog_body.h"
#include "home/archived_folder_capture_dialog.h"
#include "home/cloud_archive_section.h"
#include "home/cloud_card_grid.h"
#include "home/cloud_photo_archive_dialog.h"
#include "home/cloud_project_card.h"
#include "home_fixtures.h"
#include "library/viewer_unorganized_grid.h"
#include "look/viewer_modal_dialog.h"
#include "look/viewer_tarnel_backdrop.h"
#include "look/viewer_theme_scope.h"
#include "support/event_waits.h"
#include "support/gallery.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace korvane::archive_dialogs_gallery_test {
namespace {

using namespace Qt::StringLiterals;
using home_testing::cloudProject;

// The name goes into each saved picture's file name, so the light and the dark run of one screen
// do not overwrite each other.
const struct
{
    Brightness brightness;
    QString name;
} kThemes[] = { { Brightness::light, u"light"_s }, { Brightness::dark, u"dark"_s } };

// Keeps the one backdrop that hosts the widgets under test and the folder their JPEGs are written
// to. A call of window() replaces the backdrop, so a pointer to the earlier one or to a widget in
// it must not be used after that call.
class ArchiveDialogsGalleryTest : public home_testing::HomeWidgetTest
{
protected:
    // The theme belongs to the whole application and would outlast this test, so it is put back
    // here, after the widgets drawn with it are gone.
    void dropWidgets() override
    {
        backdrop.reset();
        applyViewerTheme(*qApp); // back to the light theme the other tests expect
    }

    // The dialogs are windows of their own: the application's theme is the one they take.
    QWidget *window(Brightness brightness, QSize size)
    {
        applyViewerTheme(*qApp, brightness);
        // The assignment deletes the backdrop of the previous round together with its child
        // widgets. The fixture owns the new one and callers get a plain pointer.
        backdrop = std::make_unique<ViewerTarnelBackdrop>();
        setThemeBrightness(backdrop.get(), brightness);
        backdrop->resize(size);
        backdrop->show();
        return backdrop.get();
    }
    // Handling one event can post another, such as a layout that leads to a paint, hence several
    // rounds. The count is fixed, so this does not wait for work on other threads; tests that need
    // such work wait for the pool first.
    void settle() const
    {
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
        }
    }
    // Searches the whole tree under the backdrop by object name. It gives null when there is no
    // such dialog, which the tests also use as the sign that a closed dialog is gone.
    ViewerModalDialog *dialogNamed(const QString &key) const
    {
        return backdrop->findChild<ViewerModalDialog *>(key);
    }

    // A photo of the inbox project, its JPEG written under `folder`.
    ViewerCapture photo(const QString &id, const QString &name, const QColor &colour, int minutes)
    {
        ViewerCapture made;
        made.capture.id = id;
        made.capture.photoName = name;
        made.capture.roomName = name;
        made.capture.imageWidth = 720;
        made.capture.imageHeight = 540;
        // The minutes set the order by age: 10 gives a time 600000 ms after the base, 30 gives
        // 1800000 ms after it.
        made.capture.createdAt = Instant::fromMilliseconds(1741165200000 + minutes * 60000);
        made.capture.updatedAt = made.capture.createdAt;
        made.capture.document = MeasurementDocument::createEmpty(id, made.capture.createdAt);
        made.capture.document.revision = 1;
        // The path comes from the id alone, so the second theme's round writes over the file of
        // the first.
        made.sourcePath = folder.filePath(id + u".jpg"_s);
        made.mediaType = u"image/jpeg"_s;
        QFile file(made.sourcePath);
        file.open(QIODevice::WriteOnly);
        // The JPEG has the 720 by 540 pixels stated in the capture above. The file closes when the
        // method returns, before the dialogs are given the capture.
        file.write(home_testing::jpegOf(colour, QSize(720, 540)));
        return made;
    }

    QTemporaryDir folder;
    std::unique_ptr<ViewerTarnelBackdrop> backdrop;
};

TEST_F(ArchiveDialogsGalleryTest, TheArchivedProjectsTakeTwoCardsToARowFrom700Pixels)
{
    for (const auto &theme : kThemes) {
        for (const int width : { 700, 699 }) {
            SCOPED_TRACE(width);
            QWidget *host = window(theme.brightness, QSize(width + 80, 760));
            // The host is its parent and deletes it when the next window() call replaces the
            // backdrop.
            auto *section = new CloudArchiveSection(host);
            CloudArchiveSectionInputs inputs;
            for (const auto &[id, name] : { std::pair(u"a1"_s, u"Stara hiša"_s),
                     std::pair(u"a2"_s, u"Klet Novak"_s), std::pair(u"a3"_s, u"Skedenj"_s) }) {
                CloudProjectCardInputs card;
                card.project = cloudProject(id, name);
                card.archived = true;
                card.toggleArchive = [] {};
                inputs.cards.append(card);
            }
            inputs.expanded = true;
            section->setInputs(inputs);
            section->setGeometry(0, 0, width, 760);
            section->show();
            settle();
            // The cards' area is the width that counts: the section's less its insets.
            const int inset = section->width() - section->grid()->width();
            host->resize(width + inset, 760);
            section->setGeometry(0, 0, width + inset, 760);
            settle();
            ASSERT_EQ(section->grid()->width(), width);
            const QList<CloudProjectCard *> cards = section->grid()->cards();
            // Stops here on a wrong count, as the checks below index the first two cards.
            ASSERT_EQ(cards.size(), 3);
            const int columns = width >= 700 ? 2 : 1;
            // Equal tops mean that the first two cards share a row. The comparison works both
            // ways: at 699 the tops must differ.
            EXPECT_EQ(cards.at(0)->y() == cards.at(1)->y(), columns == 2);
            // Two cards share the width less the 16 pixels between them: (700 - 16) / 2 = 342. At
            // 699 the single card takes all 699.
            EXPECT_EQ(cards.at(0)->width(), columns == 2 ? (width - 16) / 2 : width);
            testing::saveGallery(*host,
                u"cloud-archive-section-"_s + QString::number(width) + u'-' + theme.name,
                u"home"_s);
        }
    }
}

TEST_F(ArchiveDialogsGalleryTest, ThePhotoArchiveListsItsPhotosOrSaysTheAccountChanged)
{
    for (const auto &theme : kThemes) {
        QWidget *host = window(theme.brightness, QSize(1200, 860));
        // The QPointer turns null when the body is deleted, which lets the test see that closing
        // the dialog also frees its content.
        QPointer<ArchiveDialogBody> empty =
            openCloudPhotoArchiveDialog(host, {}, ViewerProjectSort::newestFirst, {});
        settle();
        ViewerModalDialog *dialog = dialogNamed(u"viewer-photo-archive-dialog"_s);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->options().title, u"Arhiv fotografij"_s);
        EXPECT_TRUE(dialog->options().actions.isEmpty()) << "it closes by dismissal";
        testing::saveGallery(*dialog, u"photo-archive-empty-"_s + theme.name, u"home"_s);
        dialog->reject();
        settle();
        ASSERT_TRUE(testing::runUntil([&] { return empty.isNull(); })) << "closed and gone";

        // The times are 10, 30 and 20 minutes, so the given order is neither newest nor oldest
        // first. Newest first has to give f2, f3, f1.
        const QList<ViewerCapture> photos = { photo(u"f1"_s, u"Kuhinja"_s, Qt::darkCyan, 10),
            photo(u"f2"_s, u"Kopalnica"_s, Qt::darkYellow, 30),
            photo(u"f3"_s, u"Hodnik"_s, Qt::darkMagenta, 20) };
        std::optional<ViewerCapture> chosen;
        QPointer<ArchiveDialogBody> listed =
            openCloudPhotoArchiveDialog(host, photos, ViewerProjectSort::newestFirst,
                [&chosen](const ViewerCapture &capture) { chosen = capture; });
        auto *listedGrid =
            listed->findChild<ViewerUnorganizedGrid *>(u"viewer-photo-archive-grid"_s);
        ASSERT_NE(listedGrid, nullptr);
        EXPECT_EQ(listedGrid->titleText().startsWith(u"Arhiv"_s), true);
        // A photo in the archive can be opened only: moving, archiving and selecting must all be
        // off.
        EXPECT_FALSE(listedGrid->inputs().onMove);
        EXPECT_FALSE(listedGrid->inputs().onArchive);
        EXPECT_FALSE(listedGrid->isSelectionPossible());
        EXPECT_EQ(listedGrid->displayedPhotos().first().capture.id, u"f2"_s) << "newest first";
        // The pool is emptied first and the events are handled afterwards, so that whatever the
        // finished jobs post to the window is in the saved picture.
        korvane::backgroundPool()->waitForDone(); // the tiles' pictures
        settle();
        testing::saveGallery(*dialogNamed(u"viewer-photo-archive-dialog"_s),
            u"photo-archive-listed-"_s + theme.name, u"home"_s);

        // Another account signs in: the text alone, and nothing can be chosen.
        listed->showAccountChanged();
        // Clicks the grid through the pointer taken before the account change, so the body has to
        // keep the grid alive even though it shows only the text.
        listedGrid->clickTile(u"f1"_s, Qt::NoModifier);
        settle();
        EXPECT_FALSE(chosen);
        EXPECT_TRUE(listed->isAccountChanged());
        testing::saveGallery(*dialogNamed(u"viewer-photo-archive-dialog"_s),
            u"photo-archive-account-changed-"_s + theme.name, u"home"_s);
        dialogNamed(u"viewer-photo-archive-dialog"_s)->reject();
        ASSERT_TRUE(testing::runUntil([&] { return listed.isNull(); }));

        // Opening a photo closes the dialog with it.
        QPointer<ArchiveDialogBody> again =
            openCloudPhotoArchiveDialog(host, photos, ViewerProjectSort::newestFirst,
                [&chosen](const ViewerCapture &capture) { chosen = capture; });
        auto *grid = again->findChild<ViewerUnorganizedGrid *>(u"viewer-photo-archive-grid"_s);
        ASSERT_NE(grid, nullptr);
        grid->clickTile(u"f3"_s, Qt::NoModifier);
        // The choice is awaited first and the closing separately, so the test does not depend on
        // which of them comes first.
        ASSERT_TRUE(testing::runUntil([&] { return chosen.has_value(); }));
        EXPECT_EQ(chosen->capture.id, u"f3"_s);
        settle();
        EXPECT_TRUE(testing::runUntil(
            [&] { return dialogNamed(u"viewer-photo-archive-dialog"_s) == nullptr; }));
        chosen.reset();
    }
}

TEST_F(ArchiveDialogsGalleryTest, APhotoOfAnArchivedFolderShowsReadOnlyWithItsMeasurements)
{
    for (const auto &theme : kThemes) {
        QWidget *host = window(theme.brightness, QSize(1200, 860));
        ViewerCapture capture = photo(u"k1"_s, u"Kuhinja"_s, QColor(0x6b, 0x8f, 0xa3), 0);
        MeasurementLine line;
        line.id = u"l1"_s;
        line.start = NormalizedPoint{ 0.2, 0.7 };
        line.end = NormalizedPoint{ 0.8, 0.7 };
        line.valueMm = 2450;
        // The layer id is read from the document, so the line lies on a layer the document itself
        // names.
        line.layerId = capture.capture.document.activeLayerId;
        capture.capture.document.lines.push_back(line);
        QFile file(capture.sourcePath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The dialog receives the picture as bytes, read back here from the file that photo()
        // wrote.
        ArchiveDialogBody *body = openArchivedFolderCaptureDialog(host, capture, file.readAll());
        settle();
        ViewerModalDialog *dialog = dialogNamed(u"viewer-archived-capture-dialog"_s);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->options().title, capture.capture.displayPhotoName());
        auto *canvas = body->findChild<KorvaneViewerCanvas *>(u"viewer-archived-capture-canvas"_s);
        ASSERT_NE(canvas, nullptr);
        // Read-only must not mean stripped: editing is off, yet the measured line still reaches
        // the canvas.
        EXPECT_FALSE(canvas->inputs().canEdit);
        EXPECT_EQ(canvas->inputs().document.lines.size(), 1u);
        testing::saveGallery(*dialog, u"archived-folder-photo-"_s + theme.name, u"home"_s);
        auto *close = dialog->findChild<QPushButton *>(u"viewer-archived-capture-close"_s);
        ASSERT_NE(close, nullptr);
        close->click();
        EXPECT_TRUE(testing::runUntil(
            [&] { return dialogNamed(u"viewer-archived-capture-dialog"_s) == nullptr; }));
    }
}

} // namespace
} // namespace korvane::archive_dialogs_gallery_test
