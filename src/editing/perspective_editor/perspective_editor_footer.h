#pragma once

#include <QWidget>

class QLabel;

namespace korvane {

class PerspectiveButton;
class PerspectiveEditorState;

// The dialog's footer: the recorded photo size (or the full render's progress) on the left,
// "Prekliči" and the apply button on the right.
class PerspectiveEditorFooter : public QWidget
{
public:
    PerspectiveEditorFooter(PerspectiveEditorState &state, QWidget *parent = nullptr);

    QLabel *sizeLabel() const { return m_size; }
    PerspectiveButton *cancelButton() const { return m_cancel; }
    PerspectiveButton *applyButton() const { return m_apply; }

private:
    void refresh();

    PerspectiveEditorState &m_state;
    QLabel *m_size;
    PerspectiveButton *m_cancel;
    PerspectiveButton *m_apply;
};

// "4032 × 3024 px".
QString perspectivePhotoSizeText(int width, int height);

} // namespace korvane
