/*
 * Exercises the review panel, the text dialogs it leads to and the list of layers, with one
 * controller bound to a scripted gateway, in light and in dark. load() activates the controller
 * and answers the call this makes with a snapshot for the first capture. From there tests click
 * widgets or call the controller, and read the result from widgets found by object name, from the
 * calls the gateway recorded or from the controller's snapshot. Dialogs are top-level widgets and
 * are searched for in the whole application, so a test that opens a second one closes the first
 * before.
 */
#include "look/viewer_dropdown_button_form_field.h"
#include "look/viewer_theme_scope.h"
#include "review/screens/viewer_notification_switch.h"
#include "review/screens/viewer_review_controller.h"
#include "review/screens/viewer_review_dialogs.h"
#include "review/screens/viewer_review_panel.h"
#include "review/screens/viewer_review_style_controls.h"
#include "review_controller_fakes.h"
#include "review_inbox_fakes.h"
#include "support/event_waits.h"
#include "support/gallery.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;
using namespace korvane::testing;

// The ids end up in object names, such as "viewer-review-withdraw-comment-" plus the id. The first
// two are comments, the other three requests; "mine" means written by kReviewOwner, the account in
// the fixture's binding.
const QString kMine = u"00000000-0000-4000-8000-000000000001"_s;
const QString kTheirs = u"00000000-0000-4000-8000-000000000002"_s;
const QString kOpenMine = u"00000000-0000-4000-8000-000000000011"_s;
const QString kAdoptedMine = u"00000000-0000-4000-8000-000000000012"_s;
const QString kOpenTheirs = u"00000000-0000-4000-8000-000000000013"_s;

// A document of two layers with a text note and two marker notes, one of blanks only.
MeasurementDocument documentWithNotes(bool reviewLayer = false)
{
    MeasurementDocument document =
        MeasurementDocument::createEmpty(u"cap-1"_s, Instant::fromMilliseconds(0));
    // A copy of the layer the empty document comes with, so the two differ just in id and name.
    SketchLayer second = document.layers.front();
    second.id = u"layer-2"_s;
    second.name = u"Električne inštalacije"_s;
    document.layers.push_back(second);
    if (reviewLayer) {
        SketchLayer review = second;
        review.id = u"korvane-review-missing"_s;
        review.name = u"Pregled"_s;
        // Put in front and not at the end, so a test can tell a review layer that keeps its place
        // from one that was appended. It also leaves layer-2 as the last layer, which the notes
        // below are tied to.
        document.layers.insert(document.layers.begin(), review);
    }
    SketchTextNote note;
    note.id = u"note-1"_s;
    note.text = u"Vtičnica ob vratih"_s;
    note.layerId = document.layers.back().id;
    document.textNotes.push_back(note);
    SketchMarker marker;
    marker.id = u"marker-1"_s;
    marker.note = u"Preveri višino okna"_s;
    marker.layerId = note.layerId;
    document.markers.push_back(marker);
    // Copied from the first marker, so the blank text is the only thing, apart from the id, that
    // can keep it out of the panel.
    SketchMarker blank = marker;
    blank.id = u"marker-2"_s;
    blank.note = u"   "_s;
    document.markers.push_back(blank);
    return document;
}

class ReviewPanelTest : public ::testing::TestWithParam<Brightness>
{
protected:
    // The controller gets a function and not a finished binding. The function captures this and
    // reads the gateway and the package, so both have to be built before the controller.
    ReviewPanelTest()
        : controller(
            [this]() -> std::optional<ViewerReviewBinding> {
                // Built anew at each call, with the capture taken from the package as it is at
                // that moment. The constructor body changes that capture's document after the
                // controller is made.
                ViewerReviewBinding made;
                made.gateway = &gateway;
                made.scope = reviewScopeFor();
                made.accountId = kReviewOwner;
                made.package = package;
                made.capture = package->captures[0];
                return made;
            },
            [] { return true; }, timers.start())
    {
        package->captures[0].capture.document = documentWithNotes();
        setThemeBrightness(&window, GetParam());
        window.resize(1000, 760);
        window.show();
        // The window for dialogs that the controller opens by itself. It is given as a function
        // too, which a test can replace by an empty one.
        controller.setDialogParent([this] { return &window; });
    }

