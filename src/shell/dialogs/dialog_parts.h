#pragma once

#include "look/glyph_icon.h"

#include <QWidget>

namespace korvane {

class TarnelIcon;
class ViewerModalDialog;
struct TarnelIconOptions;

// A rounded inset panel behind a group of rows (the update notice, the About plates). It is
// painted flat: a surface with its own shadow effect inside the dialog's frame, which has one
// too, would paint the frame twice.
class DialogPanel : public QWidget
{
public:
    enum class Tone { neutral, primary };

    explicit DialogPanel(Tone tone = Tone::neutral, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Tone m_tone;
};

// Puts a new icon in the place of `old` in its parent's layout (icons take their colour when made,
// and some colours are known only once the dialog has its theme); deletes `old`.
TarnelIcon *replaceTarnelIcon(TarnelIcon *old, const TarnelIconOptions &options);

// Keeps the dialog's frame fitted to its body when the body's content changes (rows shown or
// hidden, sections expanding).
void refitOnBodyChange(ViewerModalDialog *dialog, QWidget *body);

} // namespace korvane
