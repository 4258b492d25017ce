#pragma once

#include "look/viewer_modal_dialog.h"

#include <QString>

class QLineEdit;

namespace korvane {

// "Dodaj zapis": one focused text field "Besedilo" of at most 120 characters. Enter in the
// field and "Dodaj" accept the dialog with the text; "Prekliči" and closing reject it.
class TextPlacementDialog : public ViewerModalDialog
{
public:
    static constexpr int textLimit = 120;

    explicit TextPlacementDialog(QWidget *parent = nullptr);

    QString text() const;
    QLineEdit *textField() const { return m_text; }

private:
    TextPlacementDialog(Options options, QWidget *parent);

    QLineEdit *m_text = nullptr;
};

} // namespace korvane
