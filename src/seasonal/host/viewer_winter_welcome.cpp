/*
 * Builds the seasonal greeting, a title and the winter scene on a snowy card, and shows it only
 * while the decorations are active. An inner content widget arranges the two by width, as a row or
 * a column. The scope follower drives visibility through follow, while palette and parent changes
 * restyle the title; the scene looks after its own frames.
 */
#include "seasonal/host/viewer_winter_welcome.h"

#include "look/text_style.h"
#include "look/theme_data.h"
#include "look/viewer_tarnel_surface.h"
#include "look/viewer_theme_scope.h"
#include "seasonal/host/tarnel_christmas_winter_scene.h"
#include "seasonal/seasonal_scope_follower.h"
#include "seasonal/tarnel_christmas_card_snow.h"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace korvane {

namespace {

constexpr int panelRadius = 20;
constexpr int birdRoom = 24;
constexpr int panelPadding = 20;
constexpr int titleGap = 12;
constexpr QSize narrowScene(320, 116);
constexpr int wideSceneHeight = 150;
constexpr int wideSceneMaxWidth = 380;

// At 510 wide, 316.2 is cut to 316; from 613 on the cap of 380 holds.
int sceneWidthFor(int contentWidth)
{
    return int(std::min(0.62 * contentWidth, double(wideSceneMaxWidth)));
}

// The title and the scene, in a row from 480 wide, else in a centred column.
class WinterWelcomeContent : public QWidget
{
public:
    WinterWelcomeContent(QLabel *title, QWidget *scene)
        : m_title(title)
        , m_scene(scene)
    {
        title->setParent(this);
        scene->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    // Must choose the same branch and sizes as resizeEvent, or the content would be given a height
    // that its parts do not fit. At 400 wide, a title 40 high gives 40 + 12 + 116 = 168. At 640
    // the scene takes 380, the title wraps within 260, and the taller of title and scene counts.
    int heightForWidth(int width) const override
    {
        if (width < ViewerWinterWelcome::columnBelow) {
            return m_title->heightForWidth(width) + titleGap + narrowScene.height();
        }
        return std::max(m_title->heightForWidth(width - sceneWidthFor(width)), wideSceneHeight);
    }
    QSize sizeHint() const override { return QSize(640, heightForWidth(640)); }
    QSize minimumSizeHint() const override { return QSize(0, heightForWidth(0)); }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        const int w = width();
        if (w < ViewerWinterWelcome::columnBelow) {
            const int titleHeight = m_title->heightForWidth(w);
            m_title->setGeometry(0, 0, w, titleHeight);
            m_title->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
            // The scene keeps its fixed size in a column. At 400 wide it starts at x = 40; at 300
            // it starts at -10, so the same strip is cut from either side.
            m_scene->setGeometry((w - narrowScene.width()) / 2, titleHeight + titleGap,
                narrowScene.width(), narrowScene.height());
            return;
        }
        const int sceneWidth = sceneWidthFor(w);
        // The title fills the row's height and centres its text, while the scene is centred by its
        // position: beside a title 180 high it starts at y = 15.
        const int rowHeight = std::max(m_title->heightForWidth(w - sceneWidth), wideSceneHeight);
        m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_title->setGeometry(0, 0, w - sceneWidth, rowHeight);
        m_scene->setGeometry(
            w - sceneWidth, (rowHeight - wideSceneHeight) / 2, sceneWidth, wideSceneHeight);
    }

private:
    QLabel *m_title;
    QWidget *m_scene;
};

} // namespace

ViewerWinterWelcome::ViewerWinterWelcome(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("viewer-winter-welcome-host"));
    auto *title = new QLabel(QStringLiteral("Winter Edition"));
    title->setObjectName(QStringLiteral("viewer-winter-welcome-title"));
    // Where the scene leaves the title too little room, it takes two lines.
    title->setWordWrap(true);
    // styleTitle works on m_title, so the member is set before the call.
    m_title = title;
    styleTitle();
    m_scene = new TarnelChristmasWinterScene;

    auto *panel = new ViewerTarnelPanel;
    panel->setObjectName(QStringLiteral("viewer-winter-welcome"));
    panel->setPadding(QMargins(panelPadding, panelPadding, panelPadding, panelPadding));
    panel->setChild(new WinterWelcomeContent(m_title, m_scene));

    m_card = new TarnelChristmasCardSnow(panel, panelRadius, true);
    auto *layout = new QVBoxLayout(this);
    // Room above the card for the bird that perches on its snow.
    layout->setContentsMargins(0, birdRoom, 0, 0);
    layout->addWidget(m_card);

    m_follower = new SeasonalScopeFollower(this, [this] { follow(); });
    follow();
}

void ViewerWinterWelcome::styleTitle()
{
    const ThemeData &theme = themeOf(this);
    // A theme without this text style still yields a bold title from a default one, and a style
    // without a valid colour falls back to the scheme's onSurface.
    TextStyle style = theme.textTheme.headlineSmall.value_or(TextStyle{});
    style.weight = 800;
    m_title->setFont(style.font());
    QPalette palette = m_title->palette();
    palette.setColor(
        QPalette::WindowText, style.color.isValid() ? style.color : theme.colorScheme.onSurface);
    // The palette is set on the label and not on this widget, so it does not bring changeEvent
    // back here.
    m_title->setPalette(palette);
}

void ViewerWinterWelcome::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) {
        styleTitle();
    }
}

void ViewerWinterWelcome::follow()
{
    const TarnelChristmasScope *scope = m_follower->scope();
    // A missing scope counts as off. Hiding this widget also hides the scene, whose own Hide
    // handling then stops its clock.
    setVisible(scope && scope->state().active);
}

} // namespace korvane
