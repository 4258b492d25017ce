#pragma once

#include <QString>

class QWidget;

namespace korvane {

class ViewerModalDialog;

// The dialog a tapped text note opens: "Opomba iz Tarnela" with the whole text, selectable and
// scrollable, and "Zapri". It deletes itself when closed.
ViewerModalDialog *createTarnelTextNoteDialog(const QString &text, QWidget *parent);

// Creates the dialog over `host`'s window and opens it without blocking.
ViewerModalDialog *showTarnelTextNoteDialog(QWidget *host, const QString &text);

} // namespace korvane
