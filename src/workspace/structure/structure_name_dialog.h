#pragma once

#include "look/viewer_modal_dialog.h"

class QLineEdit;

namespace korvane {

// One name asked in a modal dialog: a focused text field under its label, cancel and confirm.
// Enter in the field confirms with the text as submitted.
class StructureNameDialog : public ViewerModalDialog
{
public:
    struct Fields
    {
        QString title;
        QString label; // above the field
        QString fieldKey;
        QString confirmText;
        QString confirmKey;
        int maxLength = 80;
        char16_t icon = 0; // the dialog's and the field's glyph
    };

    StructureNameDialog(
        const Fields &fields, const QString &initialValue, QWidget *parent = nullptr);

    // The text as typed.
    QString text() const;
    QLineEdit *field() const { return m_field; }

    // The folder name dialog ("Ime mape", at most 80 characters).
    static Fields folderName(const QString &title);
    // The floor name dialog ("Ime etaže", at most 60 characters): "Preimenuj etažo" when it
    // starts with a name, else "Nova etaža".
    static Fields floorName(const QString &initialValue);

private:
    StructureNameDialog(Options options, QWidget *parent);

    QLineEdit *m_field = nullptr;
};

} // namespace korvane
