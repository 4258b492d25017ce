/*
 * Checks the local library section of the home screen, from its plain rules to its cards. The rule
 * tests call the formatting, ordering and filtering functions directly, with no widget. The widget
 * tests create real files in a temporary folder, feed them to one section through show(), and look
 * cards up again by path after each rebuild. What the cards trigger lands in two lists of paths,
 * so a test can tell both that an action ran and that another did not.
 */
#include "home/local_library_section.h"

#include "home/library_origin_chip.h"
#include "home/local_empty_card.h"
#include "home/recent_file_card.h"
#include "home_fixtures.h"
#include "library/viewer_library_project_card.h"
#include "look/accessibility_settings.h"
#include "look/viewer_theme_scope.h"
#include "support/event_waits.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;

// Builds a record opened `minutes` after 09:07 local time on 5 March 2025, so minutes = 1 reads
// "05.03.2025 09:08". No time zone is given, which keeps the expected texts the same on machines
// in different zones.
ViewerRecentFile recentFile(const QString &path, const QString &name, int minutes = 0)
{
    ViewerRecentFile file;
    file.path = path;
    file.displayName = name;
    file.lastOpenedAt =
        Instant::fromDateTime(QDateTime(QDate(2025, 3, 5), QTime(9, 7)).addSecs(minutes * 60));
    return file;
}

class LocalSectionTest : public home_testing::HomeWidgetTest
{
protected:
    // Deleting a null section is harmless, so tests that never call show() need nothing special.
    void dropWidgets() override { delete section; }

    // Creates a one-byte file in the test's folder and returns its path. The content is no valid
    // project or picture; the tests using it need the file only to exist.
    QString touch(const QString &name)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        return path;
    }

    // Creates the section on the first call and reuses it afterwards, so a second call tests a
    // rebuild of the same widget. The callbacks capture the fixture, which outlives the section
    // because dropWidgets() deletes it during TearDown.
    void show(const QList<ViewerRecentFile> &files, int width = 900)
    {
        if (!section) {
            section = new LocalLibrarySection;
        }
        LocalLibrarySectionInputs inputs;
        inputs.expanded = true;
        inputs.files = files;
        inputs.openPath = [this](const QString &path) { opened.append(path); };
        inputs.toggleFavorite = [this](const QString &path) { starred.append(path); };
        // The chooser has no path to record, so a fixed word marks it in the same list.
        inputs.chooseFile = [this] { opened.append(u"chooser"_s); };
        section->setInputs(inputs);
        section->resize(width, 400);
        section->show();
        QApplication::processEvents();
    }

    // Returns null when no card has the path. Look the card up again after new inputs, since a
    // rebuild may delete the one returned before.
    RecentFileCard *cardOf(const QString &path) const
    {
        for (RecentFileCard *card : section->cards()) {
            if (card->file().path == path) {
                return card;
            }
        }
        return nullptr;
    }

    QTemporaryDir folder;
    LocalLibrarySection *section = nullptr;
    QStringList opened;
    QStringList starred;
};

TEST(LocalLibraryRules, TimesReadDayMonthYearHourMinute)
{
    const Instant march = Instant::fromDateTime(QDateTime(QDate(2025, 3, 5), QTime(9, 7)));
    EXPECT_EQ(formatTimestamp(march), u"05.03.2025 09:07"_s);
}

TEST(LocalLibraryRules, TheInboxFileLeadsEvenByNameDescending)
{
    // The name with a leading space is the inbox, and it comes first although descending order
    // would put Vila ahead of it. The two Vila records share name and time, so the path decides:
    // /b precedes /v, the reverse of their input order.
    const QList<ViewerRecentFile> files = { recentFile(u"/a"_s, u"Atelje"_s, 3),
        recentFile(u"/n"_s, u" Neurejeno"_s, 1), recentFile(u"/v"_s, u"Vila"_s, 2),
        recentFile(u"/b"_s, u"Vila"_s, 2) };
    QStringList paths;
    for (const ViewerRecentFile &file :
        orderedRecentFiles(ViewerProjectSort::nameDescending, files)) {
        paths.append(file.path);
    }
    EXPECT_EQ(paths, QStringList({ u"/n"_s, u"/b"_s, u"/v"_s, u"/a"_s }));
}

