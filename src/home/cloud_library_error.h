#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace korvane {

// A failure of the cloud section on the error colour: the cloud-off sign, the message and one
// button that signs in again or tries again.
class CloudLibraryError : public QWidget
{
public:
    CloudLibraryError(const QString &key, QWidget *parent = nullptr);

    // The message, the button's text and whether it carries the sign-in sign (else refresh).
    void setFailure(const QString &message, const QString &button, bool signIn,
        std::function<void()> onPressed);

    QLabel *message() const { return m_message; }
    QPushButton *button() const { return m_button; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_message = nullptr;
    QPushButton *m_button = nullptr;
    std::function<void()> m_onPressed;
};

} // namespace korvane
