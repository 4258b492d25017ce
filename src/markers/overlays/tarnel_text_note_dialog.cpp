/*
 * Builds the modal dialog that shows a note's full text and, on request, opens it over a host
 * widget's window.
 */
#include "markers/overlays/tarnel_text_note_dialog.h"

#include "look/viewer_modal_dialog.h"
#include "look/viewer_style.h"

#include <QLabel>
#include <QPushButton>

namespace korvane {

ViewerModalDialog *createTarnelTextNoteDialog(const QString &text, QWidget *parent)
{
    auto *body = new QLabel(text);
    body->setObjectName(QStringLiteral("viewer-tarnel-text-note-body"));
    body->setWordWrap(true);
    // Plain text keeps a note that contains markup from being rendered as rich text; its
    // characters appear as typed.
    body->setTextFormat(Qt::PlainText);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    auto *close = new QPushButton(QStringLiteral("Zapri"));
    setViewerButtonKind(close, ViewerButtonKind::text);

    ViewerModalDialog::Options options;
    options.title = QStringLiteral("Opomba iz Tarnela");
    options.body = body;
    options.actions = { close };
    options.scrollable = true;
    auto *dialog = new ViewerModalDialog(options, parent);
    dialog->setObjectName(QStringLiteral("viewer-tarnel-text-note-dialog"));
    // Closing the dialog deletes it, so a caller that keeps the returned pointer must not use it
    // after that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    return dialog;
}

ViewerModalDialog *showTarnelTextNoteDialog(QWidget *host, const QString &text)
{
    ViewerModalDialog *dialog =
        createTarnelTextNoteDialog(text, host != nullptr ? host->window() : nullptr);
    dialog->open();
    return dialog;
}

} // namespace korvane
