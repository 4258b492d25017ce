/*
 * Exercises the form that chooses where selected photos go: into a new project by name, or into an
 * existing project and optionally one of its folders. The name check and the folder path are
 * tested as plain functions, and the form through its public methods, where confirm either sets an
 * error or hands a destination to the callback. Folder lists come from promises the tests finish
 * by hand, which lets an outdated, a failing and a successful load arrive in a chosen order. After
 * finishing a promise, events must be processed before the form shows the result. The last test
 * saves pictures of the dialog in five states.
 */
#include "library/viewer_capture_move_destination_dialog.h"
#include "look/viewer_dropdown_button_form_field.h"
#include "look/viewer_modal_dialog.h"
#include "look/viewer_tarnel_backdrop.h"
#include "support/gallery.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>

using namespace korvane;
using namespace Qt::StringLiterals;

namespace viewer_capture_move_destination_test {
namespace {

// The names matter to the tests: "Hiša Novak" is the one the duplicate checks run into, and
// "bohinj" occurs in p3 but not in p2, which is the chosen project when the filter is set.
const QList<ViewerMoveTargetProject> kProjects{ { u"p1"_s, u"Hiša Novak"_s },
    { u"p2"_s, u"Stanovanje Kranj"_s }, { u"p3"_s, u"Vikend Bohinj"_s } };

// Without the last two arguments the folder has no parent and yet is not marked as the project
// root.
KorvaneFolder folder(
    QString id, QString name, std::optional<QString> parent = std::nullopt, bool root = false)
{
    KorvaneFolder f;
    f.id = std::move(id);
    f.name = std::move(name);
    f.parentFolderId = std::move(parent);
    f.isProjectRoot = root;
    return f;
}

// Runs several rounds because handling one event may post another, such as a finished future
// leading to a new layout. Objects waiting in deleteLater are deleted explicitly, since
// processEvents alone can leave them waiting while no event loop runs.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Folder loads the test finishes by hand.
struct Loads
{
    // One entry per loader call, in call order. Finished entries stay, so an index keeps pointing
    // at the same load. The shared pointer is needed because QPromise cannot be copied.
    QList<std::shared_ptr<QPromise<QList<KorvaneFolder>>>> pending;

