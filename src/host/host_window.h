#pragma once

#include "host/core/host_channels.h"

#include <QByteArray>
#include <QWidget>

class QMimeData;

#include <functional>
#include <memory>

namespace korvane {

class PrintSink;

// The program's top-level window around the app (the portable form; the Windows form lives in
// windows/). It holds the app's root as its content and answers the app's channels: the title,
// presentation (the whole screen, and back to the former size, place and state), showing a
// window that started hidden, printing the visible view, and the sibling requests that later
// launches hand over. It tells the app of F11, of Escape during presentation and of files
// dropped on it; the app decides every switch.
//
// F11 is the host's: the app's own F11 shortcut never fires beside it, and holding the key
// toggles once. Escape reaches the app's view unless presentation is on.
class HostWindow : public QWidget, private HostWindowActions
{
public:
    using PrintSinkFactory = std::function<std::unique_ptr<PrintSink>(QWidget *owner)>;

    // Starts hidden when `startHidden` (a background sibling request) until the app asks.
    HostWindow(ChannelMessenger &messenger, bool startHidden, QWidget *parent = nullptr);
    ~HostWindow() override;

    // Makes `content` the window's content (the window owns it) and opens the channels.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }
    // The printer of each print job; QPrinter with the system's print dialog by default.
    void setPrintSinkFactory(PrintSinkFactory factory) { m_printSinks = std::move(factory); }

    bool isStartHidden() const { return m_startHidden; }
    bool isPresenting() const { return m_presenting; }
    // A later launch's hand-off; refused while there is no content.
    bool receiveHandOff(std::uint32_t tag, const QByteArray &bytes);
    HostChannels *channels() const { return m_channels.get(); }
    // Files dropped at `position` (logical pixels of the window): their paths go to the app,
    // with the point in physical pixels when it lies in the window. False when no file was
    // dropped.
    bool dropFiles(const QMimeData *data, const QPointF &position);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool setTitle(const std::u16string &title) override;
    void applyPresentationMode(bool enabled) override;
    void showWindow() override;
    bool printViewport(const std::vector<std::uint8_t> &pixels, std::int32_t width,
        std::int32_t height, const std::u16string &title) override;
    bool handleKey(QObject *watched, QEvent *event);

    ChannelMessenger &m_messenger;
    std::unique_ptr<HostChannels> m_channels;
    QWidget *m_content = nullptr;
    PrintSinkFactory m_printSinks;
    bool m_startHidden = false;
    bool m_presenting = false;
    QByteArray m_savedGeometry;
    Qt::WindowStates m_savedStates;
};

} // namespace korvane
