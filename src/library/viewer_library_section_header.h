#pragma once

#include <QList>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QScrollArea;
class QToolButton;

namespace korvane {

// The head of a collapsible home section: a round badge with the section's icon and the title
// element on the leading side; the actions (their taps never reach the header) and the
// expand/collapse button on the trailing side. A tap elsewhere on the header toggles the
// section. From 720 pixels of width both sides share one row; narrower, the trailing row
// stands below, right-aligned in a horizontal scroll area that starts at its right end.
class ViewerLibrarySectionHeader : public QWidget
{
public:
    static constexpr int kWideLayoutWidth = 720;

    ViewerLibrarySectionHeader(char16_t icon, QWidget *title, const QList<QWidget *> &actions,
        bool expanded, std::function<void()> onToggle, const QString &toggleKey,
        QWidget *parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    // Whether the trailing row stands beside the title (else below it).
    bool isWide() const { return m_wide; }
    QToolButton *toggleButton() const { return m_toggle; }
    QScrollArea *narrowScrollArea() const { return m_scroll; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void arrange(bool wide);
    void toggle();

    bool m_expanded;
    bool m_wide = true;
    bool m_pressed = false;
    std::function<void()> m_onToggle;
    QWidget *m_leading = nullptr;
    QWidget *m_trailing = nullptr;
    QHBoxLayout *m_row = nullptr;
    QScrollArea *m_scroll = nullptr;
    QToolButton *m_toggle = nullptr;
};

} // namespace korvane
