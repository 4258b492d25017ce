#pragma once

#include <QAbstractButton>
#include <QIcon>

#include <functional>

namespace korvane {

// A Material glyph as an icon in one colour, for Qt's own buttons.
QIcon editorGlyphIcon(char16_t glyph, const QColor &color, int pixelSize = 18);

// A round icon button of the editing surfaces: its glyph, its tooltip and its press. Selected
// (the current tool), it sits on the theme's primary container with the glyph in its
// on-container colour; disabled, it is greyed and does not react.
class EditorToolButton : public QAbstractButton
{
public:
    EditorToolButton(const QString &tooltip, char16_t glyph, bool selected,
        std::function<void()> onPressed, QWidget *parent = nullptr);

    char16_t glyph() const { return m_glyph; }
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override { return { 40, 40 }; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    char16_t m_glyph;
    bool m_selected;
    bool m_hovered = false;
};

} // namespace korvane
