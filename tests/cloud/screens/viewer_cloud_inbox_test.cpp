/*
 * Checks the cloud inbox from its data up to its widgets: how sources split photos into active and
 * archived, which photos may move together, and how the view, its source menu, its archive and the
 * card present them. The tests share one fixture of two sources with four active and two archived
 * photos, and the expected counts, labels and keys follow from it. Views take all their data and
 * callbacks as one inputs value, so a test records callbacks in local lists and replaces the whole
 * value to change state. The last test saves pictures, mostly without assertions.
 */
#include "cloud/cloud_await.h"
#include "cloud/screens/viewer_cloud_inbox.h"
#include "cloud/screens/viewer_cloud_inbox_card.h"
#include "cloud/screens/viewer_cloud_inbox_moves.h"
#include "cloud/screens/viewer_cloud_inbox_sources.h"
#include "cloud/screens/viewer_cloud_inbox_view.h"
#include "library/viewer_library_project_card.h"
#include "library/viewer_unorganized_grid.h"
#include "look/viewer_downward_menu.h"
#include "look/viewer_modal_dialog.h"
#include "look/viewer_popup_menu_button.h"
#include "look/viewer_tarnel_backdrop.h"
#include "look/viewer_theme_scope.h"
#include "support/gallery.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace korvane::viewer_cloud_inbox_test {

using namespace Qt::StringLiterals;
using korvane::testing::settle;

namespace {

// A photo of the inbox project `projectId`, saved from the phone unless `revision` is 0.
ViewerCapture photoOf(const QTemporaryDir &folder, const QString &projectId, const QString &id,
    int hue, qint64 revision = 1, std::optional<QString> folderId = std::nullopt)
{
    const QString path = folder.filePath(id + u".jpg"_s);
    // The file is named after the photo id alone and reused if present, so ids have to be unique
    // within one folder across projects.
    if (!QFile::exists(path)) {
        QImage image(640, 480, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 640, 480);
        gradient.setColorAt(0, QColor::fromHsv(hue, 80, 235));
        gradient.setColorAt(1, QColor::fromHsv(hue, 170, 110));
        painter.fillRect(image.rect(), gradient);
        painter.end();
        image.save(path, "JPEG");
    }
    ViewerCapture capture;
    capture.capture.id = id;
    capture.capture.projectId = projectId;
    capture.capture.folderId = folderId;
    capture.capture.photoName = u"Fotografija "_s + id;
    capture.capture.document.revision = revision;
    // The hue also sets the age, in minutes after a fixed start. a1 with hue 20 is thus 50 minutes
    // older than a2 with hue 70, which decides their order in the move test.
    capture.capture.createdAt = Instant::fromMilliseconds(1'700'000'000'000 + hue * 60000);
    capture.sourcePath = path;
    return capture;
}

// `excluded` holds the ids of archived photos and `hiddenFolders` those of archived folders. A
// photo in an archived folder is listed in `excluded` too, as "c3" is in the fixture.
ViewerCloudInboxSource sourceOf(const QString &projectId, const QString &name,
    QList<ViewerCapture> captures, QSet<QString> excluded = {}, QSet<QString> hiddenFolders = {})
{
    auto package = std::make_shared<ViewerProjectPackage>();
    package->captures = std::move(captures);
    ViewerCloudInboxSource source;
    source.project.projectId = projectId;
    source.project.projectName = name;
    source.package = package;
    source.archive = { std::move(excluded), std::move(hiddenFolders) };
    return source;
}

// Gives a1, a2, c1 and c2 as active and a3 and c3 as archived, while c4 belongs to neither. The
// folder is declared before the sources because their photos refer to files in it.
struct InboxFixture
{
    QTemporaryDir folder;
    QList<ViewerCloudInboxSource> sources;

