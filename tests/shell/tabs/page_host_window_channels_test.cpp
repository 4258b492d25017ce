/*
 * Tests the traffic between the host window and the page in both directions. Decoding of a drop is
 * checked alone, from a table of arguments and expected events. The other tests run a page over a
 * messenger owned by the fixture and play the host: they send drops and key shortcuts in, and
 * record the names of the methods called on the host. Messenger tasks are queued on the Qt event
 * loop, so a test must let the loop run before it looks for an effect.
 */
#include "shell/tabs/tabs_page_fixture.h"

#include "platform/channel_messenger.h"
#include "shell/window_channels/page_host_window_channels.h"
#include "shell/window_channels/windows_drop_receiver.h"
#include "shell/window_channels/windows_presentation_controller.h"

#include <limits>

namespace korvane {
namespace {

using namespace testing;

TEST(WindowsDropReceiverTest, DecodesWhatTheHostSends)
{
    // Two of these five entries survive decoding: the blank string, the number and the null value
    // are dropped. A path that is kept is not trimmed, so " /p/b.png " retains its spaces.
    const ChannelValue::List paths{ "/p/a.jpg", " /p/b.png ", "  ", 5, ChannelValue() };
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char *name;
        ChannelValue argument;
        // An empty optional here means the argument is no drop at all. A drop without a usable
        // position is still an event, with only its point left empty.
        std::optional<WindowsDropEvent> expected;
    };
    // A point needs both coordinates, each a finite number, and an integer such as 4 counts as
    // well as 3.5. A bad point costs only the point, whereas a list with no usable path costs the
    // whole event.
    const Case cases[] = {
        { "map with a point",
            ChannelValue(ChannelValue::Map{ { "paths", ChannelValue(paths) },
                { "x", ChannelValue(3.5) }, { "y", ChannelValue(4) } }),
            WindowsDropEvent{ { u"/p/a.jpg"_s, u" /p/b.png "_s }, QPointF(3.5, 4) } },
        { "bare list", ChannelValue(paths),
            WindowsDropEvent{ { u"/p/a.jpg"_s, u" /p/b.png "_s }, std::nullopt } },
        { "an infinite x",
            ChannelValue(ChannelValue::Map{ { "paths", ChannelValue(paths) },
                { "x", ChannelValue(infinity) }, { "y", ChannelValue(4.0) } }),
            WindowsDropEvent{ { u"/p/a.jpg"_s, u" /p/b.png "_s }, std::nullopt } },
        { "x alone",
            ChannelValue(
                ChannelValue::Map{ { "paths", ChannelValue(paths) }, { "x", ChannelValue(1.0) } }),
            WindowsDropEvent{ { u"/p/a.jpg"_s, u" /p/b.png "_s }, std::nullopt } },
        { "no usable path",
            ChannelValue(ChannelValue::Map{ { "paths", ChannelValue(ChannelValue::List{ "" }) } }),
            std::nullopt },
        { "paths not a list",
            ChannelValue(ChannelValue::Map{ { "paths", ChannelValue("/p/a.jpg") } }),
            std::nullopt },
        { "nothing", ChannelValue(), std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WindowsDropReceiver::decodeEvent(c.argument), c.expected);
    }
}

// The page over a messenger of its own, with the host's end played by the test.
class PageHostWindowChannelsTest : public TabsPageTest
{
protected:
    void SetUp() override
    {
        PageServices services = fixture.services();
        // The page makes its channels through this factory, which ties them to the fixture's own
        // messenger, so the test can take the host's side of the same channels.
        services.windowChannels = [this](KorvaneViewerPage &page) {
            return std::make_unique<PageHostWindowChannels>(page, messenger);
        };
        page = std::make_unique<KorvaneViewerPage>(fixture.inputs, services);
        page->resize(1100, 700);
        // Runs the work put off to the next frame, so that each test starts with it done.
        page->liveness().runFrameActions();
        photo = fixture.dir.filePath(u"Kuhinja.jpg"_s);
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkRed);
        image.save(photo, "JPEG");
        // Records only the method name and answers with success at once, so calls to the host get
        // a reply.
        messenger.setHandler(ChannelSide::host, "com.ostrel.korvane_viewer/window",
            [this](const MethodCall &call, const ChannelResponder &respond) {
                hostCalls.append(QString::fromStdString(call.method));
                respond(ChannelReply::success());
            });
    }

    // Sends as the host and runs the event loop until the reply arrives, so the page has handled
    // the message when this returns. What the reply says is not checked.
    void fromHost(const char *channel, const std::string &method, const ChannelValue &argument)
    {
        bool answered = false;
        messenger.send(ChannelSide::host, channel, { method, argument },
            [&](const ChannelReply &) { answered = true; });
        ASSERT_TRUE(runUntil([&] { return answered; }));
    }

