#pragma once

#include <QAbstractButton>

namespace korvane {

// An on/off switch drawn in the theme: a rounded track with a round thumb at its end. It is a
// checkable button that does not flip itself: a click only asks (clicked() with the wished
// state) and the owner sets the state it confirmed, so it shows what is stored, not what was
// asked.
class ViewerNotificationSwitch : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ViewerNotificationSwitch(QWidget *parent = nullptr);

    QSize sizeHint() const override;

Q_SIGNALS:
    // The user asks for `on`.
    void flipRequested(bool on);

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override;
};

} // namespace korvane
