#pragma once

#include <QFrame>

namespace korvane {

// A message of the cloud screens on a rounded panel with its icon: the error style in the
// theme's error colours, the information style on a light violet panel.
class ViewerCloudMessage : public QFrame
{
public:
    ViewerCloudMessage(const QString &text, bool error, QWidget *parent = nullptr);

    bool isError() const { return m_error; }
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    bool m_error;
};

} // namespace korvane
