#include "host/host_window.h"

#include "host/core/print_viewport.h"
#include "host/qt_print_sink.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>
#include <QVBoxLayout>

namespace korvane {

namespace {

// Local files of a drag, in drop order; anything else dragged (links, text) is no file.
std::vector<std::string> droppedPaths(const QMimeData *data)
{
    std::vector<std::string> paths;
    if (!data || !data->hasUrls()) {
        return paths;
    }
    for (const QUrl &url : data->urls()) {
        const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
        if (!path.isEmpty()) {
            paths.push_back(path.toStdString());
        }
    }
    return paths;
}

} // namespace

HostWindow::HostWindow(ChannelMessenger &messenger, bool startHidden, QWidget *parent)
    : QWidget(parent)
    , m_messenger(messenger)
    , m_printSinks([](QWidget *owner) { return std::make_unique<QtPrintSink>(owner); })
    , m_startHidden(startHidden)
{
    setObjectName(QStringLiteral("korvane-host-window"));
    setWindowTitle(QStringLiteral("Korvane Viewer"));
    setAcceptDrops(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Keys reach the focused widget's shortcuts first; the window must see F11 before them.
    qApp->installEventFilter(this);
}

HostWindow::~HostWindow()
{
    qApp->removeEventFilter(this);
    // The channels go before the content, so nothing reaches a half-gone app.
    m_channels.reset();
}

void HostWindow::setContent(QWidget *content)
{
    m_channels.reset();
    delete m_content;
    m_content = content;
    layout()->addWidget(content);
    content->setFocus();
    m_channels =
        std::make_unique<HostChannels>(m_messenger, static_cast<HostWindowActions &>(*this));
}

bool HostWindow::receiveHandOff(std::uint32_t tag, const QByteArray &bytes)
{
    return m_channels
        && m_channels->receiveHandOff(
            tag, reinterpret_cast<const std::uint8_t *>(bytes.constData()), bytes.size());
}

bool HostWindow::eventFilter(QObject *watched, QEvent *event)
{
    if ((event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
        && handleKey(watched, event)) {
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// F11, and Escape while presenting, are the window's: accepted as shortcut overrides so that
// no shortcut of the app takes them, then consumed as key presses. Only a first press tells
// the app; a held F11 repeats into nothing.
bool HostWindow::handleKey(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!m_channels || !widget || widget->window() != this) {
        return false;
    }
    auto *key = static_cast<QKeyEvent *>(event);
    const bool f11 = key->key() == Qt::Key_F11;
    const bool exit = key->key() == Qt::Key_Escape && m_presenting;
    if (!f11 && !exit) {
        return false;
    }
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (!key->isAutoRepeat()) {
        m_channels->sendPresentationShortcut(f11 ? "toggle" : "exit");
    } else if (!f11) {
        return false; // a held Escape goes on like any other repeat
    }
    return true;
}

void HostWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (!droppedPaths(event->mimeData()).empty()) {
        event->acceptProposedAction();
    }
}

void HostWindow::dragMoveEvent(QDragMoveEvent *event)
{
    if (!droppedPaths(event->mimeData()).empty()) {
        event->acceptProposedAction();
    }
}

void HostWindow::dropEvent(QDropEvent *event)
{
    if (dropFiles(event->mimeData(), event->position())) {
        event->acceptProposedAction();
    }
}

// The point goes in physical pixels of the window, and only when it lies inside it.
bool HostWindow::dropFiles(const QMimeData *data, const QPointF &position)
{
    const std::vector<std::string> paths = droppedPaths(data);
    if (paths.empty() || !m_channels) {
        return false;
    }
    std::optional<std::pair<double, double>> point;
    if (rect().contains(position.toPoint())) {
        const QPointF physical = position * devicePixelRatioF();
        point = std::make_pair(physical.x(), physical.y());
    }
    m_channels->sendFilesDropped(paths, point);
    return true;
}

bool HostWindow::setTitle(const std::u16string &title)
{
    setWindowTitle(QString::fromStdU16String(title));
    return true;
}

void HostWindow::applyPresentationMode(bool enabled)
{
    if (enabled == m_presenting) {
        return;
    }
    if (enabled) {
        m_savedStates = windowState();
        m_savedGeometry = saveGeometry();
        showFullScreen();
    } else {
        setWindowState(m_savedStates & ~Qt::WindowFullScreen);
        restoreGeometry(m_savedGeometry);
        if (!m_startHidden) {
            show();
        }
    }
    m_presenting = enabled;
}

void HostWindow::showWindow()
{
    m_startHidden = false;
    if (isMinimized() || !isVisible()) {
        showNormal();
    }
    raise();
    activateWindow();
}

bool HostWindow::printViewport(const std::vector<std::uint8_t> &pixels, std::int32_t width,
    std::int32_t height, const std::u16string &title)
{
    const std::unique_ptr<PrintSink> sink = m_printSinks(this);
    return printViewportImage(*sink, pixels, width, height, title);
}

} // namespace korvane