    void load(QList<ReviewComment> comments, QList<MissingMeasurementRequest> requests)
    {
        // Activation has to come first, since it makes the call that calls.last() answers. Note
        // the order of the arguments: load() takes comments before requests, reviewAnswer()
        // requests before comments.
        controller.activate();
        gateway.calls.last().answer.resolve(reviewAnswer(
            package->captures[0], kReviewOwner, std::move(requests), std::move(comments)));
        settle();
    }
    // Leaves the controller with two comments on layer-2, one by each author, and four requests:
    // an open, an adopted and a withdrawn one by the signed-in account, and an open one by the
    // other member. Together they cover who may withdraw what.
    void loadTwoAuthors()
    {
        const ViewerCapture &photo = package->captures[0];
        load({ reviewCommentBy(kMine, photo, kReviewOwner, u"Ana Kovač"_s,
                   u"Dodaj mero do stropa."_s, u"layer-2"_s),
                 reviewCommentBy(kTheirs, photo, kReviewMember, u"Bor Novak"_s,
                     u"Višina parapeta manjka."_s, u"layer-2"_s) },
            { reviewRequestBy(kOpenMine, photo, kReviewOwner, u"Ana Kovač"_s),
                reviewRequestBy(kAdoptedMine, photo, kReviewOwner, u"Ana Kovač"_s,
                    ReviewRequestStatus::adopted, u"Širina niše"_s),
                reviewRequestBy(kOpenTheirs, photo, kReviewMember, u"Bor Novak"_s),
                reviewRequestBy(u"00000000-0000-4000-8000-000000000014"_s, photo, kReviewOwner,
                    u"Ana Kovač"_s, ReviewRequestStatus::withdrawn) });
    }
    // As the suite runs once for each theme, the suffix keeps the second run from overwriting the
    // first run's images.
    QString named(const char *state) const
    {
        return QString::fromLatin1(state)
            + (GetParam() == Brightness::dark ? u"-dark"_s : u"-light"_s);
    }
    // The panel is made without a parent and drawn alone, so it needs the theme set on itself; the
    // window's setting does not reach it.
    void drawPanel(ViewerReviewPanel &panel, const char *state)
    {
        setThemeBrightness(&panel, GetParam());
        panel.resize(340, 900);
        panel.show();
        settle();
        saveGallery(panel, named(state), u"review"_s);
    }
    // The text dialog shown now, over whichever window.
    ViewerReviewTextDialog *openDialog()
    {
        // Hidden dialogs are passed over, since a closed one can still exist until its deletion
        // runs. The object name is what allows the static cast, so no other kind of dialog may
        // carry it. Null means that no text dialog is open.
        for (QWidget *widget : QApplication::allWidgets()) {
            auto *dialog = qobject_cast<QDialog *>(widget);
            if (dialog && dialog->isVisible()
                && dialog->objectName() == u"viewer-review-text-dialog"_s) {
                return static_cast<ViewerReviewTextDialog *>(dialog);
            }
        }
        return nullptr;
    }
    void drawDialog(const char *state)
    {
        ViewerReviewTextDialog *dialog = openDialog();
        // An assert in a helper returns from the helper alone: the failure is recorded and the
        // calling test goes on.
        ASSERT_NE(dialog, nullptr);
        setThemeBrightness(dialog, GetParam());
        QTest::qWait(0);
        settle();
        // The picture is taken over the window the dialog belongs to, with the fixture's window as
        // the fallback for a dialog without a parent.
        QWidget *under = dialog->parentWidget() ? dialog->parentWidget()->window() : &window;
        saveGalleryImage(renderWithPopup(*under, dialog), named(state), u"review"_s);
    }
    template <typename T>
    T *find(QWidget &in, const QString &key)
    {
        // Records a failure for a missing widget and still returns null, so a wrong key makes the
        // test fail here and then crash where the result is used.
        T *found = in.findChild<T *>(key);
        EXPECT_NE(found, nullptr) << key.toStdString();
        return found;
    }
    // For checks that a widget is absent: unlike find(), it records no failure of its own.
    bool has(QWidget &in, const QString &key) { return in.findChild<QWidget *>(key) != nullptr; }

    QWidget window;
    // The package, the gateway and the timers come before the controller because its construction
    // and its binding function use them. Being last, the controller is also destroyed before them.
    std::shared_ptr<ViewerProjectPackage> package = reviewPhotos();
    ScriptedReviewGateway gateway;
    ManualInboxTimers timers;
    ViewerReviewController controller;
};