// With the account "ana", the local file and her own copy remain and the copy of "bor" drops out.
// With no account nothing is filtered.
TEST(LocalLibraryRules, AnotherAccountsCloudCopyIsHiddenWhileSignedIn)
{
    ViewerRecentFile local = recentFile(u"/l"_s, u"Lokalno"_s);
    ViewerRecentFile mine = recentFile(u"/m"_s, u"Moja"_s);
    mine.origin = ViewerRecentFileOrigin::korvaneCloud;
    mine.cloudOwnerId = u"ana"_s;
    ViewerRecentFile theirs = recentFile(u"/t"_s, u"Tuja"_s);
    theirs.origin = ViewerRecentFileOrigin::korvaneCloud;
    theirs.cloudOwnerId = u"bor"_s;
    const QList<ViewerRecentFile> all = { local, mine, theirs };
    EXPECT_EQ(recentFilesShown(all, u"ana"_s), QList<ViewerRecentFile>({ local, mine }));
    EXPECT_EQ(recentFilesShown(all, std::nullopt), all) << "signed out every file is listed";
}

TEST_F(LocalSectionTest, AMissingFileTakesNoClickButItsStarStillWorks)
{
    const QString kept = touch(u"hisa.korvane"_s);
    const QString gone = touch(u"vila.korvane"_s);
    show({ recentFile(kept, u"Hiša"_s, 2), recentFile(gone, u"Vila"_s, 1) });
    ASSERT_NE(cardOf(gone), nullptr);
    EXPECT_EQ(cardOf(gone)->lastLine(), u"05.03.2025 09:08"_s);
    QFile::remove(gone);
    // The same records are passed again; only the disk has changed, so any difference in the card
    // comes from looking at the file anew.
    show({ recentFile(kept, u"Hiša"_s, 2), recentFile(gone, u"Vila"_s, 1) }); // the next rebuild
    RecentFileCard *missing = cardOf(gone);
    EXPECT_EQ(missing->lastLine(), u"Datoteka ni več na voljo"_s);
    EXPECT_FALSE(missing->fileExists());
    EXPECT_FALSE(missing->card()->isTappable());
    // The Return key stands for a click on the tap area. The same event goes to the missing card
    // first and to the kept one later.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(missing->card()->tapArea(), &enter);
    missing->favoriteButton()->click();
    EXPECT_EQ(starred, QStringList({ gone }));
    EXPECT_EQ(missing->favoriteButton()->objectName(), u"recent-favorite-"_s + gone);
    EXPECT_EQ(missing->favoriteButton()->toolTip(), u"Dodaj med priljubljene"_s);

    QApplication::sendEvent(cardOf(kept)->card()->tapArea(), &enter);
    // Exactly one entry also proves that the key sent to the missing card opened nothing.
    EXPECT_EQ(opened, QStringList({ kept }));
}

