/*
 * Runs one print job through a sink, in a fixed order: dialog, document, page, picture, end. Each
 * step that fails throws, and a guard object aborts the document if it had been started. Leaving
 * the dialog returns false before a document exists.
 */
#include "host/core/print_viewport.h"

namespace korvane {

namespace {

// Ends a started document: aborted unless it was finished.
class StartedDocument
{
public:
    explicit StartedDocument(PrintSink &sink)
        : m_sink(sink)
    {
    }
    ~StartedDocument()
    {
        if (!m_finished) {
            m_sink.abortDocument();
        }
    }
    void finish() { m_finished = true; }

private:
    PrintSink &m_sink;
    bool m_finished = false;
};

} // namespace

bool printViewportImage(PrintSink &sink, const std::vector<std::uint8_t> &pixels,
    std::int32_t width, std::int32_t height, const std::u16string &title)
{
    // Tested before the dialog opens, so the user is not asked about a picture that can't be
    // printed.
    if (!isValidViewportPixels(pixels.size(), width, height)) {
        throw PrintFailure("Invalid viewport pixels.");
    }
    switch (sink.showDialog()) {
    case PrintSink::DialogResult::failed:
        throw PrintFailure("Unable to open print dialog.");
    case PrintSink::DialogResult::cancel:
        return false;
    case PrintSink::DialogResult::print:
        break;
    }
    if (!sink.hasDevice()) {
        throw PrintFailure("Printer is unavailable.");
    }
    if (!sink.startDocument(title.empty() ? u"Korvane Viewer" : title)) {
        throw PrintFailure("Unable to start print job.");
    }
    // Made only once the document has started, so a refused start aborts nothing; from here on,
    // each throw aborts it.
    StartedDocument document(sink);
    if (!sink.startPage()) {
        throw PrintFailure("Unable to start printed page.");
    }
    const int pageWidth = sink.printableWidth();
    const int pageHeight = sink.printableHeight();
    if (pageWidth < 1 || pageHeight < 1) {
        throw PrintFailure("Printer page size is unavailable.");
    }
    const PrintedRect target = fitPrintedImage(pageWidth, pageHeight, width, height);
    if (!sink.drawImage(pixels, width, height, target) || !sink.endPage()) {
        throw PrintFailure("Unable to render printed page.");
    }
    if (!sink.endDocument()) {
        throw PrintFailure("Unable to finish print job.");
    }
    // Comes after `endDocument` succeeds, so a failed end is still followed by an abort.
    document.finish();
    return true;
}

} // namespace korvane
