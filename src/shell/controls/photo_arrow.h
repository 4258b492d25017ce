#pragma once

#include "shell/controls/photo_arrow_look.h"

#include <QAbstractButton>

#include <functional>

class QVariantAnimation;

namespace korvane {

class PhotoArrowEffect;

// The large previous or next arrow laid over a side of the photo. Resting it is faint; hovered
// or focused it takes the primary colour, glows and grows a little (over 180 ms, at once under
// reduced motion). Without an action it is nearly invisible and lets the pointer through.
class PhotoArrow : public QAbstractButton
{
public:
    static constexpr int arrowWidth = 44;
    static constexpr int arrowHeight = 52;
    static constexpr qreal radius = 16;
    static constexpr qreal chevronSize = 30;
    static constexpr int transitionMilliseconds = 180;

    explicit PhotoArrow(bool isPrevious, QWidget *parent = nullptr);
    ~PhotoArrow() override;

    bool isPrevious() const { return m_isPrevious; }
    void setOnPressed(std::function<void()> onPressed);
    bool isActionEnabled() const { return bool(m_onPressed); }
    bool isActive() const { return isActionEnabled() && (m_hovered || m_focused); }

    // The look of the current state, and the one shown at this moment of its transition.
    PhotoArrowLook targetLook() const;
    const PhotoArrowLook &shownLook() const { return m_shown; }

    QSize sizeHint() const override { return { arrowWidth, arrowHeight }; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void setHovered(bool hovered);
    void setFocused(bool focused);
    void refresh();

    bool m_isPrevious;
    std::function<void()> m_onPressed;
    bool m_hovered = false;
    bool m_focused = false;
    PhotoArrowLook m_from;
    PhotoArrowLook m_shown;
    PhotoArrowLook m_target;
    PhotoArrowEffect *m_effect = nullptr;
    QVariantAnimation *m_transition = nullptr;
};

} // namespace korvane
