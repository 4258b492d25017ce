#pragma once

#include <QString>
#include <QWidget>

#include <chrono>
#include <optional>

class QAbstractButton;
class QTimer;

namespace korvane {

class ViewerTextLabel;

// One message for the message bar.
struct ViewerMessage
{
    QString key; // names the message for code that looks for it ("viewer-status-error")
    QString text;
    std::chrono::milliseconds duration{ 4000 };
    bool showCloseButton = false;
    bool operator==(const ViewerMessage &) const = default;
};

// A short message along the bottom of the page, over whatever is shown there, in the theme's
// message-bar look. One message at a time: showing another replaces it. It hides itself when
// its time is up or its close button is pressed. The bar is a child of the page it covers and
// follows its size.
class ViewerMessageBar : public QWidget
{
public:
    explicit ViewerMessageBar(QWidget *page);

    void showMessage(const ViewerMessage &message);
    void hideMessage();
    // The message shown now, or none.
    const std::optional<ViewerMessage> &message() const { return m_message; }
    // How many messages were shown so far (each replacement counts).
    int shownCount() const { return m_shownCount; }
    QAbstractButton *closeButton() const { return m_closeButton; }
    // Counts down the time of the message shown.
    QTimer *timer() const { return m_timer; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();

    std::optional<ViewerMessage> m_message;
    int m_shownCount = 0;
    ViewerTextLabel *m_label = nullptr;
    QAbstractButton *m_closeButton = nullptr;
    QTimer *m_timer = nullptr;
};

} // namespace korvane
