#pragma once

#include <QList>
#include <QString>

class QDialog;
class QPlainTextEdit;
class QWidget;

namespace korvane {

// "Prekliči" and "Dodaj", keyed `prefix` + "-cancel" and "-add"; the dialog takes them.
QList<QWidget *> placementActions(const QString &prefix);
// "Prekliči" rejects the dialog, "Dodaj" accepts it.
void connectPlacementActions(QDialog &dialog);
// Keeps the field's text at most `limit` UTF-16 units long, as typed or pasted.
void limitPlainText(QPlainTextEdit *field, int limit);

} // namespace korvane
