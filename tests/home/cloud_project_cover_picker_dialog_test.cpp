/*
 * Opens the cover picker over four prepared photos and checks its texts, the tile captions, the
 * answer left by each way of closing it, and its look in both brightnesses. Most tests go through
 * open(), which builds the dialog as a child of the fixture's window and waits until the tiles
 * have settled. One test calls showCloudProjectCoverPicker() instead and reads the answer from the
 * future it returns. The photos are real JPEG files in a temporary directory, except for one whose
 * file is missing on purpose. The loops open several dialogs in turn, so each round deletes its
 * own before the next one starts.
 */
#include "home/cloud_project_cover_picker_dialog.h"

#include "cover_fixtures.h"
#include "look/viewer_theme_scope.h"
#include "support/event_waits.h"
#include "support/gallery.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvane::cloud_project_cover_picker_dialog_test {
namespace {

using namespace Qt::StringLiterals;
using namespace home_testing;
using testing::runUntil;

class CloudProjectCoverPickerDialogTest : public HomeWidgetTest
{
public:
    void SetUp() override
    {
        HomeWidgetTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // directory for its photos.
        ASSERT_TRUE(photos.isValid());
        window.resize(1100, 820);
        window.show();
    }
    // The dialog may already be gone, deleted by a test's own loop. The QPointer is then null and
    // this delete does nothing.
    void dropWidgets() override { delete dialog; }

    // A photo file of `colour` in a 4:3 frame.
    QString photo(const QString &name, const QColor &colour)
    {
        const QString path = photos.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The QFile closes as the function returns, so the bytes are on disk before the caller
        // hands the path to a capture.
        file.write(jpegOf(colour, QSize(1600, 1200)));
        return path;
    }

    // The four captures cover the caption rules. c1 keeps the fixture's room name but also has a
    // photo name, which wins; c2 and c4 have just a room name; c3 has neither in a usable form.
    QList<ViewerCapture> candidates()
    {
        ViewerCapture named = coverCapture(
            u"c1"_s, u"image/jpeg"_s, u"root"_s, photo(u"c1.jpg"_s, QColor(70, 120, 170)));
        named.capture.photoName = u"Pogled na vrt"_s;
        ViewerCapture room = coverCapture(
            u"c2"_s, u"image/jpeg"_s, u"root"_s, photo(u"c2.jpg"_s, QColor(190, 140, 80)));
        room.capture.roomName = u"Dnevna soba"_s;
        // missing.png is never written, so this tile has nothing to decode. It must still settle,
        // or the wait in open() would run out.
        ViewerCapture broken =
            coverCapture(u"c3"_s, u"image/png"_s, u"root"_s, photos.filePath(u"missing.png"_s));
        // A room name of one space counts as no name. The caption then falls back to the photo's
        // place counted from one: index 2 becomes "Fotografija 3".
        broken.capture.roomName = u" "_s;
        ViewerCapture fourth = coverCapture(
            u"c4"_s, u"image/jpeg"_s, u"root"_s, photo(u"c4.jpg"_s, QColor(90, 160, 110)));
        fourth.capture.roomName = u"Kopalnica"_s;
        return { named, room, broken, fourth };
    }

    // `marked` is the capture id of the current cover, or nullopt when none is set. The ASSERT
    // leaves just this helper, not the test that called it.
    void open(const std::optional<QString> &marked)
    {
        dialog = new CloudProjectCoverPickerDialog(u"Vila Bled"_s, candidates(), marked, &window);
        dialog->open();
        ASSERT_TRUE(runUntil([&] { return dialog->areTilesSettled(); }));
    }

    // Finds a tile by its object name, for example "viewer-project-cover-tile-c2". The result is
    // null when no such tile exists.
    QAbstractButton *tile(const QString &captureId) const
    {
        return dialog->findChild<QAbstractButton *>(u"viewer-project-cover-tile-"_s + captureId);
    }

