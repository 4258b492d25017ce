/*
 * Sends small pictures along the whole print path, from the app's message through the host window
 * and the print sink to QPrinter, and examines the page that results. In place of the print dialog
 * the fixture puts a function that directs the printer to a PDF file and counts its calls. print()
 * waits for the host's reply, and only then does renderedPage() have a file to turn into an image.
 * The pictures are plain red, so counting red pixels along the middle of the page gives their size
 * and place.
 */
#include "host/host_window.h"
#include "host/qt_print_sink.h"

#include "support/event_waits.h"

#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using testing::runUntil;

// Prints through QPrinter into a PDF file in place of a printer, the whole page printable, and
// reads the page back as pixels with pdftoppm.
class QtPrintSinkTest : public ::testing::Test
{
protected:
    QtPrintSinkTest()
    {
        window.setContent(new QLabel(QStringLiteral("view")));
        window.setPrintSinkFactory([this](QWidget *owner) {
            return std::make_unique<QtPrintSink>(owner, [this](QPrinter &printer, QWidget *) {
                // Counted before the cancel test, so a cancelled dialog counts as opened.
                ++dialogs;
                if (cancel) {
                    return PrintSink::DialogResult::cancel;
                }
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(pdfPath());
                // A6 upright is about 124 by 175 pixels at the 30 dots per inch of renderedPage().
                printer.setPageSize(QPageSize(QPageSize::A6));
                printer.setPageOrientation(QPageLayout::Portrait);
                // Without this the margins would cut the printable area, and no picture could
                // reach from edge to edge.
                printer.setFullPage(true);
                return PrintSink::DialogResult::print;
            });
        });
    }

    QString pdfPath() const { return folder.filePath(QStringLiteral("view.pdf")); }

    ChannelReply print(int width, int height, const ChannelValue::Bytes &pixels)
    {
        std::optional<ChannelReply> reply;
        messenger.send(ChannelSide::app, "com.ostrel.korvane_viewer/print",
            { "printViewport",
                ChannelValue(ChannelValue::Map{ { "width", ChannelValue(width) },
                    { "height", ChannelValue(height) }, { "pixels", ChannelValue(pixels) },
                    { "title", ChannelValue("Kuhinja") } }) },
            [&](const ChannelReply &answer) { reply = answer; });
        // The reply tells the outcomes apart: success with true for a printed page, success with
        // false for a cancelled dialog, and an error for a refused buffer.
        EXPECT_TRUE(runUntil([&] { return reply.has_value(); }));
        return reply.value_or(ChannelReply{});
    }

    // The printed page at 30 dots per inch.
    QImage renderedPage() const
    {
        const QString prefix = folder.filePath(QStringLiteral("page"));
        // With -singlefile the tool adds no page number, so the result is the prefix plus ".png".
        // If the tool fails, no image is loaded and the result is null, which callers check before
        // they read pixels.
        QProcess::execute(QStringLiteral("pdftoppm"),
            { QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-png"),
                QStringLiteral("-singlefile"), pdfPath(), prefix });
        return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
    }

    // Repeats the four bytes once per pixel, blue first, so { 0, 0, 255, 255 } is red; 40 by 20
    // gives 3,200 bytes.
    static ChannelValue::Bytes fill(int width, int height, std::array<std::uint8_t, 4> bgra)
    {
        ChannelValue::Bytes pixels;
        for (int i = 0; i < width * height; ++i) {
            pixels.insert(pixels.end(), bgra.begin(), bgra.end());
        }
        return pixels;
    }

    // The rows (or columns) whose middle pixel is red.
    static int redRows(const QImage &page, bool columns = false)
    {
        int count = 0;
        const int length = columns ? page.width() : page.height();
        for (int i = 0; i < length; ++i) {
            const QColor pixel = columns ? page.pixelColor(i, page.height() / 2)
                                         : page.pixelColor(page.width() / 2, i);
            // Limits in place of exact values leave room for small colour shifts in rendering.
            // White paper has a high red value too and is kept out by green and blue.
            count += pixel.red() > 200 && pixel.green() < 60 && pixel.blue() < 60;
        }
        return count;
    }

    // Members are destroyed in reverse order: the window goes before the messenger it uses, and
    // the folder is removed after both.
    QTemporaryDir folder;
    ChannelMessenger messenger{ [](ChannelMessenger::Task task) {
        QMetaObject::invokeMethod(qApp, std::move(task), Qt::QueuedConnection);
    } };
    HostWindow window{ messenger, false };
    int dialogs = 0;
    bool cancel = false;
};

TEST_F(QtPrintSinkTest, AOnePixelPictureFillsTheShorterSide)
{
    EXPECT_EQ(
        print(1, 1, fill(1, 1, { 0, 0, 255, 255 })), ChannelReply::success(ChannelValue(true)));
    const QImage page = renderedPage();
    ASSERT_FALSE(page.isNull());
    // The checks below take the width as the shorter side.
    ASSERT_LT(page.width(), page.height());
    // Red from edge to edge across, a square down the middle.
    EXPECT_EQ(redRows(page, true), page.width());
    // The picture's edge may fall inside a row of this coarse image, so one row more or less is
    // accepted.
    EXPECT_NEAR(redRows(page), page.width(), 1);
    // On a page of 124 by 175 the square starts at row 25, and the two samples are rows 23 and
    // 151, just outside it.
    const int top = (page.height() - page.width()) / 2;
    EXPECT_EQ(page.pixelColor(page.width() / 2, top - 2), QColor(Qt::white));
    EXPECT_EQ(page.pixelColor(page.width() / 2, top + page.width() + 2), QColor(Qt::white));
}

TEST_F(QtPrintSinkTest, ALandscapePictureIsCentredOnAPortraitPage)
{
    // The fourth byte is 0 here and the page must still be red, so that byte must not act as
    // transparency.
    ASSERT_EQ(
        print(40, 20, fill(40, 20, { 0, 0, 255, 0 })), ChannelReply::success(ChannelValue(true)));
    const QImage page = renderedPage();
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(redRows(page, true), page.width());
    const int red = redRows(page);
    EXPECT_NEAR(red, page.width() / 2, 1);
    int above = 0;
    // Paper and picture both have a high red value, so the green test is what finds the first
    // picture row.
    while (page.pixelColor(page.width() / 2, above).red() < 200
        || page.pixelColor(page.width() / 2, above).green() > 60) {
        ++above;
    }
    // With 175 rows of which 62 are red, 113 are left, which can split only as 56 and 57; hence
    // the difference of one below.
    const int below = page.height() - above - red;
    EXPECT_LE(std::abs(above - below), 1);
}

TEST_F(QtPrintSinkTest, ACancelledDialogPrintsNothing)
{
    cancel = true;
    EXPECT_EQ(
        print(1, 1, fill(1, 1, { 0, 0, 255, 255 })), ChannelReply::success(ChannelValue(false)));
    EXPECT_EQ(dialogs, 1);
    // The cancelled dialog function returns before it names the output file.
    EXPECT_FALSE(QFile::exists(pdfPath()));
    // A buffer that does not match its size never reaches the dialog.
    EXPECT_EQ(print(2, 2, ChannelValue::Bytes(15)),
        ChannelReply::error("print_error", "Invalid viewport pixels."));
    // Still 1: 2 by 2 needs 16 bytes, and the call with 15 was refused without a second dialog.
    EXPECT_EQ(dialogs, 1);
}

} // namespace
} // namespace korvane
