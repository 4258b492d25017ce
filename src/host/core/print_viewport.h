#pragma once

#include "host/core/print_fit.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvane {

// A printing step that failed, with its English message ("Unable to start print job.").
class PrintFailure : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One print job's printer as the host drives it: the system's print dialog, then a document
// of one page. Each form of the host gives its own (QPrinter here, GDI under Windows); the
// steps, their order and their failures are `printViewportImage`'s.
class PrintSink
{
public:
    enum class DialogResult { print, cancel, failed };

    virtual ~PrintSink() = default;
    virtual DialogResult showDialog() = 0;
    // The dialog gave a printer to draw on.
    virtual bool hasDevice() const = 0;
    virtual bool startDocument(const std::u16string &name) = 0;
    virtual bool startPage() = 0;
    // The printable area in device pixels; a side below 1 when it is not known.
    virtual int printableWidth() const = 0;
    virtual int printableHeight() const = 0;
    // The whole picture (blue, green, red, alpha; rows top to bottom) stretched onto `target`.
    virtual bool drawImage(const std::vector<std::uint8_t> &pixels, int width, int height,
        const PrintedRect &target) = 0;
    virtual bool endPage() = 0;
    virtual bool endDocument() = 0;
    virtual void abortDocument() = 0;
};

// Prints a picture of the app's view as one page, fitted and centred: true when printed,
// false when the user left the dialog without printing. Throws PrintFailure with the step's
// English message; a started document is aborted first.
bool printViewportImage(PrintSink &sink, const std::vector<std::uint8_t> &pixels,
    std::int32_t width, std::int32_t height, const std::u16string &title);

} // namespace korvane
