/*
 * Checks how the host window shares keys, screen state, dropped files, title and visibility with
 * the app inside it. The fixture plays the app: it handles the window and drop channels on the
 * app's side, keeps what arrives there, and sends calls the other way with call(). The messenger's
 * tasks are queued on the Qt event loop, so the tests run events before they compare what was
 * recorded.
 */
#include "host/host_window.h"

#include "support/event_waits.h"
#include "support/gallery.h"

#include <QApplication>
#include <QLabel>
#include <QMimeData>
#include <QShortcut>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using testing::runUntil;

// A host window around a stand-in for the app: a focused field inside a widget with the
// page's own F11 and Escape shortcuts, and the app's ends of the channels.
class HostWindowTest : public ::testing::Test
{
protected:
    HostWindowTest()
    {
        auto *app = new QWidget;
        auto *layout = new QVBoxLayout(app);
        field = new QLabel(QStringLiteral("Korvane"), app);
        field->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(field);
        // These fire only when a key press takes Qt's normal path to the app's widget, so their
        // counters show whether the window kept a key for itself.
        auto *f11 = new QShortcut(QKeySequence(Qt::Key_F11), app);
        QObject::connect(f11, &QShortcut::activated, [this] { ++pageF11; });
        auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), app);
        QObject::connect(escape, &QShortcut::activated, [this] { ++pageEscape; });
        window.setContent(app);
        window.resize(640, 480);
        window.show();
        field->setFocus();
        messenger.setHandler(ChannelSide::app, "com.ostrel.korvane_viewer/window",
            [this](const MethodCall &call, const ChannelResponder &respond) {
                // Keeps the argument and not the method name, so the expected lists hold texts
                // such as "toggle" and "exit".
                shortcuts.push_back(call.argument.toString());
                respond(ChannelReply::success());
            });
        messenger.setHandler(ChannelSide::app, "com.ostrel.korvane_viewer/drop",
            [this](const MethodCall &call, const ChannelResponder &) {
                // The responder is left unused, so the drop test runs with an app that gives no
                // answer.
                drops.push_back(call.argument);
            });
    }

    // Sends as the app and runs events until the host has answered. Without an answer the check
    // fails and a default reply is returned, so the test goes on to its own comparison.
    ChannelReply call(const std::string &method, const ChannelValue &argument,
        const char *channel = "com.ostrel.korvane_viewer/window")
    {
        std::optional<ChannelReply> reply;
        messenger.send(ChannelSide::app, channel, { method, argument },
            [&](const ChannelReply &answer) { reply = answer; });
        EXPECT_TRUE(runUntil([&] { return reply.has_value(); }));
        return reply.value_or(ChannelReply{});
    }

    void drop(const QStringList &paths, const QPointF &position)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &path : paths) {
            // A leading slash makes a file URL; other text is read as a URL already, which lets a
            // test drop a web address.
            urls.append(path.startsWith(u'/') ? QUrl::fromLocalFile(path) : QUrl(path));
        }
        data.setUrls(urls);
        // Calls the window's drop entry directly and not through drag events, so a test can also
        // give a point outside the window.
        window.dropFiles(&data, position);
        QApplication::processEvents();
    }

    // The queued connection keeps a task from running inside the call that posts it. The messenger
    // is declared before the window that uses it, so it is made first and destroyed after it.
    ChannelMessenger messenger{ [](ChannelMessenger::Task task) {
        QMetaObject::invokeMethod(qApp, std::move(task), Qt::QueuedConnection);
    } };
    HostWindow window{ messenger, false };
    QLabel *field = nullptr;
    int pageF11 = 0;
    int pageEscape = 0;
    std::vector<std::string> shortcuts;
    std::vector<ChannelValue> drops;
};

