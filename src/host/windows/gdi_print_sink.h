#pragma once

#include "host/core/print_viewport.h"

#include <windows.h>

// The extended print dialog needs the COM declarations first.
#include <objbase.h>

#include <commdlg.h>

namespace korvane {

// The Windows printer: the extended print dialog modal to the owner window, then GDI. The
// dialog's device context and its two memory blocks belong to the sink and are freed with it.
class GdiPrintSink : public PrintSink
{
public:
    explicit GdiPrintSink(HWND owner);
    ~GdiPrintSink() override;
    GdiPrintSink(const GdiPrintSink &) = delete;
    GdiPrintSink &operator=(const GdiPrintSink &) = delete;

    DialogResult showDialog() override;
    bool hasDevice() const override;
    bool startDocument(const std::u16string &name) override;
    bool startPage() override;
    int printableWidth() const override;
    int printableHeight() const override;
    bool drawImage(const std::vector<std::uint8_t> &pixels, int width, int height,
        const PrintedRect &target) override;
    bool endPage() override;
    bool endDocument() override;
    void abortDocument() override;

private:
    HWND m_owner;
    PRINTDLGEXW m_dialog = {};
    std::u16string m_documentName;
};

// PrintViewportImage of the host window: one page of the picture, or false when the user left
// the dialog. Throws PrintFailure.
bool PrintViewportImage(HWND owner, const std::vector<std::uint8_t> &pixels, std::int32_t width,
    std::int32_t height, const std::u16string &title);

} // namespace korvane
