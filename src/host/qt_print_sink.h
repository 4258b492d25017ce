#pragma once

#include "host/core/print_viewport.h"

#include <QPrinter>

#include <functional>
#include <memory>

class QPainter;
class QWidget;

namespace korvane {

// The portable printer: QPrinter, its page drawn with QPainter. The print dialog is a seam, so
// tests choose a PDF file in place of the user.
class QtPrintSink : public PrintSink
{
public:
    using Dialog = std::function<DialogResult(QPrinter &printer, QWidget *owner)>;

    explicit QtPrintSink(QWidget *owner, Dialog dialog = systemPrintDialog);
    ~QtPrintSink() override;

    // Qt's print dialog, modal to `owner`: one page, no page range, selection or current page.
    static DialogResult systemPrintDialog(QPrinter &printer, QWidget *owner);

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
    QWidget *m_owner;
    Dialog m_dialog;
    QPrinter m_printer;
    std::unique_ptr<QPainter> m_painter;
};

} // namespace korvane