TEST_P(ReviewPanelTest, WithoutASnapshotTheNotesAndStyleShowAndWritesAreOff)
{
    bool closed = false;
    // The notes come from the document handed to the panel and not from the gateway. That is why
    // they can show although nothing has been loaded.
    ViewerReviewPanel panel(controller, documentWithNotes(), [&] { closed = true; });
    controller.setCommentDisplay(true, std::nullopt, std::nullopt);
    // The name is a prefix plus the note's own id, hence the doubled word: "viewer-review-note-"
    // and "note-1".
    EXPECT_TRUE(has(panel, u"viewer-review-note-note-1"_s));
    EXPECT_TRUE(has(panel, u"viewer-review-marker-marker-1"_s));
    EXPECT_FALSE(has(panel, u"viewer-review-marker-marker-2"_s)); // blanks only
    // Without a snapshot the two buttons that write are off. Style and refresh stay usable;
    // refresh has to, as it is the way to ask for the missing snapshot.
    EXPECT_FALSE(find<QPushButton>(panel, u"viewer-review-add-comment"_s)->isEnabled());
    EXPECT_FALSE(find<QPushButton>(panel, u"viewer-review-place-comment"_s)->isEnabled());
    EXPECT_TRUE(find<QSlider>(panel, u"viewer-review-font-size-slider"_s)->isEnabled());
    EXPECT_TRUE(find<QPushButton>(panel, u"viewer-review-refresh"_s)->isEnabled());
    drawPanel(panel, "panel-no-snapshot");
    find<QToolButton>(panel, u"viewer-review-panel-close"_s)->click();
    EXPECT_TRUE(closed);
}

TEST_P(ReviewPanelTest, ALoadedReviewListsRequestsCommentsAndNotes)
{
    // The panel is built before the answer arrives, so the rows checked below also show that it
    // follows the controller's changes.
    ViewerReviewPanel panel(controller, documentWithNotes(), [] {});
    loadTwoAuthors();
    controller.setCommentDisplay(false, u"layer-2"_s, std::nullopt);
    // Open and adopted requests, withdraw buttons only on own open ones.
    EXPECT_TRUE(has(panel, u"viewer-review-request-"_s + kOpenMine));
    EXPECT_TRUE(has(panel, u"viewer-review-request-"_s + kAdoptedMine));
    EXPECT_TRUE(has(panel, u"viewer-review-request-"_s + kOpenTheirs));
    // The withdrawn request gets no row, although it is the account's own.
    EXPECT_FALSE(has(panel, u"viewer-review-request-00000000-0000-4000-8000-000000000014"_s));
    EXPECT_TRUE(has(panel, u"viewer-review-withdraw-request-"_s + kOpenMine));
    EXPECT_FALSE(has(panel, u"viewer-review-withdraw-request-"_s + kAdoptedMine));
    EXPECT_FALSE(has(panel, u"viewer-review-withdraw-request-"_s + kOpenTheirs));
    // Comments of two authors: only one's own can be withdrawn.
    EXPECT_TRUE(has(panel, u"viewer-review-withdraw-comment-"_s + kMine));
    EXPECT_FALSE(has(panel, u"viewer-review-withdraw-comment-"_s + kTheirs));
    EXPECT_TRUE(find<QPushButton>(panel, u"viewer-review-add-comment"_s)->isEnabled());
    EXPECT_TRUE(has(panel, u"viewer-review-layer-layer-2"_s));
    drawPanel(panel, "panel-loaded");

    // The button changes the controller's state, and the panel redraws from that.
    find<QPushButton>(panel, u"viewer-review-place-comment"_s)->click();
    EXPECT_TRUE(controller.placingComment());
    EXPECT_TRUE(
        find<QLabel>(panel, u"viewer-review-font-size"_s)->text() == u"Velikost besedila · 16"_s);
    drawPanel(panel, "panel-placing");
    controller.setPlacingComment(false);

    // Withdrawing sends the call during the click, with no question in between. An uncertain
    // outcome must then be told to the user in the panel's message.
    find<QToolButton>(panel, u"viewer-review-withdraw-comment-"_s + kMine)->click();
    EXPECT_EQ(gateway.operations().last(), u"withdrawComment"_s);
    gateway.calls.last().answer.fail(
        std::make_exception_ptr(ReviewException(ReviewFailure::uncertain)));
    settle();
    EXPECT_TRUE(find<QLabel>(panel, u"viewer-review-message"_s)->isVisibleTo(&panel));
    drawPanel(panel, "panel-message");
}

