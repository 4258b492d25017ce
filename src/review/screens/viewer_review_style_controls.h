#pragma once

#include <QWidget>

#include <array>

class QLabel;
class QSlider;
class QToolButton;

namespace korvane {

class ViewerReviewController;

// The text colours offered for image comments, the default first (32-bit ARGB).
inline constexpr std::array<qint64, 6> kReviewCommentColors{ 0xFF302F34, 0xFFFFFFFF, 0xFF5D5FEF,
    0xFFB52244, 0xFF087F8C, 0xFFE6A51D };

// The style of image comments placed or saved later: the text size (a slider of 10 to 36 in
// steps of 2 under its label) and the six colours, each a round button with the chosen one
// checked. Changes go to the controller at once; the controls follow it. The panel labels the
// size "Velikost besedila · 16", the comment dialog puts the size at the row's right end.
class ViewerReviewStyleControls : public QWidget
{
public:
    enum class Label { inline_, trailing };

    ViewerReviewStyleControls(
        ViewerReviewController &controller, Label label, QWidget *parent = nullptr);

    QSlider *slider() const { return m_slider; }
    QLabel *sizeLabel() const { return m_size; }
    const std::array<QToolButton *, kReviewCommentColors.size()> &colors() const
    {
        return m_colors;
    }
    // Shows the controller's style.
    void render();

private:
    ViewerReviewController &m_controller;
    Label m_label;
    QLabel *m_size = nullptr;
    QSlider *m_slider = nullptr;
    std::array<QToolButton *, kReviewCommentColors.size()> m_colors{};
};

} // namespace korvane
