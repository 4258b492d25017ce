// The connection dialog: its two modes, the entries it offers and preselects, its texts, the
// keys, and the gallery.
#include "bridge/page/viewer_tarnel_connection_dialog.h"
#include "look/viewer_dropdown_button_form_field.h"
#include "look/viewer_theme_scope.h"
#include "support/gallery.h"
#include "support/tarnel_request_builder.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace korvane::viewer_tarnel_connection_dialog_test {
namespace {

using namespace Qt::StringLiterals;
using testing::TarnelRequestBuilder;

// Only the id and the name are set; the other fields keep what default construction gives them, so
// a test that needs more has to set it on the returned value.
ViewerCloudProject project(const QString &id, const QString &name)
{
    ViewerCloudProject made;
    made.projectId = id;
    made.projectName = name;
    return made;
}

// The builder comes by value, so a chained temporary and the const builder held in a gallery case
// can both be passed. The request is parsed from JSON instead of being filled in field by field.
ViewerTarnelRequest requestOf(TarnelRequestBuilder builder)
{
    return ViewerTarnelRequest::fromJson(builder.json());
}

// The order of the entries is kept, so comparing the result checks their sequence as well as their
// membership.
QStringList valuesOf(const QList<ViewerDropdownItem> &items)
{
    QStringList values;
    for (const ViewerDropdownItem &item : items) {
        values << item.value.toString();
    }
    return values;
}

// A missing label and a hidden one both give an empty string, so an empty result means only that
// the user sees no such text. The test asks isHidden and not isVisible because the dialogs it
// reads are never shown there: a label inside an unshown dialog is not visible, yet need not be
// hidden.
QString textOf(const QWidget &dialog, const QString &name)
{
    const auto *label = dialog.findChild<QLabel *>(name);
    return label && !label->isHidden() ? label->text() : QString();
}

class ViewerTarnelConnectionDialogTest : public ::testing::Test
{
protected:
    // The theme goes on the application once for the whole suite. It dereferences qApp, so a
    // QApplication must exist before the suite starts.
    static void SetUpTestSuite() { applyViewerTheme(*qApp); }

    void SetUp() override
    {
        window.resize(960, 720);
        window.setAutoFillBackground(true);
        window.show();
    }