    // The returned function keeps a pointer to this object, so the object must outlive the form
    // that was given the loader.
    std::function<QFuture<QList<KorvaneFolder>>(const ViewerMoveTargetProject &)> loader()
    {
        return [this](const ViewerMoveTargetProject &) {
            auto promise = std::make_shared<QPromise<QList<KorvaneFolder>>>();
            // Marks the load as begun, so its future counts as running until the test finishes the
            // promise.
            promise->start();
            pending.append(promise);
            return promise->future();
        };
    }
};

} // namespace

// Blank and overlong names share one message, and 80 characters is still allowed. The other checks
// ignore case and outer spaces: "  hiša novak " becomes "hiša novak" and collides with "Hiša
// Novak", and "NeUrejeno" is refused as a reserved name.
TEST(CaptureMoveDestination, NameChecksInOrder)
{
    const struct
    {
        QString name;
        std::optional<QString> error;
    } cases[] = {
        { u"   "_s, u"Vpiši ime projekta z največ 80 znaki."_s },
        { QString(81, u'a'), u"Vpiši ime projekta z največ 80 znaki."_s },
        { QString(80, u'a'), std::nullopt },
        { u"NeUrejeno"_s, u"Izberi drugo ime projekta."_s },
        { u"  hiša novak "_s, u"Projekt s tem imenom že obstaja."_s },
        { u"Nova hiša"_s, std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(viewerMoveNewProjectNameError(c.name, kProjects), c.error);
    }
}

// A path joins the names from the topmost ancestor down and leaves the project root out: Kuhinja
// in Pritličje in the root gives "Pritličje / Kuhinja". A missing parent ends the path at that
// point.
TEST(CaptureMoveDestination, FolderPaths)
{
    const QList<KorvaneFolder> folders{ folder(u"root"_s, u"Projekt"_s, std::nullopt, true),
        folder(u"a"_s, u"Pritličje"_s, u"root"_s), folder(u"b"_s, u"Kuhinja"_s, u"a"_s),
        folder(u"c"_s, u"Shramba"_s, u"missing"_s), folder(u"x"_s, u"X"_s, u"y"_s),
        folder(u"y"_s, u"Y"_s, u"x"_s) };
    EXPECT_EQ(viewerMoveFolderPath(folders[2], folders), u"Pritličje / Kuhinja"_s);
    EXPECT_EQ(viewerMoveFolderPath(folders[3], folders), u"Shramba"_s);
    // X and Y name each other as parent. The walk goes from X to Y and must stop on meeting X
    // again, or it would never end.
    EXPECT_EQ(viewerMoveFolderPath(folders[4], folders), u"Y / X"_s);
}

TEST(CaptureMoveDestination, NewProjectModeValidatesTheName)
{
    std::optional<ViewerCaptureMoveDestination> result;
    ViewerCaptureMoveDestinationForm form({ .projects = {}, .selectedCount = 2, .movedCount = 3 },
        [&](const ViewerCaptureMoveDestination &d) { result = d; });
    EXPECT_TRUE(form.isNewProjectMode());
    form.setNewProjectMode(false);
    EXPECT_TRUE(form.isNewProjectMode()); // "Obstoječ projekt" cannot be chosen without projects
    form.setNewProjectName(QString(81, u'b'));
    // The field cuts the 81 characters to 80, so this setter cannot bring the form to the length
    // error.
    EXPECT_EQ(form.findChild<QLineEdit *>(u"viewer-capture-move-new-name"_s)->text().size(), 80);
    form.setNewProjectName(u"neurejeno"_s);
    form.confirm();
    EXPECT_EQ(form.fieldError(), u"Izberi drugo ime projekta."_s);
    EXPECT_FALSE(result);
    form.setNewProjectName(u"  Nova hiša  "_s);
    form.confirm();
    ASSERT_TRUE(result);
    // The outer spaces are gone from the destination, and neither a project id nor a folder id is
    // set in it.
    EXPECT_EQ(*result, (ViewerCaptureMoveDestination{ .newProjectName = u"Nova hiša"_s }));
}

TEST(CaptureMoveDestination, ExistingProjectLoadsFoldersUnderItsGeneration)
{
    Loads loads;
    std::optional<ViewerCaptureMoveDestination> result;
    ViewerCaptureMoveDestinationForm form({ .projects = kProjects,
                                              .selectedCount = 2,
                                              .movedCount = 2,
                                              .loadFolders = loads.loader() },
        [&](const ViewerCaptureMoveDestination &d) { result = d; });
    EXPECT_FALSE(form.isNewProjectMode());
    // With projects to choose from, the form starts in existing-project mode, but nothing is
    // chosen yet. Confirming therefore sets an error and does not reach the callback.
    form.confirm();
    EXPECT_EQ(form.fieldError(), u"Izberi ciljni projekt."_s);
    EXPECT_FALSE(result);

    // Choosing a project calls the loader at once, which creates pending[0]; confirming stays
    // disabled until the folders have arrived.
    form.chooseProject(u"p1"_s);
    EXPECT_TRUE(form.isLoading());
    EXPECT_FALSE(form.confirmButton()->isEnabled());
    const auto *field =
        form.findChild<ViewerDropdownButtonFormField *>(u"viewer-capture-move-existing"_s);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->value().toString(), u"p1"_s); // the choice shows in the field
    form.chooseProject(u"p2"_s); // a newer load: the first one's result is dropped
    loads.pending[0]->addResult(QList<KorvaneFolder>{ folder(u"stale"_s, u"Stara"_s) });
    loads.pending[0]->finish();
    settle();
    // The late answer for p1 must neither fill the folder list nor end the loading state, because
    // the load for p2 is still open.
    EXPECT_TRUE(form.isLoading());
    EXPECT_TRUE(form.folders().isEmpty());
    loads.pending[1]->setException(std::make_exception_ptr(std::runtime_error("offline")));
    loads.pending[1]->finish();
    settle();
    EXPECT_FALSE(form.isLoading());
    EXPECT_EQ(form.folderError(), u"Map ni bilo mogoče prebrati. Poskusi znova."_s);
    // A project whose folders could not be read cannot be confirmed; a successful retry is needed
    // first.
    EXPECT_FALSE(form.confirmButton()->isEnabled());

    // Calls the loader a third time, still for p2, and so creates the pending[2] used next.
    form.retryFolders();
    loads.pending[2]->addResult(QList<KorvaneFolder>{
        folder(u"root"_s, u"P"_s, std::nullopt, true), folder(u"k"_s, u"Kuhinja"_s, u"root"_s) });
    loads.pending[2]->finish();
    settle();
    EXPECT_FALSE(form.folderError());
    EXPECT_TRUE(form.confirmButton()->isEnabled());
    form.chooseFolder(u"k"_s);
    form.confirm();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, (ViewerCaptureMoveDestination{ .projectId = u"p2"_s, .folderId = u"k"_s }));
    // Clearing the folder leaves the project chosen, so the destination then names p2 without a
    // folder.
    form.chooseFolder(std::nullopt);
    form.confirm();
    EXPECT_EQ(*result, (ViewerCaptureMoveDestination{ .projectId = u"p2"_s }));