    InboxFixture()
    {
        // The second source's "c3" lies in an archived folder; "c4" was never saved.
        sources = {
            sourceOf(u"in-1"_s, u"Neurejeno"_s,
                { photoOf(folder, u"in-1"_s, u"a1"_s, 20), photoOf(folder, u"in-1"_s, u"a2"_s, 70),
                    photoOf(folder, u"in-1"_s, u"a3"_s, 120) },
                { u"a3"_s }),
            sourceOf(u"in-2"_s, u"Neurejeno"_s,
                { photoOf(folder, u"in-2"_s, u"c1"_s, 170),
                    photoOf(folder, u"in-2"_s, u"c2"_s, 220),
                    photoOf(folder, u"in-2"_s, u"c3"_s, 270, 1, u"f1"_s),
                    photoOf(folder, u"in-2"_s, u"c4"_s, 320, 0) },
                { u"c3"_s }, { u"f1"_s }),
        };
    }
    // Joins the sources in their own order without sorting by time, giving a1, a2, c1, c2. The
    // order differs from that of activeCapturesOf, which puts a2 before a1.
    QList<ViewerCapture> active() const
    {
        QList<ViewerCapture> captures;
        for (const ViewerCloudInboxSource &source : sources) {
            captures.append(source.activeCaptures());
        }
        return captures;
    }
};

QStringList idsOf(const QList<ViewerCapture> &captures)
{
    QStringList ids;
    for (const ViewerCapture &capture : captures) {
        ids.append(capture.capture.id);
    }
    return ids;
}

} // namespace

TEST(ViewerCloudInbox, SourcesSplitSavedPhotosIntoActiveAndArchived)
{
    const InboxFixture inbox;
    // The photo with revision 0, c4, appears neither here nor in the archive below, because an
    // unsaved photo is not part of the inbox.
    EXPECT_EQ(idsOf(inbox.sources[1].activeCaptures()), QStringList({ u"c1"_s, u"c2"_s }));
    EXPECT_EQ(idsOf(inbox.sources[1].archivedCaptures()), QStringList({ u"c3"_s }));
    EXPECT_EQ(
        idsOf(viewerCloudInboxArchivedCaptures(inbox.sources)), QStringList({ u"a3"_s, u"c3"_s }));
    // The key joins project id and photo id with a slash, so photos from different sources stay
    // distinct. Selections and moves are expressed in these keys.
    EXPECT_EQ(viewerCloudInboxCaptureKey(inbox.sources[1].activeCaptures().first()), u"in-2/c1"_s);
    // Surrounding spaces and letter case do not matter, but the rest of the name has to match in
    // full. Within this loop `inbox` is the expected answer and hides the fixture of the same
    // name.
    for (const auto &[name, inbox] : QList<std::pair<QString, bool>>{
             { u"  Neurejeno "_s, true }, { u"NEUREJENO"_s, true }, { u"Neurejeno 2"_s, false } }) {
        EXPECT_EQ(ViewerCloudProject::isInboxProjectName(name), inbox) << name.toStdString();
    }
}

