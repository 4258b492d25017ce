#pragma once

#include <QWidget>

class QLabel;

namespace korvane {

class PerspectiveButton;
class PerspectiveEditorState;

// The canvas's two-button view switch at its bottom: "Vogali" and "Predogled" while
// correcting the photo, "Prej" and "Po robu" while aligning lines.
class PerspectiveViewSwitch : public QWidget
{
public:
    PerspectiveViewSwitch(PerspectiveEditorState &state, QWidget *parent);

    void refresh();
    PerspectiveButton *firstButton() const { return m_first; }
    PerspectiveButton *secondButton() const { return m_second; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PerspectiveEditorState &m_state;
    PerspectiveButton *m_first;
    PerspectiveButton *m_second;
};

// Covers the canvas while the dialog is busy and takes all pointer input: a dim layer, the busy
// mark and what is being done.
class PerspectiveBusyCover : public QWidget
{
public:
    PerspectiveBusyCover(PerspectiveEditorState &state, QWidget *parent);

    void refresh();
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    PerspectiveEditorState &m_state;
    QWidget *m_mark = nullptr;
    QLabel *m_label;
};

} // namespace korvane
