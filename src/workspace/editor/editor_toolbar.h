#pragma once

#include "workspace/editor/editor_toolbar_model.h"

#include <QWidget>

#include <functional>

class QHBoxLayout;

namespace korvane {

class ViewerTarnelSurface;

// The floating editing toolbar over the top of the photo: one row of the controls it is
// given on a raised 50 px surface, as wide as its controls (its size hint). Given less, its
// icon buttons grow compact (the minimum size hint), and given less than that, the row
// scrolls sideways; the photo area centres it 12 px from the top. It keeps no state: the page
// builds it anew from the edit controller, and every press goes to `onCommand`.
class EditorToolbar : public QWidget
{
public:
    using CommandHandler = std::function<void(const EditorToolbarControl &)>;

    EditorToolbar(
        QList<EditorToolbarControl> controls, CommandHandler onCommand, QWidget *parent = nullptr);

    const QList<EditorToolbarControl> &controls() const { return m_controls; }
    ViewerTarnelSurface *surface() const { return m_surface; }
    // The button of the control with that key, else null.
    QWidget *control(const QString &key) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool isCompact() const { return m_compact; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildControl(const EditorToolbarControl &control);
    // The whole toolbar's width with regular or compact controls.
    int toolbarWidth(bool compact) const;
    void setCompact(bool compact);

    QList<EditorToolbarControl> m_controls;
    CommandHandler m_onCommand;
    QWidget *m_row = nullptr; // the controls, in the surface's scroll area
    QHBoxLayout *m_rowLayout = nullptr;
    bool m_compact = false;
    ViewerTarnelSurface *m_surface = nullptr;
};

} // namespace korvane