TEST_F(HostWindowTest, PresentationKeysGoToTheAppOnceAndNeverAlsoToItsShortcuts)
{
    // The list is what the window channel should get, and pageEscape what the page's own shortcut
    // should count. F11 goes to the app in both modes. Escape goes there only while presenting;
    // outside it the list stays empty and the page counts 1.
    struct Case
    {
        const char *name;
        Qt::Key key;
        bool autoRepeat;
        bool presenting;
        std::vector<std::string> shortcuts;
        int pageEscape;
    };
    const Case cases[] = {
        { "F11", Qt::Key_F11, false, false, { "toggle" }, 0 },
        { "F11 held", Qt::Key_F11, true, false, {}, 0 },
        { "F11 in presentation", Qt::Key_F11, false, true, { "toggle" }, 0 },
        { "Escape outside presentation", Qt::Key_Escape, false, false, {}, 1 },
        { "Escape in presentation", Qt::Key_Escape, false, true, { "exit" }, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        call("setPresentationMode", ChannelValue(c.presenting));
        // Cleared after the mode call, so nothing recorded during the switch counts for this case.
        shortcuts.clear();
        // pageF11 is not reset, because it has to stay 0 through all the cases.
        pageEscape = 0;
        field->setFocus();
        QTest::keyPress(field, c.key, Qt::NoModifier);
        if (c.autoRepeat) {
            // The last argument marks the event as an automatic repeat, which the plain key press
            // above is not.
            QKeyEvent repeat(QEvent::KeyPress, c.key, Qt::NoModifier, QString(), true);
            QApplication::sendEvent(field, &repeat);
        }
        QTest::keyRelease(field, c.key, Qt::NoModifier);
        QApplication::processEvents();
        // The first press of a held F11 records one "toggle". With that taken away the list must
        // be empty, or the repeat was passed on as well.
        if (c.autoRepeat) {
            shortcuts.erase(shortcuts.begin()); // the first press of the held key
        }
        EXPECT_EQ(shortcuts, c.shortcuts);
        EXPECT_EQ(pageEscape, c.pageEscape);
        EXPECT_EQ(pageF11, 0);
    }
}

TEST_F(HostWindowTest, PresentationTakesTheScreenAndGivesTheWindowBack)
{
    window.setGeometry(40, 60, 500, 300);
    QApplication::processEvents();
    // Read after events have run, so that it holds the geometry the window has settled on.
    const QRect before = window.geometry();
    EXPECT_EQ(call("setPresentationMode", ChannelValue(true)), ChannelReply::success());
    EXPECT_TRUE(window.isFullScreen());
    EXPECT_TRUE(window.isPresenting());
    // Asked twice, nothing changes.
    EXPECT_EQ(call("setPresentationMode", ChannelValue(true)), ChannelReply::success());
    // One "off" has to undo two "on" calls. If the second "on" had saved the full screen as the
    // state to return to, the geometry below would differ.
    EXPECT_EQ(call("setPresentationMode", ChannelValue(false)), ChannelReply::success());
    QApplication::processEvents();
    EXPECT_FALSE(window.isFullScreen());
    EXPECT_FALSE(window.isPresenting());
    EXPECT_EQ(window.geometry(), before);

    // The state before presentation counts as well as the geometry: a maximized window has to come
    // back maximized.
    window.showMaximized();
    QApplication::processEvents();
    call("setPresentationMode", ChannelValue(true));
    call("setPresentationMode", ChannelValue(false));
    EXPECT_TRUE(window.isMaximized());
}

TEST_F(HostWindowTest, DroppedFilesReachTheAppInPhysicalPixels)
{
    drop({ QStringLiteral("/p/Hiša.korvane"), QStringLiteral("/p/kuhinja.jpg") }, { 10, 20 });
    drop({ QStringLiteral("/p/kuhinja.jpg") }, { -5, 20 });
    drop({ QStringLiteral("https://example.com/a.jpg") }, { 10, 20 });
    // Two of the three drops carry local files. The further round of events and the exact count
    // show that the web address sent nothing.
    ASSERT_TRUE(runUntil([&] { return drops.size() >= 2; }));
    QApplication::processEvents();
    ASSERT_EQ(drops.size(), 2u);
    // Positions go in as logical pixels and come out multiplied: at a ratio of 2, the point 10, 20
    // arrives as 20, 40.
    const double ratio = window.devicePixelRatioF();
    EXPECT_EQ(drops[0],
        ChannelValue(ChannelValue::Map{
            { "paths", ChannelValue(ChannelValue::List{ "/p/Hiša.korvane", "/p/kuhinja.jpg" }) },
            { "x", ChannelValue(10 * ratio) }, { "y", ChannelValue(20 * ratio) } }));
    // Outside the window there is no point.
    EXPECT_EQ(drops[1],
        ChannelValue(ChannelValue::Map{
            { "paths", ChannelValue(ChannelValue::List{ "/p/kuhinja.jpg" }) } }));
}

TEST_F(HostWindowTest, TitleAndShowComeFromTheApp)
{
    EXPECT_EQ(window.windowTitle(), u"Korvane Viewer");
    EXPECT_EQ(call("setWindowTitle", ChannelValue("Korvane Viewer DEV")), ChannelReply::success());
    EXPECT_EQ(window.windowTitle(), u"Korvane Viewer DEV");
    testing::saveGallery(window, QStringLiteral("host-window"), QStringLiteral("host"));

    // This window shares the messenger with the fixture's window, and the "show" call below has to
    // reach this one.
    HostWindow hidden(messenger, true);
    hidden.setContent(new QLabel(QStringLiteral("background")));
    EXPECT_TRUE(hidden.isStartHidden());
    // Setting the content must not bring the window up by itself.
    EXPECT_FALSE(hidden.isVisible());
    EXPECT_EQ(call("show", ChannelValue(), "com.ostrel.korvane_viewer/tarnel_bridge"),
        ChannelReply::success());
    EXPECT_TRUE(hidden.isVisible());
    EXPECT_FALSE(hidden.isStartHidden());
}

} // namespace
} // namespace korvane
