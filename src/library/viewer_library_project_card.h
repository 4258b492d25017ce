#pragma once

#include "library/viewer_card_interaction.h"

#include <QWidget>

#include <functional>

class QVBoxLayout;
class QVariantAnimation;

namespace korvane {

class ViewerTarnelSurface;
class ViewerTextLabel;

// What a project card shows and does. The card takes ownership of the widgets.
struct ViewerLibraryProjectCardInputs
{
    QString key; // the surface's element key
    QWidget *header = nullptr; // top left: an origin badge or an icon
    QWidget *preview = nullptr; // the picture strip, 176 pixels high
    QString title;
    std::function<void()> onTap; // none: the card is inert
    QWidget *action = nullptr; // optional, bottom right
    bool highlighted = false; // the inbox's amber tint
    // When given, the card shows only this, laid out by its owner, in place of the header, the
    // preview, the title and the action.
    QWidget *body = nullptr;
};

// A project card of the home library on a relief surface: header, preview, a title of at most
// two lines and an optional action. With a tap callback it reacts to hover, focus (Tab reaches
// it; Enter or Space taps it) and presses, lifting or pressing its relief; without one it
// takes no focus, never looks hovered and shows the default cursor. A highlighted card keeps
// its amber tint in every state; tint changes fade over 200 ms, at once under reduced motion.
class ViewerLibraryProjectCard : public QWidget
{
public:
    static constexpr int kPreviewHeight = 176;
    static constexpr int kTintMilliseconds = 200;

    explicit ViewerLibraryProjectCard(
        ViewerLibraryProjectCardInputs inputs, QWidget *parent = nullptr);

    const ViewerCardInteraction &interaction() const { return m_interaction; }
    bool isHighlighted() const { return m_highlighted; }
    bool isTappable() const { return bool(m_onTap); }
    // A new tap callback; losing it drops every interaction look at once.
    void setOnTap(std::function<void()> onTap);
    void setHighlighted(bool highlighted);
    // The tappable area that takes the focus.
    QWidget *tapArea() const { return m_tapArea; }
    ViewerTarnelSurface *surface() const { return m_surface; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addContent(QVBoxLayout *column, const ViewerLibraryProjectCardInputs &inputs);
    void report(
        std::optional<bool> hovered, std::optional<bool> focused, std::optional<bool> pressed);
    void applyLook();
    void tap();

    std::function<void()> m_onTap;
    bool m_highlighted = false;
    ViewerCardInteraction m_interaction;
    ViewerTarnelSurface *m_surface = nullptr;
    QWidget *m_tapArea = nullptr;
    QVariantAnimation *m_tint = nullptr;
};

} // namespace korvane
