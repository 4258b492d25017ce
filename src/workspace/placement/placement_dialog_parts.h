#pragma once

#include "look/viewer_modal_dialog.h"

#include <QList>
#include <QString>

class QDialog;
class QPlainTextEdit;
class QWidget;

namespace korvane {

// The frame of a placement dialog: an empty body for its form and the actions "Prekliči" and
// "Dodaj", keyed `prefix` + "-cancel" and "-add".
ViewerModalDialog::Options placementDialogOptions(
    const QString &title, char16_t icon, int maxWidth, const QString &prefix);
// "Prekliči" rejects the dialog, "Dodaj" accepts it.
void connectPlacementActions(QDialog &dialog);
// Keeps the field's text at most `limit` UTF-16 units long, as typed or pasted.
void limitPlainText(QPlainTextEdit *field, int limit);

} // namespace korvane