TEST(ViewerCloudInbox, TheSourceMenuNamesEachSourceByPositionAndOffersItsActions)
{
    const InboxFixture inbox;
    // The second argument is a position counted from 0 and shown counted from 1, which tells
    // sources with equal names apart. The last number counts archived photos: one in each source,
    // a3 and c3.
    EXPECT_EQ(viewerCloudInboxSourceLabel(inbox.sources[0], 0), u"Neurejeno 1 · arhiv 1"_s);
    EXPECT_EQ(viewerCloudInboxSourceLabel(inbox.sources[1], 1), u"Neurejeno 2 · arhiv 1"_s);
    using Action = ViewerCloudInboxSourceAction;
    // The flag adds the access action. The folder archive is offered only for the second source,
    // the one with an archived folder, f1.
    EXPECT_EQ(viewerCloudInboxSourceActions(inbox.sources[0], false),
        QList<Action>({ Action::open, Action::history }));
    EXPECT_EQ(viewerCloudInboxSourceActions(inbox.sources[1], true),
        QList<Action>({ Action::open, Action::folderArchive, Action::history, Action::access }));

    QList<std::pair<QString, Action>> chosen;
    ViewerCloudInboxView view({ .sources = inbox.sources,
        .captures = inbox.active(),
        .showAccess = true,
        .onSourceAction = [&chosen](const ViewerCloudInboxSource &source, Action action) {
            chosen.append({ source.project.projectId, action });
        } });
    view.resize(900, 600);
    view.show();
    settle();
    EXPECT_TRUE(view.sourceMenu()->isMenuEnabled());
    view.sourceMenu()->showMenu();
    settle();
    ASSERT_TRUE(view.sourceMenu()->openMenu());
    QStringList texts;
    // The menu lists the sources themselves; their actions come in the dialog that follows.
    for (const ViewerMenuEntry &entry : view.sourceMenu()->openMenu()->entries()) {
        texts.append(entry.text);
        EXPECT_EQ(entry.height, 48);
    }
    EXPECT_EQ(texts, QStringList({ u"Neurejeno 1 · arhiv 1"_s, u"Neurejeno 2 · arhiv 1"_s }));
    view.sourceMenu()->openMenu()->close();
    settle();

    // Opens the dialog of the second source directly by its position, without going through a menu
    // entry.
    view.openSource(1);
    settle();
    ASSERT_TRUE(view.sourceDialog());
    EXPECT_EQ(view.sourceDialog()->options().title, u"Neurejeno"_s);
    QStringList options;
    for (auto *button : view.sourceDialog()->findChildren<QPushButton *>()) {
        // The dialog may hold other buttons, so only those with the action prefix are collected.
        if (button->objectName().startsWith(u"viewer-cloud-inbox-source-action-"_s)) {
            options.append(button->text());
        }
    }
    EXPECT_EQ(options,
        QStringList(
            { u"Odpri izvorni projekt"_s, u"Arhiv map"_s, u"Zgodovina različic"_s, u"Dostop"_s }));
    // History is the third of the four actions listed above, and its button ends in 2. Choosing it
    // reports the source with the action and closes the dialog.
    view.sourceDialog()->findChild<QPushButton *>(u"viewer-cloud-inbox-source-action-2"_s)->click();
    settle();
    EXPECT_EQ(chosen, (QList<std::pair<QString, Action>>{ { u"in-2"_s, Action::history } }));
    EXPECT_FALSE(view.sourceDialog());

    // With no sources there is nothing to choose, so the menu is disabled.
    ViewerCloudInboxView empty({});
    EXPECT_FALSE(empty.sourceMenu()->isMenuEnabled());
}

TEST(ViewerCloudInbox, TheArchiveCanBeOpenedButNotSelectedOrMoved)
{
    const InboxFixture inbox;
    QStringList opened;
    QStringList openedArchived;
    QList<QSet<QString>> moved;
    ViewerCloudInboxView view({ .sources = inbox.sources,
        .captures = inbox.active(),
        .canMove = true,
        .onOpenCapture = [&opened](const ViewerCapture &c) { opened.append(c.capture.id); },
        .onOpenArchivedCapture =
            [&openedArchived](const ViewerCapture &c) { openedArchived.append(c.capture.id); },
        .onMoveCaptures = [&moved](const QSet<QString> &keys) { moved.append(keys); } });
    view.resize(900, 600);
    view.show();
    settle();
    // Counts the archived photos of both sources, a3 and c3.
    EXPECT_EQ(view.archiveSwitch()->text(), u"Arhiv · 2"_s);
    EXPECT_EQ(
        idsOf(view.grid()->inputs().photos), QStringList({ u"a1"_s, u"a2"_s, u"c1"_s, u"c2"_s }));
    EXPECT_TRUE(view.grid()->isSelectionPossible());
    // Calls the grid's own callback instead of dragging or clicking, which checks that the view
    // passes the keys on unchanged.
    view.grid()->inputs().onMove({ u"in-1/a2"_s, u"in-2/c1"_s });
    EXPECT_EQ(moved, (QList<QSet<QString>>{ { u"in-1/a2"_s, u"in-2/c1"_s } }));

    view.archiveSwitch()->click();
    settle();
    EXPECT_TRUE(view.isShowingArchive());
    // The switch is labelled with where it leads, so inside the archive it carries the inbox's
    // name.
    EXPECT_EQ(view.archiveSwitch()->text(), u"Neurejeno"_s);
    EXPECT_EQ(view.grid()->inputs().title, u"Arhiv"_s);
    EXPECT_EQ(idsOf(view.grid()->inputs().photos), QStringList({ u"a3"_s, u"c3"_s }));
    // The inputs still allow moving, so it is the archive itself that rules out a selection.
    EXPECT_FALSE(view.grid()->isSelectionPossible());
    // The grid has one open callback for both lists. While the archive is shown, the view has to
    // route it to the handler for archived photos.
    view.grid()->inputs().onOpen(view.grid()->inputs().photos.first());
    EXPECT_EQ(openedArchived, QStringList({ u"a3"_s }));

    // New inputs must not throw the user out of the archive; only the user's own switch does that.
    // Busy disables both the switch and the source menu.
    view.setInputs({ .sources = inbox.sources, .captures = inbox.active(), .busy = true });
    EXPECT_TRUE(view.isShowingArchive());
    EXPECT_FALSE(view.archiveSwitch()->isEnabled());
    EXPECT_FALSE(view.sourceMenu()->isMenuEnabled());
}