    // Parent of every dialog in these tests. A dialog on a test's stack is destroyed before this
    // member, which takes it out of the child list in time; the window would otherwise delete an
    // object it does not own.
    QWidget window;
};

// A project is preselected only if exactly one name matches the request's "Hiša Novak", ignoring
// letter case and surrounding blanks. Two matches are as good as none: the user has to decide.
TEST_F(ViewerTarnelConnectionDialogTest, LinkModePreselectsTheOneProjectNamedLikeTheRequest)
{
    struct Case
    {
        const char *name;
        QList<ViewerCloudProject> projects;
        // The project id expected to be selected at once, or nullopt when the choice stays open
        // and the confirm button must be disabled.
        std::optional<QString> preselected;
    };
    // In the first case "  hiša NOVAK " matches after trimming and case folding, so "b" is chosen
    // although it is not the first project. The last case has no projects at all and still offers
    // the entry for a new one.
    const Case cases[] = {
        { "one named alike", { project(u"a"_s, u"Druga"_s), project(u"b"_s, u"  hiša NOVAK "_s) },
            u"b"_s },
        { "two named alike", { project(u"a"_s, u"Hiša Novak"_s), project(u"b"_s, u"hiša novak"_s) },
            std::nullopt },
        { "none named alike", { project(u"a"_s, u"Druga"_s) }, std::nullopt },
        { "none offered", {}, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ViewerTarnelConnectionDialog dialog(
            requestOf(TarnelRequestBuilder::valid("connect")), c.projects, &window);
        EXPECT_EQ(dialog.selectedProjectId(), c.preselected);
        EXPECT_EQ(dialog.confirmButton()->isEnabled(), c.preselected.has_value());
        // Link mode puts "new" first and then the projects in the order they were given; a match
        // changes the selection, not the order.
        QStringList values{ u"new"_s };
        for (const ViewerCloudProject &offered : c.projects) {
            values << offered.projectId;
        }
        EXPECT_EQ(valuesOf(dialog.entries()), values);
        EXPECT_EQ(dialog.entries().first().text, u"Ustvari nov projekt"_s);
        // With nothing selected the field's value must read as an empty string, so the field and
        // selectedProjectId agree in both situations.
        EXPECT_EQ(dialog.projectField()->value().toString(), c.preselected.value_or(QString()));
    }
}

// Three dialogs over the same two projects: plain link mode, link mode asked for by the project
// overview, and retarget mode. The selection is changed on the living dialog, so the texts have to
// follow it and cannot be fixed at construction.
TEST_F(ViewerTarnelConnectionDialogTest, TitlesTextsAndTheConsequenceFollowTheModeAndSelection)
{
    // The consequence of choosing an existing project; link and retarget mode must show the same
    // wording.
    const QString existing = u"Ob potrditvi se prostori z enakim imenom, ki je enolično v obeh "
                             "projektih, povežejo z obstoječimi. Ostali prostori iz Tarnela se "
                             "dodajo. Ta povezava dovoli nadaljnje samodejno usklajevanje imen "
                             "in novih prostorov."_s;
    const QList<ViewerCloudProject> projects{ project(u"project-1"_s, u"Linked"_s),
        project(u"project-2"_s, u"Other"_s) };
    {
        ViewerTarnelConnectionDialog dialog(
            requestOf(TarnelRequestBuilder::valid("connect")), projects, &window);
        EXPECT_EQ(dialog.options().title, u"Poveži projekt s Tarnelom"_s);
        EXPECT_EQ(dialog.confirmButton()->text(), u"Poveži in uskladi"_s);
        EXPECT_EQ(textOf(dialog, u"tarnel-korvane-project-name"_s), u"Hiša Novak"_s);
        EXPECT_EQ(textOf(dialog, u"tarnel-korvane-explanation"_s),
            u"Projekt povežeš enkrat. Nato se prostori in tlorisi iz Tarnela usklajujejo "
            "samodejno. Obstoječe fotografije in meritve ostanejo ohranjene."_s);
        // Neither project is called "Hiša Novak", so nothing is preselected and there is no
        // consequence to tell yet.
        EXPECT_EQ(textOf(dialog, u"tarnel-korvane-consequence"_s), QString());
        EXPECT_EQ(textOf(dialog, u"tarnel-korvane-rooms-title"_s), u"Prostori (2):"_s);
        EXPECT_EQ(textOf(dialog, u"tarnel-korvane-rooms"_s), u"Prostor 1 · Prostor 2"_s);
        dialog.select(u"new"_s);
        EXPECT_EQ(textOf(dialog, u"tarnel-korvane-consequence"_s),
            u"Ta povezava dovoli samodejno dodajanje novih prostorov in usklajevanje imen iz "
            "Tarnela."_s);
        dialog.select(u"project-2"_s);
        EXPECT_EQ(textOf(dialog, u"tarnel-korvane-consequence"_s), existing);
        // The identity line belongs to retarget mode; selecting an existing project in link mode
        // leaves it empty.
        EXPECT_EQ(textOf(dialog, u"tarnel-korvane-selected-identity"_s), QString());
        const auto *field =
            dialog.findChild<ViewerDropdownButtonFormField *>(u"tarnel-korvane-project-choice"_s);
        EXPECT_EQ(field, dialog.projectField());
    }
    {
        // The projectOverview flag keeps link mode but changes the title and the confirm button's
        // text.
        ViewerTarnelConnectionDialog dialog(
            requestOf(TarnelRequestBuilder::valid("connect").with("projectOverview", true)),
            projects, &window);
        EXPECT_EQ(dialog.options().title, u"Odpri projekt v Korvaneu"_s);
        EXPECT_EQ(dialog.confirmButton()->text(), u"Poveži in odpri"_s);
    }
    {
        // The linked project is left out by its identity: "project-1" is missing from the entries,
        // and only "project-2" remains of the two.
        ViewerTarnelConnectionDialog dialog(
            requestOf(
                TarnelRequestBuilder::valid("retarget").with("projectName", "Linked").withRooms(0)),
            projects, &window);
        EXPECT_TRUE(dialog.isRetarget());
        EXPECT_EQ(dialog.options().title, u"Spremeni povezani projekt Korvane"_s);
        EXPECT_EQ(dialog.confirmButton()->text(), u"Potrdi spremembo povezave"_s);
        EXPECT_EQ(textOf(dialog, u"tarnel-korvane-explanation"_s),
            u"Izberi drug obstoječi lastni projekt Korvane za nadaljnje usklajevanje s "
            "Tarnelom. Fotografije in meritve ostanejo ohranjene v svojih projektih."_s);
        // Never "new" nor the project linked now, whatever its name; nothing preselected.
        EXPECT_EQ(valuesOf(dialog.entries()), QStringList{ u"project-2"_s });
        // In retarget mode the entry's text carries the project id after the name.
        EXPECT_EQ(dialog.entries().first().text, u"Other · project-2"_s);
        EXPECT_EQ(dialog.selectedProjectId(), std::nullopt);
        // Selecting a value that is not among the entries is ignored. Both calls must leave the
        // selection empty and the confirm button disabled, so a retarget can neither create a
        // project nor pick the current one again.
        dialog.select(u"new"_s);
        dialog.select(u"project-1"_s);
        EXPECT_EQ(dialog.selectedProjectId(), std::nullopt);
        EXPECT_FALSE(dialog.confirmButton()->isEnabled());
        dialog.select(u"project-2"_s);
        EXPECT_EQ(textOf(dialog, u"tarnel-korvane-selected-identity"_s),
            u"Identiteta izbranega projekta: project-2"_s);
        EXPECT_EQ(textOf(dialog, u"tarnel-korvane-consequence"_s), existing);
        // A request without rooms shows no room list.
        EXPECT_EQ(dialog.findChild<QLabel *>(u"tarnel-korvane-rooms-title"_s), nullptr);
        EXPECT_EQ(dialog.findChild<QLabel *>(u"tarnel-korvane-rooms"_s), nullptr);
    }
}

// Runs the dialog through chooseTarnelConnection and checks what its future delivers for each way
// of closing it.
TEST_F(ViewerTarnelConnectionDialogTest, ClosesWithTheChoiceOrWithoutOne)
{
    enum class Close { confirmNew, confirmExisting, cancel, escape, enterUnselected };
    const QList<ViewerCloudProject> projects{ project(u"p1"_s, u"Druga"_s) };
    // A choice without an id stands for a new project, a choice with an id for that existing
    // project, and nullopt for leaving without a decision.
    const std::pair<Close, std::optional<ViewerTarnelConnectionChoice>> cases[] = {
        { Close::confirmNew, ViewerTarnelConnectionChoice{} },
        { Close::confirmExisting, ViewerTarnelConnectionChoice{ u"p1"_s } },
        { Close::cancel, std::nullopt },
        { Close::escape, std::nullopt },
        { Close::enterUnselected, std::nullopt },
    };
    for (const auto &[close, expected] : cases) {
        SCOPED_TRACE(int(close));
        QFuture<std::optional<ViewerTarnelConnectionChoice>> chosen = chooseTarnelConnection(
            requestOf(TarnelRequestBuilder::valid("connect")), projects, &window);
        // The future is returned while the dialog is still open, so the test reaches the dialog as
        // a child of the window. This relies on there being one dialog at a time, which the end of
        // each round makes sure of.
        auto *dialog = window.findChild<ViewerTarnelConnectionDialog *>();
        ASSERT_NE(dialog, nullptr);
        // The key goes straight to the dialog, whichever widget has the focus, and is handled
        // before sendEvent returns.
        const auto press = [&](Qt::Key key) {
            QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(dialog, &event);
        };
        switch (close) {
        case Close::confirmNew:
            dialog->select(u"new"_s);
            press(Qt::Key_Return);
            break;
        case Close::confirmExisting:
            dialog->select(u"p1"_s);
            dialog->confirmButton()->click();
            break;
        case Close::cancel:
            dialog->cancelButton()->click();
            break;
        case Close::escape:
            press(Qt::Key_Escape);
            break;
        case Close::enterUnselected:
            press(Qt::Key_Enter); // nothing selected: Enter does nothing
            // Without this check an Enter that closed the dialog with nullopt would pass
            // unnoticed, since the cancel click below gives the same result.
            ASSERT_FALSE(chosen.isFinished());
            dialog->cancelButton()->click();
            break;
        }
        // This has to be an ASSERT: result() waits for an unfinished future, so going on would
        // hang the test.
        ASSERT_TRUE(chosen.isFinished());
        EXPECT_EQ(chosen.result(), expected);
        // No event loop runs here, so deferred deletions are carried out by hand. Otherwise the
        // closed dialog would still be a child of the window, and the next round could find it
        // instead of the new one.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(window.findChild<ViewerTarnelConnectionDialog *>(), nullptr);
    }
}

// The single project matches the request's name, so the dialog opens with a selection and an
// enabled confirm button.
TEST_F(ViewerTarnelConnectionDialogTest, TabGoesFieldCancelConfirm)
{
    ViewerTarnelConnectionDialog dialog(requestOf(TarnelRequestBuilder::valid("connect")),
        { project(u"p1"_s, u"Hiša Novak"_s) }, &window);
    // The focus is settled only once the dialog is shown and the pending events are handled;
    // before that focusWidget tells nothing about it.
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), dialog.projectField());
    // The focus chain also holds widgets that refuse the focus, so this asks for direct
    // neighbours: even a label created between the field and the buttons would break it.
    EXPECT_EQ(dialog.projectField()->nextInFocusChain(), dialog.cancelButton());
    QWidget *next = dialog.cancelButton()->nextInFocusChain();
    EXPECT_EQ(next, dialog.confirmButton());
    EXPECT_EQ(dialog.closeButton()->focusPolicy(), Qt::NoFocus);
    // The name comes from the request, so it must be shown literally, with any markup in it left
    // as text.
    EXPECT_EQ(
        dialog.findChild<QLabel *>(u"tarnel-korvane-project-name"_s)->textFormat(), Qt::PlainText);
}

