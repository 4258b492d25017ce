/*
 * Saves pictures of the top-bar buttons, the photo arrows with their navigation, and the hover
 * card, for both brightness values. Each test puts real controls on a painted background, shows
 * it, lets the queue run through settle() and then saves. Hover, press and focus are imitated by
 * events sent straight to a control, after it is shown and before the last settling. Reduced
 * motion makes looks jump to their end state, and a few expectations confirm that the picture
 * shows the state its name promises.
 */
#include "shell/controls/photo_arrow.h"
#include "shell/controls/photo_link_hover_overlay.h"
#include "shell/controls/viewer_photo_navigation.h"
#include "shell/controls/viewer_topbar_action_button.h"

#include "canvas/capture_thumbnail.h"
#include "canvas/viewer_source_image.h"
#include "controls_test_support.h"
#include "look/material_icons.h"
#include "look/viewer_tarnel_backdrop.h"
#include "look/viewer_theme_scope.h"
#include "support/event_waits.h"
#include "support/gallery.h"

#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace korvane::testing;

const QString kFolder = QStringLiteral("shell-controls");

QString brightnessName(Brightness brightness)
{
    return brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
}

// One processEvents() call can leave work behind that its own handlers posted, so ten rounds let
// layout and repaint catch up. Nothing here waits for time to pass, which is why loading a photo
// needs runUntil() instead.
void settle()
{
    for (int round = 0; round < 10; ++round) {
        QApplication::processEvents();
    }
}

// A stand-in for the photo view: a photo-like gradient, a floor-plan marker at `marker` and a
// strip of tree thumbnails on the left.
class FakeCanvas : public QWidget
{
public:
    // In widget coordinates. A null point, which is also (0, 0), means that no marker is painted.
    QPointF marker;
    // The middle of the thumbnail's right side: (150, 140) paints a box from x 86 to 150 and y 116
    // to 164.
    std::optional<QPointF> thumbnail;
    qreal markerRadius = 14;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient sky(0, 0, width(), height());
        sky.setColorAt(0, QColor(0x6F, 0x7C, 0x86));
        sky.setColorAt(1, QColor(0xC9, 0xB8, 0x9E));
        painter.fillRect(rect(), sky);
        if (thumbnail) {
            painter.fillRect(QRectF(0, 0, 180, height()), QColor(0xF2, 0xEC, 0xE3));
            painter.fillRect(
                QRectF(thumbnail->x() - 64, thumbnail->y() - 24, 64, 48), QColor(0x8F, 0xA8, 0x7A));
        }
        if (!marker.isNull()) {
            painter.setPen(QPen(Qt::white, 2));
            painter.setBrush(QColor(0x5D, 0x5F, 0xEF));
            painter.drawEllipse(marker, markerRadius, markerRadius);
        }
    }
};

// The inherited TearDown() gives the motion setting back to the platform, so no test here has to
// restore what SetUp() changed.
class ControlsGallery : public ControlsTest<::testing::TestWithParam<Brightness>>
{
protected:
    // Looks are drawn at their end state, without waiting for transitions.
    void SetUp() override { reduceMotion(true); }
};

TEST_P(ControlsGallery, TopbarButtonStates)
{
    struct State
    {
        const char *name;
        bool enabled;
        bool selected;
        // Run once the button is on screen; empty leaves the button as it was built.
        std::function<void(ViewerTopbarActionButton &)> act;
    };
    // Builds a function for the table below. The inner lambda copies the event type, as it runs
    // long after this call has returned, and it enters the button first, like a pointer that
    // hovers before it presses.
    const auto mouse = [](QEvent::Type type) {
        return [type](ViewerTopbarActionButton &button) {
            enter(button.button());
            QMouseEvent press(type, QPointF(24, 24), button.button()->mapToGlobal(QPointF(24, 24)),
                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(button.button(), &press);
        };
    };
    const State states[] = {
        { "resting", true, false, {} },
        { "hovered", true, false, [](ViewerTopbarActionButton &b) { enter(b.button()); } },
        { "pressed", true, false, mouse(QEvent::MouseButtonPress) },
        { "focused", true, false, [](ViewerTopbarActionButton &b) { focusIn(b.button()); } },
        { "selected", true, true, {} },
        { "selected busy", false, true, {} },
        { "disabled", false, false, {} },
    };
    ViewerTarnelBackdrop backdrop;
    setThemeBrightness(&backdrop, GetParam());
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(22);
    QList<ViewerTopbarActionButton *> buttons;
    for (const State &state : states) {
        ViewerTopbarActionButtonConfig config;
        config.tooltip = QString::fromUtf8(state.name);
        // An action is what enables a button; "selected busy" therefore shows a selected button
        // without one.
        if (state.enabled) {
            config.onPressed = [] {};
        }
        config.icon = materialTopbarIcon(materialIcons::info);
        config.selected = state.selected;
        auto *button = new ViewerTopbarActionButton(config);
        layout->addWidget(button);
        buttons.append(button);
    }
    backdrop.setChild(row);
    backdrop.resize(row->sizeHint());
    backdrop.show();
    settle();
    // The window gives the first button the focus; only the "focused" one should show it.
    if (QWidget *focused = QApplication::focusWidget()) {
        focused->clearFocus();
    }
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        if (states[i].act) {
            states[i].act(*buttons[i]);
        }
    }
    settle();
    // Entry 2 is "pressed". No release was sent, so the button must still be down after settling,
    // when the picture is taken.
    EXPECT_TRUE(buttons[2]->isPressed());
    saveGallery(backdrop, QStringLiteral("topbar-buttons-") + brightnessName(GetParam()), kFolder);
}

