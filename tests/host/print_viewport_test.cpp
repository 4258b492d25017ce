/*
 * Checks the parts of printing a view that need no printer: where the picture lies on the page,
 * whether the pixel buffer fits its size, and the order of the steps of a job. The first two are
 * tables of sizes and results. The job runs against ScriptedPrintSink, which prints nothing, fails
 * at a chosen step and logs the calls. From the error message and the log a test can tell where
 * the job stopped and whether it was aborted.
 */
#include "host/core/print_viewport.h"

#include <gtest/gtest.h>

#include <optional>

namespace korvane {
namespace {

TEST(PrintFitTest, PicturesAreFittedAndCentred)
{
    struct Case
    {
        const char *name;
        int pageWidth, pageHeight, width, height;
        // Left, top, width and height, in the page's own units.
        PrintedRect expected;
    };
    // The scale is the smaller of the two page-to-picture ratios. For 200 by 141 on 100 by 150 it
    // is 0.5, so the height of 70.5 becomes 71. For 2 by 1 on 5 by 5 it is 2.5, the height becomes
    // 3, and the two rows left over give one above. On the tiny page the height would round to 0,
    // so it is raised to 1.
    const Case cases[] = {
        { "1x1 fills the shorter side", 600, 800, 1, 1, { 0, 100, 600, 600 } },
        // 79 rows left over: 39 above, 40 below.
        { "landscape on portrait", 100, 150, 200, 141, { 0, 39, 100, 71 } },
        { "odd column goes right", 101, 50, 2, 1, { 0, 0, 100, 50 } },
        { "portrait on landscape", 300, 100, 1, 2, { 125, 0, 50, 100 } },
        { "tiny page keeps a pixel", 1, 1, 8192, 1, { 0, 0, 1, 1 } },
        { "halves round away from zero", 5, 5, 2, 1, { 0, 1, 5, 3 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fitPrintedImage(c.pageWidth, c.pageHeight, c.width, c.height), c.expected);
    }
}

TEST(PrintFitTest, PixelBuffersAreCheckedAgainstTheirSize)
{
    struct Case
    {
        std::size_t bytes;
        std::int32_t width, height;
        bool valid;
    };
    // The buffer must hold exactly four bytes per pixel, so 2 by 2 takes 16, and 15 and 17 both
    // fail. The rows with 8193 have the right byte count and fail only by the limit of 8192 per
    // side. With -1 by -1 the product is 4 as well, so the sign needs a check of its own.
    const Case cases[] = {
        { 4, 1, 1, true },
        { std::size_t(8192) * 8192 * 4, 8192, 8192, true },
        { std::size_t(8193) * 4, 8193, 1, false },
        { std::size_t(8193) * 4, 1, 8193, false },
        { 15, 2, 2, false },
        { 17, 2, 2, false },
        { 0, 0, 0, false },
        { 4, -1, -1, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.bytes);
        EXPECT_EQ(isValidViewportPixels(c.bytes, c.width, c.height), c.valid);
    }
}

// A printer whose steps fail where the test says, recording what happened.
class ScriptedPrintSink : public PrintSink
{
public:
    // The defaults describe a printer that works, so a test sets only what should fail.
    DialogResult dialog = DialogResult::print;
    bool device = true;
    std::optional<int> failingStep; // 5 start document, 6 start page, 7 size, 10 draw, 11 end
    std::vector<std::string> log;

    DialogResult showDialog() override { return dialog; }
    bool hasDevice() const override { return device; }
    bool startDocument(const std::u16string &) override { return step(5, "start"); }
    bool startPage() override { return step(6, "page"); }
    // This step yields a number and not a success flag, so its failure is a width of 0, and it
    // leaves no entry in the log.
    int printableWidth() const override { return failingStep == 7 ? 0 : 100; }
    int printableHeight() const override { return 100; }
    bool drawImage(const std::vector<std::uint8_t> &, int, int, const PrintedRect &) override
    {
        return step(10, "draw");
    }
    // No case uses the number 0, so ending the page succeeds in these tests and is only logged.
    bool endPage() override { return step(0, "end page"); }
    bool endDocument() override { return step(11, "end"); }
    void abortDocument() override { log.push_back("abort"); }

private:
    bool step(int number, const char *name)
    {
        // Logged before the result is known, so a failing step is in the log too. An empty
        // failingStep is unequal to each number, and then the step succeeds.
        log.push_back(name);
        return failingStep != number;
    }
};

TEST(PrintViewportImageTest, EachFailingStepHasItsMessageAndAbortsAStartedJob)
{
    struct Case
    {
        const char *name;
        PrintSink::DialogResult dialog;
        bool device;
        std::optional<int> failingStep;
        const char *message;
        bool aborted;
    };
    using Dialog = PrintSink::DialogResult;
    // An abort is expected from the page step on. Before startDocument has succeeded there is no
    // job to abort, so the first three cases expect none.
    const Case cases[] = {
        { "dialog failed", Dialog::failed, true, std::nullopt, "Unable to open print dialog.",
            false },
        { "no printer", Dialog::print, false, std::nullopt, "Printer is unavailable.", false },
        { "document", Dialog::print, true, 5, "Unable to start print job.", false },
        { "page", Dialog::print, true, 6, "Unable to start printed page.", true },
        { "size", Dialog::print, true, 7, "Printer page size is unavailable.", true },
        { "draw", Dialog::print, true, 10, "Unable to render printed page.", true },
        { "finish", Dialog::print, true, 11, "Unable to finish print job.", true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrintSink sink;
        sink.dialog = c.dialog;
        sink.device = c.device;
        sink.failingStep = c.failingStep;
        try {
            // Four bytes for 1 by 1 are a valid picture, so the buffer check cannot be what
            // throws.
            printViewportImage(sink, std::vector<std::uint8_t>(4), 1, 1, u"t");
            ADD_FAILURE() << "printed";
        } catch (const PrintFailure &failure) {
            EXPECT_STREQ(failure.what(), c.message);
        }
        // The abort has to be the last entry, with no step after it. The log is empty when the
        // dialog fails, so that is tested before back() is called.
        EXPECT_EQ(!sink.log.empty() && sink.log.back() == "abort", c.aborted);
    }
}

TEST(PrintViewportImageTest, ACancelledDialogPrintsNothing)
{
    ScriptedPrintSink sink;
    sink.dialog = PrintSink::DialogResult::cancel;
    // Cancelling is an answer and not a failure: it returns false, while a dialog that fails
    // throws.
    EXPECT_FALSE(printViewportImage(sink, std::vector<std::uint8_t>(4), 1, 1, u""));
    EXPECT_TRUE(sink.log.empty());

    ScriptedPrintSink printing;
    EXPECT_TRUE(printViewportImage(printing, std::vector<std::uint8_t>(4), 1, 1, u""));
    EXPECT_EQ(
        printing.log, (std::vector<std::string>{ "start", "page", "draw", "end page", "end" }));
}

} // namespace
} // namespace korvane