// Opening a file or starring it gives the section new inputs at once, as the page does when it
// records the opening or the star: the card is given new inputs or, no longer listed, deleted,
// while the action it ran, and the path it was handed, still run.
TEST_F(LocalSectionTest, ACardsActionKeepsItsPathWhileTheSectionChangesUnderIt)
{
    const QString hisa = touch(u"hisa.korvane"_s);
    const QString vila = touch(u"vila.korvane"_s);
    const struct
    {
        const char *name;
        bool star;
        bool listed;
    } rows[] = {
        { "opened, then listed again", false, true },
        { "opened, then no longer listed", false, false },
        { "starred, then listed again", true, true },
        { "starred, then no longer listed", true, false },
    };
    // On the test's stack: the actions reach it through a pointer copied at their entry, since
    // their closures may be what the change frees.
    struct Probe
    {
        LocalLibrarySection *section = nullptr;
        LocalLibrarySectionInputs next;
        // Expires once the last closure holding the witness is destroyed, which shows whether the
        // running action is still alive.
        std::weak_ptr<int> watched;
        bool held = false;
        QString seen;
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        show({ recentFile(hisa, u"Hiša"_s, 2), recentFile(vila, u"Vila"_s, 1) });
        Probe probe;
        probe.section = section;
        probe.next.expanded = true;
        probe.next.files = { recentFile(vila, u"Vila"_s, 1) };
        if (row.listed) {
            // Builds an equal path as a separate string, so the new record does not share its text
            // with the one the card was given.
            probe.next.files.prepend(
                recentFile(QDir(folder.path()).filePath(u"hisa.korvane"_s), u"Hiša"_s, 3));
        }
        auto witness = std::make_shared<int>(0);
        probe.watched = witness;
        Probe *shared = &probe;
        std::function<void(const QString &)> action = [shared, witness](const QString &path) {
            Probe *at = shared;
            at->section->setInputs(at->next);
            at->held = !at->watched.expired();
            // Read only after the inputs were replaced: a path referring into the old card or its
            // record would no longer be valid here.
            at->seen = path;
        };
        // From here on the witness lives only through copies of the closure.
        witness.reset();
        LocalLibrarySectionInputs inputs;
        inputs.expanded = true;
        inputs.files = { recentFile(hisa, u"Hiša"_s, 2), recentFile(vila, u"Vila"_s, 1) };
        (row.star ? inputs.toggleFavorite : inputs.openPath) = std::move(action);
        // Moved, because a copy of the closure left in the test would keep the witness alive by
        // itself and make `held` true regardless.
        section->setInputs(std::move(inputs));
        RecentFileCard *card = cardOf(hisa);
        ASSERT_NE(card, nullptr);
        if (row.star) {
            card->favoriteButton()->click();
        } else {
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(card->card()->tapArea(), &enter);
        }
        EXPECT_EQ(probe.seen, hisa);
        EXPECT_TRUE(probe.held) << "the running action was destroyed with the section's inputs";
        // Searches the section again, since `card` may have been deleted by the action.
        EXPECT_EQ(cardOf(hisa) != nullptr, row.listed);
        QApplication::processEvents();
    }
}

TEST_F(LocalSectionTest, ADeletedThumbnailLeavesThePhotoSignAndTheClick)
{
    const QString file = touch(u"hisa.korvane"_s);
    const QString thumbnail = touch(u"hisa.png"_s);
    ViewerRecentFile recent = recentFile(file, u"Hiša"_s);
    recent.thumbnailPath = thumbnail;
    recent.isFavorite = true;
    recent.origin = ViewerRecentFileOrigin::korvaneCloud;
    show({ recent });
    // Holds although the file contains just "x", so this answer does not depend on a picture that
    // can be decoded.
    EXPECT_TRUE(cardOf(file)->showsThumbnail());
    EXPECT_EQ(cardOf(file)->favoriteButton()->toolTip(), u"Odstrani iz priljubljenih"_s);
    EXPECT_EQ(cardOf(file)->chip()->text(), u"CLOUD KOPIJA"_s);
    QFile::remove(thumbnail);
    show({ recent });
    EXPECT_FALSE(cardOf(file)->showsThumbnail());
    EXPECT_TRUE(cardOf(file)->card()->isTappable());
    recent.origin = ViewerRecentFileOrigin::local;
    show({ recent });
    EXPECT_EQ(cardOf(file)->chip()->text(), u"LOKALNO"_s);
}

TEST_F(LocalSectionTest, TheEmptyCardStandsSideBySideFrom480Pixels)
{
    show({}, 900);
    EXPECT_TRUE(section->emptyCard()->isVisible());
    EXPECT_FALSE(section->list()->isVisible());
    // 480 is the first width with the side-by-side layout and 479 the last without it, so the pair
    // pins the limit from both sides.
    for (const auto &[width, sideBySide] : { std::pair(480, true), std::pair(479, false) }) {
        SCOPED_TRACE(width);
        LocalEmptyCard card(new QPushButton(u"Izberi datoteko"_s));
        card.resize(width, 120);
        card.show();
        QApplication::processEvents();
        EXPECT_EQ(card.isSideBySide(), sideBySide);
    }
}

} // namespace
} // namespace korvane