TEST(ViewerCloudInbox, OnlyPhotosOfOneSourceStillShownMoveTogether)
{
    const InboxFixture inbox;
    // This is the order the selections below have to follow: newest first, so a2 comes before a1
    // even though a key set has no order of its own.
    const QList<ViewerCapture> shown = ViewerCloudInboxSources::activeCapturesOf(inbox.sources);
    const struct
    {
        const char *name;
        QSet<QString> keys;
        // Empty means that these keys cannot move together. One key that is archived, gone or from
        // another source rejects the whole set; the valid rest is not moved on its own.
        std::optional<ViewerCloudInboxMoveSelection> selection;
    } cases[] = {
        { "one photo", { u"in-2/c1"_s }, ViewerCloudInboxMoveSelection{ u"in-2"_s, { u"c1"_s } } },
        { "photos of one source, in the inbox's order", { u"in-1/a1"_s, u"in-1/a2"_s },
            ViewerCloudInboxMoveSelection{ u"in-1"_s, { u"a2"_s, u"a1"_s } } },
        { "photos of two sources", { u"in-1/a1"_s, u"in-2/c1"_s }, std::nullopt },
        { "an archived photo", { u"in-2/c1"_s, u"in-2/c3"_s }, std::nullopt },
        { "a photo no longer there", { u"in-2/c1"_s, u"in-2/gone"_s }, std::nullopt },
        { "nothing", {}, std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(viewerCloudInboxMoveSelection(shown, c.keys), c.selection);
    }
    EXPECT_EQ(viewerCloudInboxMixedSelectionText(),
        u"Za skupinski premik izberi fotografije iz enega izvornega projekta."_s);
}

TEST(ViewerCloudInbox, AnUnconfirmedMoveShowsItsNoticeWithTheRecheck)
{
    const InboxFixture inbox;
    int rechecks = 0;
    ViewerCloudInboxView view({ .sources = inbox.sources,
        .captures = inbox.active(),
        .onRecheckMove = [&rechecks] { ++rechecks; } });
    view.resize(900, 600);
    view.show();
    settle();
    // The notice is found by name whether it is visible or not, so visibility is checked
    // separately.
    auto *notice = view.findChild<QWidget *>(u"viewer-unorganized-recheck-move"_s);
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    // Tests that the callback is set before calling it, since calling an empty std::function would
    // throw.
    ASSERT_TRUE(view.grid()->inputs().onRecheckMove);
    view.grid()->inputs().onRecheckMove();
    EXPECT_EQ(rechecks, 1);

    // Leaving onRecheckMove out is what ends the notice: the view shows it only while there is a
    // callback. The widget is hidden and not deleted, so the pointer from above can still be
    // asked.
    view.setInputs({ .sources = inbox.sources, .captures = inbox.active() });
    settle();
    EXPECT_FALSE(notice->isVisible());
}

TEST(ViewerCloudInbox, Gallery)
{
    const InboxFixture inbox;
    const auto shootView = [&inbox](
                               const QString &name, ViewerCloudInboxInputs inputs, bool archive) {
        ViewerTarnelBackdrop window;
        auto *view = new ViewerCloudInboxView(std::move(inputs));
        window.setChild(view);
        window.resize(1000, 640);
        window.show();
        // The archive is chosen on the view after it is shown, because it is the view's own state
        // and not part of the inputs.
        view->setShowingArchive(archive);
        settle();
        QTest::qWait(300); // the photos decode on workers
        settle();
        korvane::testing::saveGallery(window, name, u"cloud"_s);
    };
    shootView(u"inbox"_s, { .sources = inbox.sources, .captures = inbox.active(), .canMove = true },
        false);
    shootView(u"inbox-archive"_s, { .sources = inbox.sources, .captures = inbox.active() }, true);
    // The callback does nothing here; its presence alone brings up the notice.
    shootView(u"inbox-unconfirmed-move"_s,
        { .sources = inbox.sources, .captures = inbox.active(), .onRecheckMove = [] {} }, false);
    // Loading together with a failed source gives the partial state, in which the photos already
    // known stay visible.
    shootView(u"inbox-partial"_s,
        { .sources = inbox.sources,
            .captures = inbox.active(),
            .loading = true,
            .failedSourceCount = 1 },
        false);
    {
        ViewerTarnelBackdrop window;
        auto *view = new ViewerCloudInboxView(
            { .sources = inbox.sources, .captures = inbox.active(), .showAccess = true });
        window.setChild(view);
        window.resize(1000, 640);
        window.show();
        settle();
        view->openSource(1);
        settle();
        korvane::testing::saveGalleryImage(
            korvane::testing::renderWithPopup(window, view->sourceDialog()),
            u"inbox-source-dialog"_s, u"cloud"_s);
        // The dialog is closed before the block ends, while the window it lies over still exists.
        view->sourceDialog()->reject();
        settle();
    }
    // A source's dialog over the warning about sources that could not be checked, light and
    // dark.
    for (const Brightness brightness : { Brightness::light, Brightness::dark }) {
        // The theme belongs to the whole application, so it is applied before the window is built
        // and set back to light after the loop. Otherwise the pictures and tests that follow would
        // run in the dark theme.
        applyViewerTheme(*qApp, brightness);
        ViewerTarnelBackdrop window;
        auto *view = new ViewerCloudInboxView({ .sources = inbox.sources,
            .captures = inbox.active(),
            .failedSourceCount = 1,
            .showAccess = true });
        window.setChild(view);
        window.resize(1000, 640);
        window.show();
        settle();
        QTest::qWait(300);
        settle();
        // The first source has no archived folder, so this dialog has one action fewer than the
        // one pictured above.
        view->openSource(0);
        settle();
        korvane::testing::saveGalleryImage(
            korvane::testing::renderWithPopup(window, view->sourceDialog()),
            u"inbox-source-dialog-unchecked-"_s
                + (brightness == Brightness::dark ? u"dark"_s : u"light"_s),
            u"cloud"_s);
        view->sourceDialog()->reject();
        settle();
    }
    applyViewerTheme(*qApp, Brightness::light);
    for (const bool full : { true, false }) {
        ViewerTarnelBackdrop window;
        auto *holder = new QWidget;
        // The holder is the card's parent and gives it a margin: 24 on each side of a 300 wide
        // card makes the window's 348.
        auto *card = new ViewerCloudInboxCard(
            full ? inbox.active() : QList<ViewerCapture>(), [] {}, holder);
        card->setGeometry(24, 24, 300, 300);
        window.setChild(holder);
        window.resize(348, 348);
        window.show();
        settle();
        QTest::qWait(300);
        settle();
        // The card counts the photos it is given, the four active ones or none, so the archived
        // photos do not appear in the number.
        EXPECT_EQ(card->countLabel()->text(), full ? u"4"_s : u"0"_s);
        korvane::testing::saveGallery(
            window, full ? u"inbox-card"_s : u"inbox-card-empty"_s, u"cloud"_s);
    }
}

} // namespace korvane::viewer_cloud_inbox_test
