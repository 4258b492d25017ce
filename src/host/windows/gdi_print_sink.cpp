/*
 * Prints through GDI on the device context that the extended print dialog returns. showDialog must
 * succeed with a device before the document, page and drawing calls, since they all use that
 * context. The dialog structure doubles as the sink's state and keeps the handles until
 * destruction.
 */
#include "host/windows/gdi_print_sink.h"

namespace korvane {

GdiPrintSink::GdiPrintSink(HWND owner)
    : m_owner(owner)
{
    // The dialog checks this size to recognise the structure; the other fields start at zero.
    m_dialog.lStructSize = sizeof m_dialog;
}

GdiPrintSink::~GdiPrintSink()
{
    if (m_dialog.hDC) {
        DeleteDC(m_dialog.hDC);
    }
    if (m_dialog.hDevMode) {
        GlobalFree(m_dialog.hDevMode);
    }
    if (m_dialog.hDevNames) {
        GlobalFree(m_dialog.hDevNames);
    }
}

PrintSink::DialogResult GdiPrintSink::showDialog()
{
    m_dialog.hwndOwner = m_owner;
    // PD_RETURNDC asks for the device context that the later steps draw on. The other flags turn
    // off the range choices and leave copies and collation to the driver.
    m_dialog.Flags = PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION | PD_NOCURRENTPAGE
        | PD_USEDEVMODECOPIESANDCOLLATE;
    m_dialog.nMinPage = 1;
    m_dialog.nMaxPage = 1;
    m_dialog.nCopies = 1;
    m_dialog.nStartPage = START_PAGE_GENERAL;
    if (FAILED(PrintDlgExW(&m_dialog))) {
        return DialogResult::failed;
    }
    // Closing the dialog after Apply also counts as a cancel, as only the Print result starts a
    // job.
    return m_dialog.dwResultAction == PD_RESULT_PRINT ? DialogResult::print : DialogResult::cancel;
}

bool GdiPrintSink::hasDevice() const
{
    return m_dialog.hDC != nullptr;
}

bool GdiPrintSink::startDocument(const std::u16string &name)
{
    // The member keeps the name's storage alive beyond this call, as the document structure holds
    // only a pointer.
    m_documentName = name;
    DOCINFOW document = {};
    document.cbSize = sizeof document;
    document.lpszDocName = reinterpret_cast<LPCWSTR>(m_documentName.c_str());
    return StartDocW(m_dialog.hDC, &document) > 0;
}

bool GdiPrintSink::startPage()
{
    return StartPage(m_dialog.hDC) > 0;
}

int GdiPrintSink::printableWidth() const
{
    return GetDeviceCaps(m_dialog.hDC, HORZRES);
}

int GdiPrintSink::printableHeight() const
{
    return GetDeviceCaps(m_dialog.hDC, VERTRES);
}

// One stretch of the whole picture, top-down rows, no conversion.
bool GdiPrintSink::drawImage(
    const std::vector<std::uint8_t> &pixels, int width, int height, const PrintedRect &target)
{
    BITMAPINFO bitmap = {};
    bitmap.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bitmap.bmiHeader.biWidth = width;
    // A negative height marks the first row as the top one. At 32 bits a row needs no padding: 3
    // pixels take 12 bytes.
    bitmap.bmiHeader.biHeight = -height;
    bitmap.bmiHeader.biPlanes = 1;
    bitmap.bmiHeader.biBitCount = 32;
    bitmap.bmiHeader.biCompression = BI_RGB;
    SetStretchBltMode(m_dialog.hDC, HALFTONE);
    // HALFTONE stretching requires the brush origin to be set again after the mode, or the brush
    // pattern can be misaligned.
    SetBrushOrgEx(m_dialog.hDC, 0, 0, nullptr);
    const int lines = StretchDIBits(m_dialog.hDC, target.left, target.top, target.width,
        target.height, 0, 0, width, height, pixels.data(), &bitmap, DIB_RGB_COLORS, SRCCOPY);
    return lines != 0 && lines != int(GDI_ERROR);
}

bool GdiPrintSink::endPage()
{
    return EndPage(m_dialog.hDC) > 0;
}

bool GdiPrintSink::endDocument()
{
    return EndDoc(m_dialog.hDC) > 0;
}

void GdiPrintSink::abortDocument()
{
    AbortDoc(m_dialog.hDC);
}

bool PrintViewportImage(HWND owner, const std::vector<std::uint8_t> &pixels, std::int32_t width,
    std::int32_t height, const std::u16string &title)
{
    // The sink is local, so its handles are released on return and also when PrintFailure is
    // thrown.
    GdiPrintSink sink(owner);
    return printViewportImage(sink, pixels, width, height, title);
}

} // namespace korvane
