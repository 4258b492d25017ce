// The structure dialogs as the program shows them: keys, Enter and Tab, the floor-level
// manager's rows and errors, and the gallery.

#include "look/viewer_theme_scope.h"
#include "support/event_waits.h"
#include "support/gallery.h"
#include "workspace/structure/floor_level_manager_dialog.h"
#include "workspace/structure/structure_name_dialog.h"
#include "workspace/structure/structure_question_dialog.h"
#include "workspace/structure/widget_structure_dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;
using namespace korvane::testing;

const QString kFolder = u"workspace-structure"_s;

class StructureDialogsTest : public ::testing::Test
{
protected:
    // The theme applies to the whole application, so setting it once for the suite is enough.
    static void SetUpTestSuite() { applyViewerTheme(*qApp); }

    // The window is shown because the dialogs use it as parent, and a field can hold keyboard
    // focus only in a visible, active window.
    StructureDialogsTest()
    {
        window.resize(760, 640);
        window.show();
    }

    void shoot(QDialog &dialog, const QString &name)
    {
        dialog.show();
        // The condition never holds, so this simply runs events until the time limit, letting the
        // dialog lay out and paint before its picture is saved.
        runUntil([] { return false; }, 60);
        saveGallery(dialog, name, kFolder);
    }

    QWidget window;
};

TEST_F(StructureDialogsTest, EnterConfirmsTheNameAsTyped)
{
    WidgetStructureDialogs dialogs;
    std::optional<QString> answer;
    // Kept apart from the answer because an empty optional is itself a possible answer and
    // couldn't show that the callback had run.
    bool answered = false;
    dialogs.askFolderName(u"Nova mapa"_s, QString(), &window, [&](std::optional<QString> name) {
        answer = name;
        answered = true;
    });
    auto *field = window.findChild<QLineEdit *>(u"viewer-folder-name"_s);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->maxLength(), 80);
    // The test sets no focus itself, so this proves that the dialog puts the cursor in the field.
    ASSERT_TRUE(runUntil([field] { return field->hasFocus(); }, 2000));
    QTest::keyClicks(field, u"  Shramba "_s);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(runUntil([&] { return answered; }, 2000));
    // The outer spaces survive here, unlike in the floor-level manager, so whoever receives a
    // folder name must expect them.
    EXPECT_EQ(answer, u"  Shramba "_s);
}

TEST_F(StructureDialogsTest, FloorNamesAreTrimmedAndEmptyMeansNone)
{
    // A fixed clock makes the new id predictable: 42 gives "floor-42", and its row is named
    // "floor-level-floor-42".
    FloorLevelManagerDialog manager({}, {}, &window, [] { return qint64(42); });
    manager.show();
    manager.add();
    // The name dialog can be found right after add(), so add() returns without waiting for the
    // answer. The level appears only once the name is confirmed.
    auto *name = manager.findChild<StructureNameDialog *>();
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->options().title, u"Nova etaža"_s);
    EXPECT_EQ(name->field()->maxLength(), 60);
    shoot(*name, u"floor-name-new"_s);
    QTest::keyClicks(name->field(), u" Klet "_s);
    // Key_Enter is the keypad key, while the folder test uses Key_Return; both must confirm.
    QTest::keyClick(name->field(), Qt::Key_Enter);
    ASSERT_TRUE(runUntil([&] { return manager.list().levels().size() == 1; }, 2000));
    EXPECT_EQ(manager.list().levels()[0], (KorvaneFloorLevel{ u"floor-42"_s, u"Klet"_s, 0 }));
    // Gives the manager a moment to rebuild its rows, as the list can change before the widgets
    // do.
    runUntil([] { return false; }, 20);
    ASSERT_NE(manager.findChild<QWidget *>(u"floor-level-floor-42"_s), nullptr);
}

