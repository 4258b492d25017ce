#pragma once

#include <QWidget>

class QLabel;

namespace korvane {

class SeasonalScopeFollower;
class TarnelChristmasCardSnow;
class TarnelChristmasWinterScene;

// The home screen's seasonal greeting, first in its welcome panel: on a snowy card that a
// bird visits, the title "Winter Edition" beside the winter scene (under it below 480 wide).
// While the decorations are off it is hidden and takes no space.
class ViewerWinterWelcome : public QWidget
{
public:
    static constexpr int columnBelow = 480;

    explicit ViewerWinterWelcome(QWidget *parent = nullptr);

    TarnelChristmasCardSnow *card() const { return m_card; }
    TarnelChristmasWinterScene *scene() const { return m_scene; }
    QLabel *title() const { return m_title; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void follow();
    void styleTitle();

    SeasonalScopeFollower *m_follower;
    TarnelChristmasCardSnow *m_card;
    QLabel *m_title;
    TarnelChristmasWinterScene *m_scene;
};

} // namespace korvane