// The pixels of a button's middle that stand out of its fill, the colour at its top middle.
int iconPixels(QWidget *button)
{
    // The image is measured in its own pixels, which on a scaled display are more than the
    // widget's size. All positions below therefore come from the image and not from the button.
    const QImage image = button->grab().toImage();
    // An eighth of the way down lies above the counted area, which starts at a quarter, so the
    // sample is taken outside it. For an image of 40 by 40 the sample is at (20, 5) and the area
    // runs from 10 to 29 both ways.
    const QColor fill = image.pixelColor(image.width() / 2, image.height() / 8);
    const QRect middle(
        image.width() / 4, image.height() / 4, image.width() / 2, image.height() / 2);
    int standing = 0;
    for (int y = middle.top(); y <= middle.bottom(); ++y) {
        for (int x = middle.left(); x <= middle.right(); ++x) {
            const QColor at = image.pixelColor(x, y);
            // The largest difference of the three channels counts, so an icon that differs in one
            // channel is still seen. Against a fill of (230, 230, 240), a pixel of (140, 200, 240)
            // differs by 90, 30 and 0 and counts; a difference of exactly 80 does not, which
            // leaves out faint edges.
            const int difference = std::max({ std::abs(at.red() - fill.red()),
                std::abs(at.green() - fill.green()), std::abs(at.blue() - fill.blue()) });
            standing += difference > 80 ? 1 : 0;
        }
    }
    return standing;
}

// "Dodaj komentar na sliko" is a tonal icon button whose image icon, and while placing its
// cross, stands out of its fill.
TEST_P(ReviewPanelTest, ThePlaceButtonShowsItsIconOnItsFill)
{
    ViewerReviewPanel panel(controller, documentWithNotes(), [] {});
    loadTwoAuthors();
    setThemeBrightness(&panel, GetParam());
    panel.resize(272, 900);
    panel.show();
    // Lets the layout and the first paint happen before the button is grabbed.
    QCoreApplication::processEvents();
    auto *place = find<QPushButton>(panel, u"viewer-review-place-comment"_s);
    // The loaded snapshot is what enables the button; a disabled one could be painted in other
    // colours and make the counts meaningless.
    ASSERT_TRUE(place->isEnabled());
    EXPECT_EQ(place->toolTip(), u"Dodaj komentar na sliko"_s);
    EXPECT_GT(iconPixels(place), 40);
    // The same button now offers to cancel. iconPixels() samples the fill again on each call, so a
    // fill that changes with the state does not disturb the second count.
    place->click();
    EXPECT_EQ(place->toolTip(), u"Prekliči komentar na sliki"_s);
    EXPECT_GT(iconPixels(place), 40);
}

TEST_P(ReviewPanelTest, TheLayerChoiceEndsWithTheReviewLayerAndFallsBackToTheFirst)
{
    // The document has two layers and no review layer, so one is added at the end: three choices.
    const QList<ViewerReviewLayerChoice> plain = viewerReviewLayerChoices(documentWithNotes());
    ASSERT_EQ(plain.size(), 3);
    EXPECT_EQ(plain.last(),
        (ViewerReviewLayerChoice{ u"korvane-review-missing"_s, u"Manjkajoče mere"_s }));
    // Here the document brings its own review layer as the first of three. None is added, and its
    // name "Pregled" is replaced by the fixed one.
    const QList<ViewerReviewLayerChoice> withReview =
        viewerReviewLayerChoices(documentWithNotes(true));
    ASSERT_EQ(withReview.size(), 3);
    EXPECT_EQ(withReview.first().name, u"Manjkajoče mere"_s); // keeps its place
    // A layer id that is not among the choices falls back to the first choice.
    EXPECT_EQ(viewerReviewEffectiveLayer(plain, u"gone"_s), plain.first().id);

    // Set before the panel exists, so the panel meets an unknown layer while it is being built. It
    // shows the first layer instead, but must not write that back: the controller still holds
    // "gone" at the end.
    controller.setCommentDisplay(std::nullopt, u"gone"_s, std::nullopt);
    ViewerReviewPanel panel(controller, documentWithNotes(), [] {});
    EXPECT_TRUE(has(panel, u"viewer-review-layer-"_s + plain.first().id));
    EXPECT_EQ(controller.commentLayerId(), u"gone"_s);
}

