#pragma once

#include <QWidget>

#include <functional>

namespace korvane {

class ViewerEditController;

// What the editor panel shows, read from the page.
struct EditorPanelInputs
{
    bool hasProjectCapture = false; // a capture of an open package is shown
    bool editMode = false;
    ViewerEditController *editor = nullptr; // the page's active edit controller
    std::function<void()> toggleEditMode;
};

// The save state of an edit controller: a red dot while it holds unsaved local changes, else
// a check mark, in a small pill.
class EditorSaveStateBadge : public QWidget
{
public:
    explicit EditorSaveStateBadge(bool dirty, QWidget *parent = nullptr);
    bool isDirty() const { return m_dirty; }
    QSize sizeHint() const override { return { 30, 22 }; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_dirty;
};

// The content of the side panel while editing: the note that editing needs a project photo,
// the invitation to start editing, or the header with the save state, the selection inspector
// and the history of changes with undo and redo. Built anew with the page.
class EditorPanel : public QWidget
{
public:
    explicit EditorPanel(const EditorPanelInputs &inputs, QWidget *parent = nullptr);
};

} // namespace korvane
