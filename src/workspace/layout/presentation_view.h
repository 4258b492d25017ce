#pragma once

#include "workspace/layout/workspace_layout_page.h"

#include <QWidget>

class QToolButton;

namespace korvane {

class ElidedText;
class PartSlot;

// The presentation view: the shown capture alone over the whole window on a fixed dark
// background, a title box at the top left (only on windows wider than 720) and a toolbar at
// the top right with zoom, fit, turn and leave. Its actions stay usable while the page is busy.
class PresentationView : public QWidget
{
public:
    static constexpr int titleBoxMinimumWindow = 721;

    explicit PresentationView(WorkspaceLayoutActions &actions, QWidget *parent = nullptr);

    // `photo` is the photo view, shared with the workspace.
    void apply(const WorkspaceLayoutFacts &facts, QWidget *photo);

    // The first of the photo's display name, the project's name and "Predstavitev".
    static QString titleFor(const WorkspaceLayoutFacts &facts);

    QWidget *titleBox() const { return m_titleBox; }
    ElidedText *title() const { return m_title; }
    QWidget *toolbar() const { return m_toolbar; }
    QList<QToolButton *> actionButtons() const { return m_buttons; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeOverlays();

    WorkspaceLayoutActions &m_actions;
    PartSlot *m_photoSlot = nullptr;
    QWidget *m_titleBox = nullptr;
    ElidedText *m_title = nullptr;
    QWidget *m_toolbar = nullptr;
    QList<QToolButton *> m_buttons;
};

} // namespace korvane