    // Declared before the window, so it is destroyed after it: the photo files outlive the widgets
    // that show them.
    QTemporaryDir photos;
    QWidget window;
    QPointer<CloudProjectCoverPickerDialog> dialog;
};

TEST_F(CloudProjectCoverPickerDialogTest, ShowsTheTextsTilesAndCaptions)
{
    open(u"c2"_s);
    EXPECT_EQ(dialog->options().title, u"Projektna slika · Vila Bled"_s);
    auto *intro = dialog->findChild<QLabel *>(u"viewer-project-cover-intro"_s);
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(intro->text(),
        u"Izberi eno fotografijo. Kartica jo bo prikazovala čez celoten predogled, nove revizije "
        u"projekta pa izbire ne bodo spremenile."_s);
    const QStringList captions = { u"Pogled na vrt"_s, u"Dnevna soba"_s, u"Fotografija 3"_s,
        u"Kopalnica"_s };
    for (int i = 0; i < captions.size(); ++i) {
        // Captions count from 0 and capture ids from 1, so caption 0 belongs to tile "c1".
        QAbstractButton *shown = tile(u"c"_s + QString::number(i + 1));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->text(), captions.at(i));
    }
    auto *reset = dialog->findChild<QPushButton *>(u"viewer-project-cover-reset"_s);
    auto *cancel = dialog->findChild<QPushButton *>(u"viewer-project-cover-cancel"_s);
    ASSERT_NE(reset, nullptr);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(reset->text(), u"Uporabi prvo fotografijo"_s);
    EXPECT_TRUE(reset->isEnabled());
    EXPECT_EQ(cancel->text(), u"Prekliči"_s);
}

TEST_F(CloudProjectCoverPickerDialogTest, ATileTheResetAndCancelEachClose)
{
    // `expected` tells two outcomes apart: nullopt means the dialog closed without a choice, while
    // a choice with no capture id and `true` means the reset was picked.
    struct Case
    {
        const char *name;
        std::function<void(CloudProjectCoverPickerDialogTest &)> act;
        std::optional<ProjectCoverChoice> expected;
    };
    const Case cases[] = {
        { "a click on a tile", [](auto &test) { test.tile(u"c4"_s)->click(); },
            ProjectCoverChoice{ u"c4"_s, false } },
        { "Enter on a focused tile",
            [](auto &test) {
                // The key event goes straight to the tile and is handled before sendEvent returns,
                // so the case does not wait on the window system to deliver a key.
                test.tile(u"c2"_s)->setFocus();
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(test.tile(u"c2"_s), &enter);
            },
            ProjectCoverChoice{ u"c2"_s, false } },
        { "the reset, with no cover set",
            [](auto &test) {
                // `template` is required because `test` has a deduced type, which makes findChild
                // a dependent name here.
                test.dialog->template findChild<QPushButton *>(u"viewer-project-cover-reset"_s)
                    ->click();
            },
            ProjectCoverChoice{ std::nullopt, true } },
        { "cancel",
            [](auto &test) {
                test.dialog->template findChild<QPushButton *>(u"viewer-project-cover-cancel"_s)
                    ->click();
            },
            std::nullopt },
        { "Escape", [](auto &test) { test.dialog->reject(); }, std::nullopt },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        open(std::nullopt);
        test.act(*this);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->choice(), test.expected);
        // The answer is read from the closed dialog first, so closing must not destroy it.
        // Deleting it here also empties the QPointer for the next round.
        delete dialog;
    }
}

TEST_F(CloudProjectCoverPickerDialogTest, TheShownPickerAnswersItsFuture)
{
    // This dialog is not stored in the fixture's `dialog`; it is found as a child of the window,
    // and the future is its sole way to report back.
    const QFuture<std::optional<ProjectCoverChoice>> chosen =
        showCloudProjectCoverPicker(&window, u"Vila Bled"_s, candidates(), std::nullopt);
    auto *shown = window.findChild<CloudProjectCoverPickerDialog *>();
    ASSERT_NE(shown, nullptr);
    shown->findChild<QAbstractButton *>(u"viewer-project-cover-tile-c1"_s)->click();
    ASSERT_TRUE(runUntil([&] { return chosen.isFinished(); }));
    EXPECT_EQ(chosen.result(), (ProjectCoverChoice{ u"c1"_s, false }));
}

TEST_F(CloudProjectCoverPickerDialogTest, GalleryWithAMarkedAndAnUndecodableTile)
{
    for (const Brightness brightness : { Brightness::light, Brightness::dark }) {
        setThemeBrightness(&window, brightness);
        open(u"c2"_s);
        setThemeBrightness(dialog, brightness);
        // A few rounds of event handling let posted layout and paint work finish before the
        // picture is saved.
        for (int i = 0; i < 4; ++i) {
            QApplication::processEvents();
        }
        testing::saveGallery(*dialog,
            u"project-cover-picker-"_s + (brightness == Brightness::dark ? u"dark"_s : u"light"_s),
            u"home"_s);
        delete dialog;
    }
}

} // namespace
} // namespace korvane::cloud_project_cover_picker_dialog_test