TEST_P(ReviewPanelTest, SaveTakesOnlyTrimmedTextThatIsNotBlank)
{
    ViewerReviewPanel panel(controller, documentWithNotes(), [] {});
    loadTwoAuthors();
    controller.setCommentDisplay(false, u"layer-2"_s, std::nullopt);
    // Opened by key, so the button's keyboard use is covered as well.
    QTest::keyClick(find<QPushButton>(panel, u"viewer-review-add-comment"_s), Qt::Key_Return);
    ViewerReviewTextDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(controller.hasOpenDraft());
    // A comment on a layer has no place on the image, so its dialog comes without style controls.
    EXPECT_EQ(dialog->styleControls(), nullptr);
    // Three blanks are text to the field but nothing after trimming, so saving stays off.
    dialog->field()->setPlainText(u"   "_s);
    EXPECT_FALSE(dialog->saveButton()->isEnabled());
    dialog->field()->setPlainText(u"  Manjka višina.  "_s);
    EXPECT_TRUE(dialog->saveButton()->isEnabled());
    drawDialog("dialog-comment");
    // Counted from here, since loading has already made calls. Saving must add exactly one.
    const int before = gateway.calls.size();
    dialog->saveButton()->click();
    settle();
    ASSERT_EQ(gateway.calls.size(), before + 1);
    EXPECT_EQ(gateway.operations().last(), u"addComment"_s);
    // The test gives no answer to the addComment call, yet the snapshot already ends with the new
    // comment. Its body has lost the blanks at both ends, and its layer is the one chosen in the
    // controller.
    const std::optional<ReviewSnapshot> shown = controller.snapshot();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->comments().last().body(), u"Manjka višina."_s);
    EXPECT_EQ(shown->comments().last().layerId(), u"layer-2"_s);
}

// The controller opens the image comment dialog over the window it was given, also while no
// window is active; without one it opens none, since the dialog would be a window of its own.
TEST_P(ReviewPanelTest, TheImageCommentDialogCoversTheGivenWindowOrIsNotOpened)
{
    loadTwoAuthors();
    const ReviewCommentPresentation placement(
        ReviewPoint(0.4, 0.4), ReviewPoint(0.5, 0.3), 16, 0xFF302F34);
    // With no active window, the dialog's parent can come only from the function given to the
    // controller.
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    controller.showImageCommentDialog(placement, std::nullopt);
    ViewerReviewTextDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parentWidget(), &window);
    // The dialog covers the window exactly. Its geometry is in screen coordinates, so the window's
    // corner has to be mapped before comparing.
    EXPECT_EQ(dialog->geometry(), QRect(window.mapToGlobal(QPoint(0, 0)), window.size()));
    // Closed and settled first; otherwise the last check of this test would find this dialog and
    // fail.
    dialog->reject();
    settle();

    controller.setDialogParent({});
    controller.showImageCommentDialog(placement, std::nullopt);
    EXPECT_EQ(openDialog(), nullptr) << "a dialog without a window opened";
}

TEST_P(ReviewPanelTest, ACancelledImageCommentLeavesNothingBehind)
{
    ViewerReviewPanel panel(controller, documentWithNotes(), [] {});
    loadTwoAuthors();
    // Placing is on when the dialog opens, and opening must end it.
    controller.setPlacingComment(true);
    const ReviewCommentPresentation placement(
        ReviewPoint(0.4, 0.4), ReviewPoint(0.5, 0.3), 16, 0xFF302F34);
    showViewerImageCommentDialog(&window, controller, placement);
    EXPECT_FALSE(controller.placingComment());
    ViewerReviewTextDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->styleControls(), nullptr);
    // A colour picked in the dialog reaches the controller at once, before anything is saved.
    dialog->styleControls()->colors()[2]->click();
    EXPECT_EQ(controller.commentColor(), 0xFF5D5FEF);
    drawDialog("dialog-image-comment");
    // Escape must send nothing: no new call, no open draft, and still the two comments that were
    // loaded.
    const int before = gateway.calls.size();
    QTest::keyClick(dialog, Qt::Key_Escape);
    settle();
    EXPECT_EQ(gateway.calls.size(), before);
    EXPECT_FALSE(controller.placingComment());
    EXPECT_FALSE(controller.hasOpenDraft());
    EXPECT_EQ(controller.snapshot()->comments().size(), 2);

    // Editing starts from the comment's own body.
    showViewerImageCommentDialog(
        &window, controller, placement, controller.snapshot()->comments()[0]);
    // The first dialog is closed by now, so the pointer has to be fetched again.
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->options().title, u"Uredi komentar"_s);
    EXPECT_EQ(dialog->field()->toPlainText(), u"Dodaj mero do stropa."_s);
    drawDialog("dialog-edit-comment");
    dialog->reject();
    settle();
}

INSTANTIATE_TEST_SUITE_P(Brightness, ReviewPanelTest,
    ::testing::Values(Brightness::light, Brightness::dark),
    [](const ::testing::TestParamInfo<Brightness> &info) {
        return info.param == Brightness::dark ? std::string("Dark") : std::string("Light");
    });

} // namespace
} // namespace korvane