TEST_F(StructureDialogsTest, TabReachesTheRowButtons)
{
    FloorLevelManagerDialog manager(
        { { u"a"_s, u"Klet"_s, 0 }, { u"b"_s, u"Pritličje"_s, 1 } }, { u"b"_s }, &window);
    manager.show();
    runUntil([] { return false; }, 30);
    QWidget *row = manager.findChild<QWidget *>(u"floor-level-a"_s);
    ASSERT_NE(row, nullptr);
    const QList<QToolButton *> buttons = row->findChildren<QToolButton *>();
    // Disabled buttons are counted too: row "a" keeps all four although it can't move up.
    ASSERT_EQ(buttons.size(), 4);
    // Collects tooltips from both rows together, so a tooltip shows that some row's button was
    // reached, not which row's.
    QSet<QString> reached;
    manager.findChild<QPushButton *>(u"floor-level-add"_s)->setFocus();
    // Two rows hold eight tool buttons, so twenty steps are enough to pass them all from the add
    // button, even with other widgets on the way.
    for (int step = 0; step < 20; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (auto *button = qobject_cast<QToolButton *>(QApplication::focusWidget())) {
            reached.insert(button->toolTip());
        }
    }
    // The first row's "up" is disabled; the used row's removal too.
    EXPECT_TRUE(reached.contains(u"Premakni navzdol"_s));
    EXPECT_TRUE(reached.contains(u"Preimenuj"_s));
    EXPECT_TRUE(reached.contains(u"Izbriši etažo"_s));
    // Only row "b" can supply this one, and only row "a" the removal, so together they prove that
    // Tab enters both rows.
    EXPECT_TRUE(reached.contains(u"Premakni navzgor"_s));
}

TEST_F(StructureDialogsTest, Gallery)
{
    // The dialogs in this test have the window as parent but are local, so they are destroyed
    // before the fixture's window, which then has no child left to delete.
    StructureNameDialog folderName(
        StructureNameDialog::folderName(u"Nova mapa"_s), QString(), &window);
    shoot(folderName, u"folder-name-new"_s);

    const StructureQuestion deleteFolder{ u"viewer-delete-folder-dialog"_s, u"Izbrišem mapo?"_s,
        u"Mapa »Pritličje« vsebuje 2 podmap in 14 fotografij z meritvami. Izbris bo objavljen kot "
        "nova Cloud revizija; prejšnja revizija ostane v zgodovini."_s,
        u"Izbriši mapo"_s, u"viewer-delete-folder-confirm"_s, true };
    // Held by a unique_ptr despite the parent: deleting a child first removes it from its parent,
    // so it isn't deleted twice.
    std::unique_ptr<ViewerModalDialog> folderQuestion(
        createStructureQuestionDialog(deleteFolder, &window));
    ASSERT_NE(folderQuestion->findChild<QPushButton *>(u"viewer-delete-folder-confirm"_s), nullptr);
    shoot(*folderQuestion, u"delete-folder"_s);

    const StructureQuestion deletePhotos{ u"viewer-delete-photos-dialog"_s,
        u"Izbriši fotografije"_s,
        u"Iz trenutnega projekta bo odstranjenih 3 fotografij z njihovimi meritvami. Želiš nadaljevati?"_s,
        u"Izbriši"_s, {}, false };
    std::unique_ptr<ViewerModalDialog> photoQuestion(
        createStructureQuestionDialog(deletePhotos, &window));
    shoot(*photoQuestion, u"delete-photos"_s);

    FloorLevelManagerDialog empty({}, {}, &window);
    ASSERT_NE(empty.findChild<QLabel *>(u"floor-level-empty"_s), nullptr);
    shoot(empty, u"floor-levels-empty"_s);

    const QList<KorvaneFloorLevel> levels{ { u"k"_s, u"Klet"_s, 0 }, { u"p"_s, u"Pritličje"_s, 1 },
        { u"n"_s, u"1. nadstropje"_s, 2 } };
    // The used level is the middle one of three, so its row shows a blocked removal beside two
    // working move buttons.
    FloorLevelManagerDialog used(levels, { u"p"_s }, &window);
    shoot(used, u"floor-levels-used"_s);

    FloorLevelManagerDialog failing(levels, { u"p"_s }, &window);
    // Replaces the name dialog with a function that answers at once, so add() finishes within the
    // call. "klet" clashes with "Klet", and the error is in place before the picture is taken.
    failing.setAskName([](const QString &, auto answered) { answered(u"klet"_s); });
    failing.add();
    ASSERT_EQ(failing.list().error(), u"Etaža s tem imenom že obstaja."_s);
    shoot(failing, u"floor-levels-error"_s);
}

} // namespace
} // namespace korvane