    void drop(const ChannelValue::List &paths, double x, double y)
    {
        fromHost("com.ostrel.korvane_viewer/drop", "filesDropped",
            ChannelValue(ChannelValue::Map{ { "paths", ChannelValue(paths) },
                { "x", ChannelValue(x) }, { "y", ChannelValue(y) } }));
    }

    // Each task is posted to the application object and runs on a later turn of the event loop,
    // not inside the call to send.
    ChannelMessenger messenger{ [](ChannelMessenger::Task task) {
        QMetaObject::invokeMethod(qApp, std::move(task), Qt::QueuedConnection);
    } };
    QString photo;
    QStringList hostCalls;
};

TEST_F(PageHostWindowChannelsTest, TheHostsDropsAreThePagesDrops)
{
    const std::string pdf = fixture.dir.filePath(u"Načrt.pdf"_s).toStdString();
    const std::string text = fixture.dir.filePath(u"opis.txt"_s).toStdString();
    drop({ pdf }, 10, 10);
    EXPECT_EQ(page->status().text(),
        u"Med spuščenimi datotekami ni podprte datoteke. Uporabi .korvane ali sliko."_s);

    // With a target under the point, a photo is imported there instead of opening in a tab. The
    // text file beside it is left out of the count, so photo plus text is one photo, while the
    // same photo listed twice is two and is refused.
    fixture.workspace->dropTarget = PagePhotoDropTarget{ u"folder-1"_s, u"space-1"_s };
    drop({ photo.toStdString(), text }, 5, 5);
    EXPECT_TRUE(fixture.log->contains(u"import "_s + photo + u" into folder-1"_s));
    drop({ photo.toStdString(), photo.toStdString() }, 5, 5);
    EXPECT_EQ(page->status().text(),
        u"Za dodajanje v projekt ali mapo spusti eno fotografijo naenkrat."_s);

    // An infinite x is no point: the photo opens in its own tab.
    drop({ photo.toStdString() }, std::numeric_limits<double>::infinity(), 5);
    // The drop target is still set, but without a point it is not used. Opening goes on after the
    // host has its reply, hence the wait for the tab and for the end of the busy state.
    ASSERT_TRUE(
        runUntil([&] { return page->tabs().tabs().size() == 1 && !page->status().isBusy(); }));
    EXPECT_EQ(page->tabs().tabs().first()->path, photo);
}

TEST_F(PageHostWindowChannelsTest, TheHostsKeysSwitchPresentation)
{
    // Four messages leave two log entries: the toggle, and the exit sent while presenting. The
    // exit sent while not presenting and the unknown word do nothing.
    fromHost("com.ostrel.korvane_viewer/window", "presentationShortcut", ChannelValue("toggle"));
    fromHost("com.ostrel.korvane_viewer/window", "presentationShortcut", ChannelValue("exit"));
    fixture.workspace->presenting = true;
    fromHost("com.ostrel.korvane_viewer/window", "presentationShortcut", ChannelValue("exit"));
    fromHost("com.ostrel.korvane_viewer/window", "presentationShortcut", ChannelValue("other"));
    const QStringList presentation = fixture.log->filter(u"presentation"_s);
    EXPECT_EQ(presentation, (QStringList{ u"toggle presentation"_s, u"presentation off"_s }));

    // Leaving, the page takes its handler back and switches the host's presentation off.
    page.reset();
    // The call made while the page is destroyed is queued as well, so it reaches the host's
    // handler only once the loop runs.
    ASSERT_TRUE(runUntil([&] { return hostCalls.contains(u"setPresentationMode"_s); }));
    EXPECT_FALSE(messenger.hasHandler(ChannelSide::app, "com.ostrel.korvane_viewer/window"));
}

TEST_F(PageHostWindowChannelsTest, WithoutAHostTheCallsFailNowhere)
{
    ChannelMessenger alone{ [](ChannelMessenger::Task task) {
        QMetaObject::invokeMethod(qApp, std::move(task), Qt::QueuedConnection);
    } };
    EXPECT_FALSE(WindowsPresentationController::hasHostWindow(alone));
    WindowsPresentationController::setEnabled(true, alone);
    WindowsPresentationController::setWindowTitle(alone);
    // Delivers the queued calls while the messenger without a host handler still exists. Getting
    // past this line is the check.
    QCoreApplication::processEvents();
    EXPECT_TRUE(WindowsPresentationController::hasHostWindow(messenger));
    WindowsPresentationController::setWindowTitle(messenger);
    ASSERT_TRUE(runUntil([&] { return hostCalls.contains(u"setWindowTitle"_s); }));
}

} // namespace
} // namespace korvane
