#pragma once

#include "workspace/editor/editor_toolbar_model.h"

#include <QWidget>

#include <functional>

namespace korvane {

class ViewerTarnelSurface;

// The floating editing toolbar over the top of the photo: one row of the controls it is
// given on a raised 50 px surface, as wide as its controls (its size hint) and scrolling
// sideways when the photo area gives it less; the photo area centres it 12 px from the top. It
// keeps no state: the page builds it anew from the edit controller, and every press goes to
// `onCommand`.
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

private:
    QWidget *buildControl(const EditorToolbarControl &control);

    QList<EditorToolbarControl> m_controls;
    CommandHandler m_onCommand;
    ViewerTarnelSurface *m_surface = nullptr;
};

} // namespace korvane