    const quint64 before = form.generation();
    // The filter text does not occur in the name of the chosen p2, so its folders are dropped and
    // the generation moves on.
    form.setProjectFilter(u"bohinj"_s);
    EXPECT_GT(form.generation(), before);
    EXPECT_TRUE(form.folders().isEmpty());
}

TEST(CaptureMoveDestination, Gallery)
{
    const auto shoot = [](const QString &name, ViewerCaptureMoveDestinationInputs inputs,
                           const std::function<void(ViewerCaptureMoveDestinationForm &)> &act) {
        ViewerTarnelBackdrop backdrop;
        backdrop.setChild(new QWidget);
        backdrop.resize(900, 640);
        backdrop.show();
        settle();
        // No callback is given. Only the last picture confirms, and its duplicate name stops the
        // form at the error.
        ViewerModalDialog *dialog =
            openCaptureMoveDestinationDialog(&backdrop, std::move(inputs), {});
        settle();
        auto *form = dynamic_cast<ViewerCaptureMoveDestinationForm *>(
            dialog->findChild<QWidget *>(u"viewer-capture-move-form"_s));
        // A failed assertion leaves only this lambda, so the remaining pictures are still taken.
        ASSERT_TRUE(form);
        act(*form);
        settle();
        korvane::testing::saveGalleryImage(
            korvane::testing::renderWithPopup(backdrop, dialog), name, u"library"_s);
        // The dialog is closed and its events are processed while the backdrop under it still
        // exists.
        dialog->reject();
        settle();
    };
    shoot(u"move-destination-new"_s, { .projects = {}, .selectedCount = 3, .movedCount = 5 },
        [](ViewerCaptureMoveDestinationForm &form) { form.setNewProjectName(u"Vikend Bled"_s); });
    // Shared by the next three pictures. The load of the first is never finished and stays in the
    // list, which is why the later ones take the last entry.
    auto loads = std::make_shared<Loads>();
    shoot(u"move-destination-loading"_s,
        { .projects = kProjects,
            .selectedCount = 2,
            .movedCount = 2,
            .loadFolders = loads->loader() },
        [](ViewerCaptureMoveDestinationForm &form) { form.chooseProject(u"p1"_s); });
    shoot(u"move-destination-failed"_s,
        { .projects = kProjects,
            .selectedCount = 2,
            .movedCount = 2,
            .loadFolders = loads->loader() },
        [loads](ViewerCaptureMoveDestinationForm &form) {
            form.chooseProject(u"p1"_s);
            loads->pending.last()->setException(
                std::make_exception_ptr(std::runtime_error("offline")));
            loads->pending.last()->finish();
        });
    shoot(u"move-destination-loaded"_s,
        { .projects = kProjects,
            .selectedCount = 2,
            .movedCount = 2,
            .loadFolders = loads->loader() },
        [loads](ViewerCaptureMoveDestinationForm &form) {
            form.chooseProject(u"p2"_s);
            loads->pending.last()->addResult(QList<KorvaneFolder>{
                folder(u"a"_s, u"Pritličje"_s), folder(u"b"_s, u"Kuhinja"_s, u"a"_s) });
            loads->pending.last()->finish();
            // The folders have to reach the form before one of them can be chosen.
            settle();
            form.chooseFolder(u"b"_s);
        });
    shoot(u"move-destination-invalid"_s,
        { .projects = kProjects, .selectedCount = 2, .movedCount = 2 },
        [](ViewerCaptureMoveDestinationForm &form) {
            form.setNewProjectMode(true);
            // Differs from "Hiša Novak" only in case, so confirming shows the duplicate name
            // error.
            form.setNewProjectName(u"Hiša novak"_s);
            form.confirm();
        });
}

} // namespace viewer_capture_move_destination_test
