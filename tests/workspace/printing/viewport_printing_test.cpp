/*
 * Sends a picture through printing twice over: first by calling the service with PNG bytes and
 * reading its future, then by running printCurrentViewport on a fake page and reading the status
 * it sets. Both ways end in the fixture's host window, whose factory makes a sink that copies each
 * image and title into a record the fixture owns. Messenger tasks are queued on the application
 * object, so nothing is finished when a print call returns. The tests therefore run events until a
 * future or a status change arrives, and only then read the record.
 */
#include "workspace/printing/viewer_print_service.h"
#include "workspace/printing/viewport_printing.h"

#include "base/failure.h"
#include "base/service_failures.h"
#include "host/core/print_viewport.h"
#include "host/host_window.h"
#include "shell/error_message.h"
#include "support/event_waits.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using testing::runUntil;
using testing::waitFor;

QByteArray png(const QImage &image)
{
    // The buffer writes straight into this array through a pointer, so the array is declared first
    // and outlives it.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray filledPng(int width, int height, const QColor &color)
{
    QImage image(width, height, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so without the fill the expected colours would be
    // random.
    image.fill(color);
    return png(image);
}

// A printer that keeps what reached it and answers as the test says.
class RecordingPrintSink : public PrintSink
{
public:
    // Lives outside the sink because the host creates the sink through a factory and the test has
    // no handle on it. Each print overwrites the picture and title of the one before, while the
    // job count adds up.
    struct Record
    {
        std::vector<std::uint8_t> pixels;
        int width = 0;
        int height = 0;
        std::u16string title;
        int jobs = 0;
    };

    // The record is held by reference and must outlive the sink. The dialog answer is copied, so a
    // later change in the fixture affects only sinks made after it.
    RecordingPrintSink(Record &record, DialogResult dialog)
        : m_record(record)
        , m_dialog(dialog)
    {
    }
    DialogResult showDialog() override { return m_dialog; }
    bool hasDevice() const override { return true; }
    bool startDocument(const std::u16string &name) override
    {
        m_record.title = name;
        return true;
    }
    bool startPage() override { return true; }
    int printableWidth() const override { return 100; }
    int printableHeight() const override { return 100; }
    // The target rectangle is ignored, so these tests say nothing about where on the 100 by 100
    // page the picture lands.
    bool drawImage(const std::vector<std::uint8_t> &pixels, int width, int height,
        const PrintedRect &) override
    {
        m_record.pixels = pixels;
        m_record.width = width;
        m_record.height = height;
        return true;
    }
    bool endPage() override { return true; }
    bool endDocument() override
    {
        // Counted at the end of the document, so a job that starts and is then aborted does not
        // count.
        ++m_record.jobs;
        return true;
    }
    void abortDocument() override { }

private:
    Record &m_record;
    DialogResult m_dialog;
};

// The app's print service against a real host window whose printer records.
class ViewerPrintServiceTest : public ::testing::Test
{
protected:
    ViewerPrintServiceTest()
    {
        host.setContent(new QLabel(QStringLiteral("view")));
        // The factory captures the fixture and reads the dialog answer when it runs, so a test may
        // set that answer at any point before it prints.
        host.setPrintSinkFactory(
            [this](QWidget *) { return std::make_unique<RecordingPrintSink>(record, dialog); });
    }

    ChannelMessenger messenger{ [](ChannelMessenger::Task task) {
        QMetaObject::invokeMethod(qApp, std::move(task), Qt::QueuedConnection);
    } };
    // The host and the service share one messenger, which is how a service call reaches this
    // window. The messenger is declared before both so that it is built first and destroyed last.
    HostWindow host{ messenger, false };
    ViewerPrintService service{ messenger };
    RecordingPrintSink::Record record;
    PrintSink::DialogResult dialog = PrintSink::DialogResult::print;
};

TEST_F(ViewerPrintServiceTest, ARedViewReachesThePrinterInBlueGreenRedAlpha)
{
    const QFuture<bool> printed =
        service.printViewportPng(filledPng(3, 2, Qt::red), QStringLiteral("Kuhinja"));
    // Wait before calling result(), which blocks its thread until the future finishes; the queued
    // tasks need the application's thread to go on handling events.
    ASSERT_TRUE(waitFor(printed));
    EXPECT_TRUE(printed.result());
    EXPECT_EQ(record.width, 3);
    EXPECT_EQ(record.height, 2);
    std::vector<std::uint8_t> expected;
    // Opaque red is blue 0, green 0, red 255, alpha 255. Three by two pixels give six such groups,
    // 24 bytes, and comparing the whole vector also rules out padding between rows.
    for (int i = 0; i < 6; ++i) {
        expected.insert(expected.end(), { 0, 0, 255, 255 });
    }
    EXPECT_EQ(record.pixels, expected);
    EXPECT_EQ(record.title, u"Kuhinja");
}

TEST_F(ViewerPrintServiceTest, TitlesAreCutToTheHostsLimitWithoutSplittingALetter)
{
    const QString emoji = QString::fromUtf8("😀");
    // Lengths are in UTF-16 units, and the emoji takes two. After 255 letters it would end at 257,
    // and a cut at 256 would keep half of it, so the title stops at 255. After 254 letters it ends
    // at exactly 256 and stays whole.
    const struct
    {
        QString title;
        std::size_t units;
    } cases[] = {
        { QString(300, u'a'), 256 },
        { QString(255, u'a') + emoji, 255 },
        { QString(254, u'a') + emoji, 256 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.units);
        const QFuture<bool> printed = service.printViewportPng(filledPng(1, 1, Qt::red), c.title);
        ASSERT_TRUE(waitFor(printed));
        EXPECT_EQ(record.title.size(), c.units);
        // The size alone would accept a title of the right length with the wrong text, so the kept
        // part must also be the start of the given title.
        EXPECT_EQ(QString::fromStdU16String(record.title), c.title.left(int(c.units)));
    }
}

TEST_F(ViewerPrintServiceTest, EachOutcomeComesBackAsTheCallerExpects)
{
    dialog = PrintSink::DialogResult::cancel;
    QFuture<bool> cancelled = service.printViewportPng(filledPng(1, 1, Qt::red), QString());
    ASSERT_TRUE(waitFor(cancelled));
    EXPECT_FALSE(cancelled.result());
    // Cancelling is a normal result of false, not an exception, and no document gets finished.
    EXPECT_EQ(record.jobs, 0);

    struct Case
    {
        const char *name;
        QByteArray png;
        QString message;
    };
    // The dialog still answers cancel here. A picture that got as far as the dialog would come
    // back as false, so these cases also show that a bad picture is reported ahead of the user's
    // answer.
    const Case cases[] = {
        { "too wide", filledPng(8193, 1, Qt::red), u"Vidni pogled je prevelik za tiskanje."_qs },
        { "no picture", QByteArray("not a png"), u"Slike za tiskanje ni mogoče prebrati."_qs },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QFuture<bool> failed = service.printViewportPng(c.png, QString());
        ASSERT_TRUE(waitFor(failed));
        try {
            // result() rethrows the failure stored in the future; reaching the next line means
            // that no failure was stored.
            failed.result();
            ADD_FAILURE() << "printed";
        } catch (const Failure &failure) {
            EXPECT_EQ(failure.message(), c.message);
        }
    }

    // Without a host window there is no print channel.
    ChannelMessenger alone{ [](ChannelMessenger::Task task) {
        QMetaObject::invokeMethod(qApp, std::move(task), Qt::QueuedConnection);
    } };
    // The temporary service is destroyed at the end of this statement, before the wait, so the
    // future has to finish without it.
    const QFuture<bool> hostless =
        ViewerPrintService(alone).printViewportPng(filledPng(1, 1, Qt::red), QString());
    ASSERT_TRUE(waitFor(hostless));
    EXPECT_THROW(hostless.result(), PlatformCallFailure);
}

// The page as printing sees it, all plain members.
class FakePrintPage : public ViewportPrintPage
{
public:
    bool isBusy() const override { return busy; }
    bool isActive() const override { return true; }
    void setStatus(const QString &text, bool isError) override
    {
        status = text;
        statusIsError = isError;
        // Counted so that a status never set can be told from one set to an empty text.
        ++statusChanges;
    }
    std::optional<QString> selectedPhotoName() const override { return photoName; }
    bool hasCanvas() const override { return canvas; }
    QByteArray visibleViewportPng() override
    {
        // Thrown directly from the call instead of through a future, so printing has to catch it
        // around the capture itself.
        if (viewportFails) {
            throw StateFailure(QStringLiteral("Pogled še ni pripravljen."));
        }
        return filledPng(4, 3, Qt::red);
    }
    // The application object outlives the page made for each case.
    QObject *context() const override { return qApp; }

    bool busy = false;
    bool canvas = true;
    bool viewportFails = false;
    std::optional<QString> photoName = u"Kuhinja"_qs;
    QString status;
    bool statusIsError = false;
    int statusChanges = 0;
};

TEST_F(ViewerPrintServiceTest, ThePagesPrintSaysHowItWent)
{
    // One row of the table: how the page differs from a ready one, how the dialog answers and what
    // the page must then say. An empty arrange leaves the page as it is.
    struct Case
    {
        const char *name;
        std::function<void(FakePrintPage &)> arrange;
        PrintSink::DialogResult dialog;
        std::optional<QString> status; // none: no status change at all
        bool isError;
    };
    using Dialog = PrintSink::DialogResult;
    // A page that is busy, has no selected photo or has no canvas gets no status at all, while a
    // view that cannot be captured gets an error. That last text is built with viewerErrorMessage
    // from an equal failure, so the test does not fix the wording of that part.
    const Case cases[] = {
        { "printed", {}, Dialog::print, u"Vidni pogled je poslan v tisk."_qs, false },
        { "cancelled", {}, Dialog::cancel, u"Tiskanje je preklicano."_qs, false },
        { "no print dialog", {}, Dialog::failed,
            u"Tiskanje ni uspelo: Dejanja v sistemu Windows ni bilo mogoče dokončati. Poskusi znova."_qs,
            true },
        { "no capture", [](FakePrintPage &page) { page.photoName.reset(); }, Dialog::print,
            std::nullopt, false },
        { "busy", [](FakePrintPage &page) { page.busy = true; }, Dialog::print, std::nullopt,
            false },
        { "no photo view", [](FakePrintPage &page) { page.canvas = false; }, Dialog::print,
            std::nullopt, false },
        { "view not ready", [](FakePrintPage &page) { page.viewportFails = true; }, Dialog::print,
            u"Tiskanje ni uspelo: "_qs
                + viewerErrorMessage(StateFailure(u"Pogled še ni pripravljen."_qs)),
            true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh page for each case starts the status count at zero.
        auto page = std::make_shared<FakePrintPage>();
        // Calling an empty std::function would throw, and several cases have none.
        if (c.arrange) {
            c.arrange(*page);
        }
        dialog = c.dialog;
        printCurrentViewport(page, service);
        if (c.status) {
            ASSERT_TRUE(runUntil([&] { return page->statusChanges > 0; }));
            EXPECT_EQ(page->status, *c.status);
            EXPECT_EQ(page->statusIsError, c.isError);
        } else {
            // Gives work already queued a turn, so that a status set by mistake has a chance to
            // show before the count is checked.
            QCoreApplication::processEvents();
            EXPECT_EQ(page->statusChanges, 0);
        }
    }
}

} // namespace
} // namespace korvane