TEST_P(ControlsGallery, PhotoArrowsAndNavigation)
{
    FakeCanvas canvas;
    setThemeBrightness(&canvas, GetParam());
    canvas.resize(640, 300);
    auto *navigation = new ViewerPhotoNavigation(&canvas);
    navigation->setGeometry(0, 0, 640, 300);
    // Position, count, name, then the callbacks for the previous and the next photo; both are set,
    // so both arrows work.
    navigation->setState(
        { 2, 14, QStringLiteral("Dnevna soba · pogled proti oknu"), [] {}, [] {} });
    // Loose arrows in their three looks: disabled, resting, active.
    auto *disabled = new PhotoArrow(true, &canvas);
    disabled->move(200, 40);
    auto *resting = new PhotoArrow(false, &canvas);
    resting->setOnPressed([] {});
    resting->move(300, 40);
    auto *active = new PhotoArrow(false, &canvas);
    active->setOnPressed([] {});
    active->move(400, 40);
    canvas.show();
    settle();
    if (QWidget *focused = QApplication::focusWidget()) {
        focused->clearFocus();
    }
    enter(active);
    // Two arrows are hovered at once, which one real pointer could not do; the events go to each
    // widget directly.
    enter(navigation->nextArrow());
    settle();
    EXPECT_TRUE(active->isActive());
    saveGallery(canvas, QStringLiteral("photo-arrows-") + brightnessName(GetParam()), kFolder);

    // On the first photo there is no previous callback, so the left arrow is drawn disabled. The
    // three loose arrows stay in this picture too.
    navigation->setState({ 1, 3, QStringLiteral("Kuhinja"), {}, [] {} });
    settle();
    saveGallery(
        canvas, QStringLiteral("photo-navigation-first-") + brightnessName(GetParam()), kFolder);
}

TEST_P(ControlsGallery, HoverCards)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString photoPath = dir.filePath(QStringLiteral("photo.png"));
    {
        QImage photo(400, 300, QImage::Format_RGB32);
        QPainter painter(&photo);
        QLinearGradient wall(0, 0, 400, 300);
        wall.setColorAt(0, QColor(0xE4, 0xD5, 0xBF));
        wall.setColorAt(1, QColor(0x9C, 0x83, 0x66));
        painter.fillRect(photo.rect(), wall);
        painter.fillRect(QRect(140, 90, 120, 180), QColor(0x5B, 0x4A, 0x3C));
        // The painter must let go of the image before it is saved.
        painter.end();
        ASSERT_TRUE(photo.save(photoPath));
    }
    struct Case
    {
        const char *name;
        QPointF anchor;
        bool withConnector;
        bool missingPhoto;
    };
    // The edge anchors sit close to the bounds set below, which run from 180 to 960 across and
    // from 0 to 600 down: x 900 leaves 60 px on the right, x 200 leaves 20 on the left, y 40
    // leaves 40 above and y 570 leaves 30 below.
    const Case cases[] = {
        { "connector", { 560, 330 }, true, false },
        { "right-edge", { 900, 300 }, true, false },
        { "top-edge", { 560, 40 }, true, false },
        { "left-edge", { 200, 300 }, false, false },
        { "bottom-edge", { 700, 570 }, false, false },
        { "missing-photo", { 560, 330 }, false, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeCanvas canvas;
        setThemeBrightness(&canvas, GetParam());
        canvas.resize(960, 600);
        canvas.marker = c.anchor;
        if (c.withConnector) {
            canvas.thumbnail = QPointF(150, 140);
        }
        PhotoLinkHoverOverlayInputs inputs;
        inputs.capture.capture.id = QStringLiteral("capture-kitchen");
        inputs.capture.capture.photoName = QStringLiteral("Kuhinja – pogled na pult in okno");
        inputs.capture.capture.imageWidth = 400;
        inputs.capture.capture.imageHeight = 300;
        inputs.capture.sourcePath =
            c.missingPhoto ? dir.filePath(QStringLiteral("missing.png")) : photoPath;
        inputs.anchor = c.anchor;
        inputs.clearance = 20;
        // Empty unless the case has a connector, since only then was a thumbnail point set on the
        // canvas.
        inputs.source = canvas.thumbnail;
        inputs.bounds = QRectF(180, 0, 780, 600);
        auto *overlay = new PhotoLinkHoverOverlay(inputs, &canvas);
        overlay->setGeometry(canvas.rect());
        canvas.show();
        auto *thumbnail = dynamic_cast<KorvaneCaptureThumbnail *>(
            overlay->findChild<QWidget *>(QStringLiteral("photo-link-hover-thumbnail")));
        ASSERT_NE(thumbnail, nullptr);
        // The photo loads while events run. Waiting for the state to leave "waiting" ends for a
        // missing file as well, where the result is "failed".
        ASSERT_TRUE(runUntil(
            [&] { return thumbnail->photo().state() != ViewerSourceImage::State::waiting; }));
        EXPECT_EQ(thumbnail->photo().state(),
            c.missingPhoto ? ViewerSourceImage::State::failed : ViewerSourceImage::State::ready);
        settle();
        saveGallery(canvas,
            QStringLiteral("hover-card-") + QString::fromUtf8(c.name) + QStringLiteral("-")
                + brightnessName(GetParam()),
            kFolder);
    }
}

INSTANTIATE_TEST_SUITE_P(Brightness, ControlsGallery,
    ::testing::Values(Brightness::light, Brightness::dark),
    [](const ::testing::TestParamInfo<Brightness> &info) {
        return brightnessName(info.param).toStdString();
    });

} // namespace
} // namespace korvane