// Renders one picture per state for people to look at; apart from the saving there is nothing it
// compares.
TEST_F(ViewerTarnelConnectionDialogTest, Gallery)
{
    QList<ViewerCloudProject> projects{ project(u"8d0f6c1e-project-a"_s, u"Hiša Novak"_s),
        project(u"2b71e9d4-project-b"_s, u"Stanovanje Kranj"_s),
        project(u"c3a8d2f0-project-c"_s, u"Poslovni prostori Celje"_s) };
    // Appending changes only this copy, so the other cases keep their three projects.
    QList<ViewerCloudProject> longNamed = projects;
    longNamed.append(project(u"f00d-long"_s,
        u"Zelo dolgo ime projekta z veliko prostori v treh nadstropjih in kleti ob glavni "
        "cesti"_s));
    struct Case
    {
        QString name;
        TarnelRequestBuilder request;
        QList<ViewerCloudProject> projects;
        // Selected before the dialog is shown; nullopt leaves whatever the dialog preselected by
        // itself.
        std::optional<QString> select;
    };
    // "Vikend Bohinj" matches none of the projects, so those cases start without a selection. The
    // cases that keep the builder's own name get "Hiša Novak" preselected.
    const Case cases[] = {
        { u"tarnel-connection-link-empty"_s,
            TarnelRequestBuilder::valid("connect").with("projectName", "Vikend Bohinj"), projects,
            std::nullopt },
        { u"tarnel-connection-link-new"_s,
            TarnelRequestBuilder::valid("connect").with("projectName", "Vikend Bohinj"), projects,
            u"new"_s },
        { u"tarnel-connection-link-preselected"_s, TarnelRequestBuilder::valid("connect"), projects,
            std::nullopt },
        { u"tarnel-connection-overview"_s,
            TarnelRequestBuilder::valid("connect").with("projectOverview", true), projects,
            std::nullopt },
        { u"tarnel-connection-retarget-selected"_s,
            TarnelRequestBuilder::valid("retarget").with("expectedProjectId", "8d0f6c1e-project-a"),
            projects, u"c3a8d2f0-project-c"_s },
        { u"tarnel-connection-30-rooms"_s, TarnelRequestBuilder::valid("connect").withRooms(30),
            projects, std::nullopt },
        { u"tarnel-connection-long-name"_s,
            TarnelRequestBuilder::valid("connect").with("projectName", "Vikend Bohinj"), longNamed,
            u"f00d-long"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        auto *dialog = new ViewerTarnelConnectionDialog(requestOf(c.request), c.projects, &window);
        if (c.select) {
            dialog->select(*c.select);
        }
        dialog->show();
        QApplication::processEvents();
        // The window is rendered first, and the dialog's own picture is then painted over it from
        // the top left corner.
        QImage image = testing::renderWidget(window);
        {
            // The inner block ends the painter before the image is saved.
            QPainter painter(&image);
            painter.drawImage(0, 0, dialog->grab().toImage());
        }
        testing::saveGalleryImage(image, c.name, u"bridge"_s);
        // Deleted at once, so the next case renders a window without the previous dialog in it.
        delete dialog;
    }
}

} // namespace
} // namespace korvane::viewer_tarnel_connection_dialog_test
