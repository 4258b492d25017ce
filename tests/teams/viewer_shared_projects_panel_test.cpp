/*
 * Runs the shared-projects panel with real widgets in a window: cards grouped by team, badges,
 * empty and error texts, the opening of a project, the access sheet and the pictures. A test takes
 * the full state from inputs(), changes some fields and passes it whole to setInputs(). It then
 * usually calls settle(), since widgets are shown and laid out through queued events, and finds
 * them by object name. InstantLoader stands in for the preview source, and the callbacks count
 * into the PanelTest fixture.
 */
#include "base/shared_future.h"
#include "home/card_grid_layout.h"
#include "library/viewer_library_project_card.h"
#include "look/viewer_modal_dialog.h"
#include "shared_project_records.h"
#include "support/event_waits.h"
#include "support/gallery.h"
#include "teams/screens/viewer_shared_project_card.h"
#include "teams/screens/viewer_shared_project_picture.h"
#include "teams/screens/viewer_shared_projects_panel.h"
#include "teams/viewer_shared_project_preview_gateway.h"
#include "teams/viewer_shared_project_previews.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace korvane::viewer_shared_projects_panel_test {

using namespace korvane::testing;
using Picture = std::optional<ViewerTeamProjectPreview>;

// Makes a real JPEG, so the panel's own decoding is exercised. Its width of 720 is checked again
// on the decoded picture.
QByteArray jpegOf(QColor color)
{
    QImage image(720, 405, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // save() needs a device open for writing; the buffer then fills `bytes` directly.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

// Answers at once: a picture with seven captures for projects named in `pictured`, else none.
class InstantLoader : public ViewerSharedProjectPreviewGateway
{
public:
    QFuture<Picture> loadSharedProjectPreview(const ViewerTeamSharedProject &shared) override
    {
        // Counted before the lookup, so projects without a picture count as requests too.
        ++loads;
        // The lookup goes by project id without the team, so "hisa" has a picture in both teams.
        if (!pictured.contains(shared.project.projectId)) {
            return QtFuture::makeReadyFuture(Picture());
        }
        return QtFuture::makeReadyFuture(Picture(ViewerTeamProjectPreview{
            shared.identity(), shared.backup.sha256, jpegOf(QColor(40, 120, 200)), 7 }));
    }

    QSet<QString> pictured;
    int loads = 0;
};

struct PanelTest : ::testing::Test
{
    // The scroll area belongs to the window and takes over the panel, so the fixture deletes
    // neither. The fixed size keeps layout and gallery pictures the same from run to run.
    PanelTest()
    {
        window.resize(1100, 900);
        auto *scroll = new QScrollArea(&window);
        scroll->setWidgetResizable(true);
        scroll->setGeometry(0, 0, 1100, 900);
        panel = new ViewerSharedProjectsPanel;
        scroll->setWidget(panel);
        window.show();
    }

    // The starting state is expanded, without error, loading or focus. One project, "hisa", is
    // shared through both teams, which gives two cards whose identities differ only in the team.
    ViewerSharedProjectsPanelInputs inputs()
    {
        ViewerSharedProjectsPanelInputs in;
        in.overview = ViewerTeamOverview{
            { { QStringLiteral("t1"), QStringLiteral("Sever"), ViewerTeamRole::member },
                { QStringLiteral("t2"), QStringLiteral("Jug"), ViewerTeamRole::member } },
            {}
        };
        // The order matters to the tests that index it: entry 1 is "blok", which the opening test
        // renames or removes.
        in.projects = { sharedProjectOf(QStringLiteral("t1"), QStringLiteral("Sever"),
                            QStringLiteral("hisa"), QStringLiteral("Hiša Novak"), 1'741'170'300),
            sharedProjectOf(QStringLiteral("t1"), QStringLiteral("Sever"), QStringLiteral("blok"),
                QStringLiteral("Blok Center"), 1'741'170'200),
            sharedProjectOf(QStringLiteral("t2"), QStringLiteral("Jug"), QStringLiteral("hisa"),
                QStringLiteral("Hiša Novak"), 1'741'170'300) };
        in.expanded = true;
        in.accountId = QStringLiteral("me");
        in.previewGateway = &loader;
        in.onOpen = [this](const ViewerTeamSharedProject &project) {
            opened.append(project.identity());
        };
        in.onManage = [this] { ++managed; };
        in.onRefresh = [this] { ++refreshed; };
        return in;
    }
    // Handling an event can queue further ones, such as a layout after a show, so one round may
    // not be enough.
    void settle()
    {
        for (int round = 0; round < 5; ++round) {
            QApplication::processEvents();
        }
    }
    // Goes through every widget of that name, since a hidden one may share it with the visible
    // one, and gives null if none is visible.
    template <typename Widget = QWidget>
    Widget *shown(const QString &key) const
    {
        QApplication::processEvents(); // widgets added to a shown layout show queued
        for (Widget *found : window.findChildren<Widget *>(key)) {
            if (found->isVisibleTo(&window)) {
                return found;
            }
        }
        return nullptr;
    }
    // Looks for a label first, then a button. The "<hidden>" result matches no expected text, so a
    // missing widget fails the comparison readably instead of crashing.
    QString textOf(const QString &key) const
    {
        if (auto *label = shown<QLabel>(key)) {
            return label->text();
        }
        if (auto *button = shown<QAbstractButton>(key)) {
            return button->text();
        }
        return QStringLiteral("<hidden>");
    }

    // An identity is team/owner/project. The notification lists use the same form without the
    // team.
    static inline const QString kHisaNorth = QStringLiteral("t1/owner-1/hisa");
    static inline const QString kHisaSouth = QStringLiteral("t2/owner-1/hisa");
    static inline const QString kBlok = QStringLiteral("t1/owner-1/blok");

    // Declared before the window, so the panel that uses it is destroyed first.
    InstantLoader loader;
    QWidget window;
    ViewerSharedProjectsPanel *panel = nullptr;
    QStringList opened;
    int managed = 0;
    int refreshed = 0;
};

TEST_F(PanelTest, CardsShareTheWidthOfTheirGroupSixteenApart)
{
    panel->setInputs(inputs());
    settle();
    // The cast is unchecked and relies on each group's widget having a CardGridLayout.
    auto *grid = static_cast<CardGridLayout *>(panel->groupGrid(QStringLiteral("t1"))->layout());
    // The cards split what the gaps of 16 leave: (979 - 16) / 2 = 481.5 and (980 - 32) / 3 = 316.
    // One pixel decides between two and three columns, and at 639 a single card takes the full
    // width.
    for (const auto &[width, columns, card] :
        { std::tuple{ 979, 2, 481.5 }, std::tuple{ 980, 3, 316.0 }, std::tuple{ 639, 1, 639.0 } }) {
        SCOPED_TRACE(width);
        // Setting the geometry on the layout itself tests exact widths without resizing the
        // window.
        grid->setGeometry(QRect(0, 0, width, 2000));
        EXPECT_EQ(grid->columns(), columns);
        EXPECT_DOUBLE_EQ(grid->cardWidth(), card);
    }
}

TEST_F(PanelTest, AProjectOfTwoTeamsShowsInBothGroupsWithItsBadge)
{
    ViewerSharedProjectsPanelInputs in = inputs();
    // The key has no team, so one entry marks the cards in both groups. "hisa" is also among the
    // updated projects, and the new-assignment badge wins.
    in.notifications.newProjects = { QStringLiteral("owner-1/hisa") };
    in.notifications.updatedProjects = { QStringLiteral("owner-1/hisa"),
        QStringLiteral("owner-1/blok") };
    panel->setInputs(in);
    settle();
    ASSERT_EQ(panel->groups().size(), 2);
    EXPECT_EQ(panel->groups()[0].teamName, QStringLiteral("Sever"));
    EXPECT_EQ(textOf(QStringLiteral("shared-project-unread-") + kHisaNorth),
        QStringLiteral("Novo dodeljeno"));
    EXPECT_EQ(textOf(QStringLiteral("shared-project-unread-") + kHisaSouth),
        QStringLiteral("Novo dodeljeno"));
    EXPECT_EQ(
        textOf(QStringLiteral("shared-project-unread-") + kBlok), QStringLiteral("Nova različica"));
    EXPECT_TRUE(shown(QStringLiteral("home-team-notifications")));
    EXPECT_FALSE(shown(QStringLiteral("home-team-empty")));
    EXPECT_EQ(textOf(QStringLiteral("home-team-manage")), QStringLiteral("Ekipa in dostopi"));
}

TEST_F(PanelTest, OnePendingInvitationAndNoTeam)
{
    ViewerSharedProjectsPanelInputs in = inputs();
    in.overview = ViewerTeamOverview{ {}, { pendingInvitation(QStringLiteral("Sever")) } };
    in.projects = {};
    panel->setInputs(in);
    settle();
    EXPECT_EQ(
        textOf(QStringLiteral("home-team-manage")), QStringLiteral("Ekipa in dostopi · 1 povabil"));
    EXPECT_EQ(textOf(QStringLiteral("home-team-invitations")),
        QStringLiteral("Povabila za tvojo ekipo: 1 · Preglej"));
    EXPECT_EQ(textOf(QStringLiteral("home-team-empty")),
        QStringLiteral("Še nisi član ekipe. Sprejmi povabilo ali ustvari svojo ekipo."));
    // The invitation line leads to the same onManage callback that inputs() counts.
    shown<QAbstractButton>(QStringLiteral("home-team-invitations"))->click();
    EXPECT_EQ(managed, 1);

    // Loading and failures take the empty text's place.
    in.loading = true;
    panel->setInputs(in);
    EXPECT_FALSE(shown(QStringLiteral("home-team-empty")));
    // The refresh button stays visible during loading but cannot start a second refresh.
    EXPECT_FALSE(shown<QToolButton>(QStringLiteral("home-team-refresh"))->isEnabled());
    in.loading = false;
    in.error = QStringLiteral("Ekipe trenutno ni mogoče osvežiti.");
    panel->setInputs(in);
    EXPECT_EQ(textOf(QStringLiteral("home-team-error")), *in.error);
    EXPECT_FALSE(shown(QStringLiteral("home-team-empty")));
}

TEST_F(PanelTest, WhileOneProjectOpensEveryCardWaitsAndOnlyItsCardIsVeiled)
{
    ViewerSharedProjectsPanelInputs in = inputs();
    panel->setInputs(in);
    settle();
    // Checked before the opening starts, so that the false results below come from openingKey and
    // not from the starting state.
    EXPECT_TRUE(panel->card(kBlok)->card()->isTappable());
    // The key includes the team, so of the two "hisa" cards only the one in t1 gets the veil,
    // while all three stop reacting.
    in.openingKey = kHisaNorth;
    panel->setInputs(in);
    settle();
    for (const QString &identity : { kHisaNorth, kHisaSouth, kBlok }) {
        SCOPED_TRACE(identity.toStdString());
        ViewerSharedProjectCard *card = panel->card(identity);
        EXPECT_FALSE(card->card()->isTappable());
        EXPECT_FALSE(card->accessButton()->isEnabled());
        EXPECT_EQ(card->picture()->veil()->isVisibleTo(&window), identity == kHisaNorth);
    }
    // The opening is over here, so what still blocks the card is the missing onOpen.
    in.openingKey.reset();
    in.onOpen = {};
    panel->setInputs(in);
    EXPECT_FALSE(panel->card(kBlok)->card()->isTappable()) << "no open action, no opening";
}

// Opening a shared project gives the panel new inputs at once, as the page does when it marks
// the opening: the card is given new inputs, built anew or deleted while its action, and the
// project that action holds, still run.
TEST_F(PanelTest, ACardsOpeningKeepsItsProjectWhileThePanelChangesUnderIt)
{
    enum class Change { marked, renamed, removed };
    const struct
    {
        const char *name;
        Change change;
    } rows[] = {
        { "then marked as opening", Change::marked },
        { "then renamed", Change::renamed },
        { "then no longer shared", Change::removed },
    };
    // On the test's stack: the action reaches it through a pointer copied at its entry, since
    // its closure may be what the change frees.
    struct Probe
    {
        ViewerSharedProjectsPanel *panel = nullptr;
        ViewerSharedProjectsPanelInputs next;
        // Tells whether the action's closure is still alive without keeping it alive.
        std::weak_ptr<int> watched;
        bool held = false;
        QString seen;
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Probe probe;
        probe.panel = panel;
        // These inputs carry the fixture's own onOpen, without the witness. Passing them to the
        // panel replaces the running action, which then lives only if the card holds on to it.
        probe.next = inputs();
        switch (row.change) {
        case Change::marked:
            probe.next.openingKey = kBlok;
            break;
        case Change::renamed:
            // Only the next inputs get the new name. The running action must still read "Blok
            // Center" from the project it was given.
            probe.next.projects[1].project.projectName = QStringLiteral("Blok Center – nov");
            break;
        case Change::removed:
            probe.next.projects.removeAt(1);
            break;
        }
        auto witness = std::make_shared<int>(0);
        probe.watched = witness;
        Probe *shared = &probe;
        ViewerSharedProjectsPanelInputs in = inputs();
        in.onOpen = [shared, witness](const ViewerTeamSharedProject &project) {
            // Copied before setInputs(), because the captured pointer would be gone if the closure
            // were freed.
            Probe *at = shared;
            at->panel->setInputs(at->next);
            // Asked while the action is still running: expired here means that its closure was
            // destroyed underneath it.
            at->held = !at->watched.expired();
            // Reads the reference after the change; it must still point to the old project, even
            // when the card was rebuilt or removed.
            at->seen = project.identity() + u' ' + project.project.projectName;
        };
        // From here on only the closure's copies hold the witness. Moving the inputs into the
        // panel also avoids a copy in this test that would keep the closure alive by itself.
        witness.reset();
        panel->setInputs(std::move(in));
        settle();
        ViewerSharedProjectCard *card = panel->card(kBlok);
        ASSERT_NE(card, nullptr);
        // Return on the tap area opens the project like a click. sendEvent() runs the action
        // before it returns, so the probe is filled on the next line.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(card->card()->tapArea(), &enter);
        EXPECT_EQ(probe.seen, kBlok + QStringLiteral(" Blok Center"));
        EXPECT_TRUE(probe.held) << "the running action was destroyed with the card's inputs";
        // A renamed or marked project still has a card afterwards; a removed one has none.
        EXPECT_EQ(panel->card(kBlok) != nullptr, row.change != Change::removed);
        settle();
    }
}

TEST_F(PanelTest, AccessSheetTellsTheTeamThePermissionAndTheEnd)
{
    panel->setInputs(inputs());
    settle();
    panel->card(kBlok)->accessButton()->click();
    settle();
    ViewerModalDialog *sheet = panel->accessSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->objectName(), QStringLiteral("shared-project-access-dialog-") + kBlok);
    EXPECT_EQ(sheet->options().title, QStringLiteral("Dostop do projekta"));
    EXPECT_EQ(sheet->options().subtitle, QStringLiteral("Blok Center"));
    // Collects the texts of all labels, so the checks below do not depend on where each one sits
    // in the sheet.
    QStringList texts;
    for (QLabel *label : sheet->findChildren<QLabel *>()) {
        texts.append(label->text());
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("Do preklica s strani skrbnika")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Samo ogled")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Sever")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Dostop se znova preveri ob odprtju projekta.")));
    saveGalleryImage(renderWithPopup(window, sheet), QStringLiteral("shared_access_sheet"),
        QStringLiteral("teams"));
    sheet->findChild<QAbstractButton *>(QStringLiteral("shared-project-access-done"))->click();
    settle();
    // The panel gives no sheet once it has been closed, so a later opening starts from nothing.
    EXPECT_FALSE(panel->accessSheet());
}

TEST_F(PanelTest, PicturesShowWithTheirCountAndGoWithAnError)
{
    loader.pictured = { QStringLiteral("hisa") };
    ViewerSharedProjectsPanelInputs in = inputs();
    panel->setInputs(in);
    // Waits for the condition instead of a fixed number of event rounds, because a picture need
    // not be in place when setInputs() returns.
    ASSERT_TRUE(runUntil([&] { return panel->card(kHisaNorth)->picture()->hasPicture(); }));
    EXPECT_EQ(panel->card(kHisaNorth)->picture()->picture().width(), 720);
    EXPECT_TRUE(shown(QStringLiteral("shared-project-preview-") + kHisaNorth));
    EXPECT_EQ(textOf(QStringLiteral("shared-project-count-") + kHisaNorth), QStringLiteral("7"));
    EXPECT_FALSE(shown(QStringLiteral("shared-project-preview-") + kBlok));
    EXPECT_TRUE(panel->card(kBlok)->picture()->placeholder()->isVisibleTo(&window));
    // One request for each of the three cards, including "blok", which got no picture.
    EXPECT_EQ(loader.loads, 3);

    // The refresh icon forgets the attempts; the reloaded list is asked for again.
    shown<QToolButton>(QStringLiteral("home-team-refresh"))->click();
    EXPECT_EQ(refreshed, 1);
    EXPECT_TRUE(panel->card(kHisaNorth)->picture()->hasPicture());
    // Building the list from its own iterators gives a separate list with equal contents, which
    // counts as reloaded. Passing the old one would start no pass; this one asks for all three
    // again, 3 + 3 = 6.
    in.projects = QList<ViewerTeamSharedProject>(in.projects.begin(), in.projects.end());
    panel->setInputs(in);
    EXPECT_EQ(loader.loads, 6);

    in.error = QStringLiteral("Ekipe trenutno ni mogoče osvežiti.");
    panel->setInputs(in);
    settle();
    EXPECT_FALSE(panel->card(kHisaNorth)->picture()->hasPicture());
    // Both layers are checked: the card has dropped its picture and the panel's store of previews
    // is empty too.
    EXPECT_TRUE(panel->previews().previews().isEmpty());
}

TEST_F(PanelTest, TheFocusShowsOneTeamAndTheWayBack)
{
    ViewerSharedProjectsPanelInputs in = inputs();
    int showAll = 0;
    in.onShowAll = [&] { ++showAll; };
    in.focusedTeamId = QStringLiteral("t2");
    panel->setInputs(in);
    settle();
    ASSERT_TRUE(shown(QStringLiteral("home-team-focus")));
    QStringList focusTexts;
    for (QLabel *label : shown(QStringLiteral("home-team-focus"))->findChildren<QLabel *>()) {
        focusTexts.append(label->text());
    }
    EXPECT_TRUE(focusTexts.contains(QStringLiteral("Izbrana ekipa: Jug")));
    ASSERT_EQ(panel->groups().size(), 1);
    EXPECT_EQ(panel->groups()[0].teamId, QStringLiteral("t2"));
    // Cards of the other team do not exist while one team is in focus; they are not just hidden.
    EXPECT_FALSE(panel->card(kBlok));
    shown<QAbstractButton>(QStringLiteral("home-team-clear-focus"))->click();
    EXPECT_EQ(showAll, 1);

    // The team comes into the overview in the same step. It has no projects, and the text is the
    // one for a focused team, not the one for a user without any team.
    in.focusedTeamId = QStringLiteral("t3");
    in.overview->teams.append(
        { QStringLiteral("t3"), QStringLiteral("Vzhod"), ViewerTeamRole::member });
    panel->setInputs(in);
    EXPECT_EQ(textOf(QStringLiteral("home-team-empty")),
        QStringLiteral("V tej ekipi trenutno nimaš dodeljenih projektov."));
}

TEST_F(PanelTest, Gallery)
{
    loader.pictured = { QStringLiteral("hisa") };
    ViewerSharedProjectsPanelInputs in = inputs();
    in.expanded = false;
    panel->setInputs(in);
    settle();
    saveGallery(window, QStringLiteral("shared_panel_collapsed"), QStringLiteral("teams"));

    in.expanded = true;
    in.notifications.newProjects = { QStringLiteral("owner-1/hisa") };
    in.notifications.updatedProjects = { QStringLiteral("owner-1/blok") };
    // A fourth project is added so that the picture shows a veiled card without a preview beside
    // the cards with one.
    in.projects.append(sharedProjectOf(QStringLiteral("t2"), QStringLiteral("Jug"),
        QStringLiteral("vrt"), QStringLiteral("Vrtec Sonček"), 1'741'170'100));
    in.openingKey = QStringLiteral("t2/owner-1/vrt");
    panel->setInputs(in);
    // Without this wait the saved image could still show placeholders.
    ASSERT_TRUE(runUntil([&] { return panel->card(kHisaNorth)->picture()->hasPicture(); }));
    settle();
    saveGallery(window, QStringLiteral("shared_panel_cards"), QStringLiteral("teams"));

    in.openingKey.reset();
    in.focusedTeamId = QStringLiteral("t1");
    panel->setInputs(in);
    settle();
    saveGallery(window, QStringLiteral("shared_panel_focused"), QStringLiteral("teams"));

    ViewerSharedProjectsPanelInputs empty = inputs();
    empty.projects = {};
    empty.overview = ViewerTeamOverview{ {}, { pendingInvitation(QStringLiteral("Sever")) } };
    panel->setInputs(empty);
    settle();
    saveGallery(window, QStringLiteral("shared_panel_no_team"), QStringLiteral("teams"));
    // With the teams back but no projects, the panel shows a different empty state from the one
    // without a team above.
    empty.overview = inputs().overview;
    panel->setInputs(empty);
    settle();
    saveGallery(window, QStringLiteral("shared_panel_empty"), QStringLiteral("teams"));
    empty.loading = true;
    panel->setInputs(empty);
    settle();
    saveGallery(window, QStringLiteral("shared_panel_loading"), QStringLiteral("teams"));
    // The states build on the same variable, so loading is switched off before the error is set;
    // otherwise the last picture would mix the two.
    empty.loading = false;
    empty.error =
        QStringLiteral("Ekipe trenutno ni mogoče osvežiti. Preveri povezavo in poskusi znova.");
    panel->setInputs(empty);
    settle();
    saveGallery(window, QStringLiteral("shared_panel_error"), QStringLiteral("teams"));
}

} // namespace korvane::viewer_shared_projects_panel_test
