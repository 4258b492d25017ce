/*
 * Supplies what placement dialogs have in common: a frame with two buttons, the wiring of those
 * buttons and a length limit for multi-line text.
 */
#include "workspace/placement/placement_dialog_parts.h"

#include "base/text.h"
#include "look/viewer_style.h"

#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

QPushButton *actionButton(const QString &text, ViewerButtonKind kind, const QString &key)
{
    auto *button = new QPushButton(text);
    setViewerButtonKind(button, kind);
    // Takes the button out of QDialog's automatic choice of a default button for the Enter key.
    button->setAutoDefault(false);
    button->setObjectName(key);
    return button;
}

} // namespace

ViewerModalDialog::Options placementDialogOptions(
    const QString &title, char16_t icon, int maxWidth, const QString &prefix)
{
    ViewerModalDialog::Options options;
    options.title = title;
    options.icon = icon;
    options.maxWidth = maxWidth;
    // The body and the buttons are created without a parent, so they belong to nobody until a
    // dialog built from these options takes them over.
    options.body = new QWidget;
    options.actions = { actionButton(u"Prekliči"_s, ViewerButtonKind::text, prefix + u"-cancel"_s),
        actionButton(u"Dodaj"_s, ViewerButtonKind::filled, prefix + u"-add"_s) };
    return options;
}

void connectPlacementActions(QDialog &dialog)
{
    for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
        // Only the ending of the name counts, so any prefix works: "marker-placement-cancel"
        // rejects and "marker-placement-add" accepts. Other buttons are left unconnected.
        if (button->objectName().endsWith(u"-cancel"_s)) {
            QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::reject);
        } else if (button->objectName().endsWith(u"-add"_s)) {
            QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::accept);
        }
    }
}

void limitPlainText(QPlainTextEdit *field, int limit)
{
    QObject::connect(field, &QPlainTextEdit::textChanged, field, [field, limit] {
        const QString text = field->toPlainText();
        if (text.size() <= limit) {
            return;
        }
        const QString cut = cutText(text, limit);
        // Setting the text emits textChanged again; the nested call returns at the length check
        // once the cut text fits. It also puts the cursor at the start, so the cursor is moved
        // back to the end.
        field->setPlainText(cut);
        QTextCursor cursor = field->textCursor();
        cursor.movePosition(QTextCursor::End);
        field->setTextCursor(cursor);
    });
}

} // namespace korvane
