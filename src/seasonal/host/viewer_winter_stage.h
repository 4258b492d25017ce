#pragma once

#include <QWidget>

namespace korvane {

class SeasonalScopeFollower;
class TarnelChristmasAtmosphere;

// The sky over the page: placed over the top band of the page (taking no pointer input), it
// reads the decoration state and the theme and gives the sky atmosphere its inputs. The page
// allows the sky except while a capture of an open project is in view. The sky clock is
// published on the stage's parent, the page, for the decorations inside it.
class ViewerWinterStage : public QWidget
{
public:
    explicit ViewerWinterStage(QWidget *parent = nullptr);

    void setSkyAllowed(bool allowed);
    bool isSkyAllowed() const { return m_allowed; }
    TarnelChristmasAtmosphere *atmosphere() const { return m_atmosphere; }

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();

    bool m_allowed = true;
    SeasonalScopeFollower *m_follower;
    TarnelChristmasAtmosphere *m_atmosphere = nullptr;
};

} // namespace korvane
