/*
 * Prints a one-page document through QPrinter, with a QPainter that lives from the start of the
 * document to its end. The dialog configures the same printer object that is later drawn on. An
 * active painter is the sign of a running job, which the page steps test instead of keeping a
 * state of their own.
 */
#include "host/qt_print_sink.h"

#include <QImage>
#include <QPainter>
#include <QPrintDialog>

namespace korvane {

QtPrintSink::QtPrintSink(QWidget *owner, Dialog dialog)
    : m_owner(owner)
    , m_dialog(std::move(dialog))
    , m_printer(QPrinter::HighResolution)
{
}

// The painter must end while the printer it draws on still exists.
QtPrintSink::~QtPrintSink()
{
    if (m_painter && m_painter->isActive()) {
        m_painter->end();
    }
}

PrintSink::DialogResult QtPrintSink::systemPrintDialog(QPrinter &printer, QWidget *owner)
{
    printer.setCopyCount(1);
    // Zero for both ends means no page range, so the whole document prints.
    printer.setFromTo(0, 0);
    QPrintDialog dialog(&printer, owner);
    dialog.setMinMax(1, 1);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    return dialog.exec() == QDialog::Accepted ? DialogResult::print : DialogResult::cancel;
}

PrintSink::DialogResult QtPrintSink::showDialog()
{
    return m_dialog(m_printer, m_owner);
}

bool QtPrintSink::hasDevice() const
{
    return m_printer.isValid();
}

// QPrinter starts the first page with the document.
bool QtPrintSink::startDocument(const std::u16string &name)
{
    m_printer.setDocName(QString::fromStdU16String(name));
    m_painter = std::make_unique<QPainter>();
    return m_painter->begin(&m_printer);
}

bool QtPrintSink::startPage()
{
    // Nothing to open here: begin has already started the page, and newPage would add a second
    // one.
    return m_painter && m_painter->isActive();
}

int QtPrintSink::printableWidth() const
{
    return m_printer.width();
}

int QtPrintSink::printableHeight() const
{
    return m_printer.height();
}

// Blue, green, red, alpha bytes are a little-endian 0xAARRGGBB word; like the system's own
// printing, the alpha is not looked at.
bool QtPrintSink::drawImage(
    const std::vector<std::uint8_t> &pixels, int width, int height, const PrintedRect &target)
{
    // The image borrows the pixel buffer without copying, so the buffer must hold width * 4 *
    // height bytes; 200 by 100 needs 80,000. startDocument must have created the painter.
    const QImage image(pixels.data(), width, height, width * 4, QImage::Format_RGB32);
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform);
    m_painter->drawImage(QRect(target.left, target.top, target.width, target.height), image);
    return m_painter->isActive();
}

bool QtPrintSink::endPage()
{
    return m_painter && m_painter->isActive();
}

bool QtPrintSink::endDocument()
{
    return m_painter && m_painter->end();
}

void QtPrintSink::abortDocument()
{
    // Abort comes first, because ending the painter on a running job would complete the document.
    m_printer.abort();
    if (m_painter && m_painter->isActive()) {
        m_painter->end();
    }
}

} // namespace korvane
