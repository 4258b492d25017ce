#include "workspace/structure/structure_question_dialog.h"

#include "look/theme_data.h"
#include "look/viewer_modal_dialog.h"
#include "look/viewer_style.h"
#include "look/viewer_theme_scope.h"
#include "shell/dialogs/dialog_parts.h"
#include "workspace/structure/structure_glyphs.h"

#include <QLabel>
#include <QPushButton>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

constexpr qreal kQuestionMaxWidth = 520;

} // namespace

ViewerModalDialog *createStructureQuestionDialog(const StructureQuestion &question, QWidget *parent)
{
    auto *body = new QLabel(question.text);
    body->setWordWrap(true);
    // A wrapped label in the scrolling body asks for one line; it gets the lines it needs at
    // the frame's width (less the body's padding).
    body->setMinimumHeight(body->heightForWidth(int(kQuestionMaxWidth) - 48));
    auto *cancel = new QPushButton(u"Prekliči"_s);
    setViewerButtonKind(cancel, ViewerButtonKind::text);
    cancel->setAutoDefault(false);
    auto *confirm = new QPushButton(question.confirmText);
    if (!question.confirmKey.isEmpty()) {
        confirm->setObjectName(question.confirmKey);
    }
    setViewerButtonKind(confirm, ViewerButtonKind::filled);
    confirm->setAutoDefault(false);
    // A destructive answer: the error colours of the theme.
    const ColorScheme &colors = themeOf(parent).colorScheme;
    confirm->setIcon(glyphIcon(structureGlyphs::deleteForever, colors.onError));
    // The app style paints buttons from the theme alone, so the colours come as a style sheet
    // of this one button, shaped like the theme's filled button.
    const qreal radius = themeOf(parent).filledButton.radius;
    confirm->setStyleSheet(
        u"QPushButton { background: %1; color: %2; border: none; border-radius: %3px;"
        " padding: 8px 18px; font-weight: 600; }"_s.arg(colors.error.name(), colors.onError.name())
            .arg(radius));

    ViewerModalDialog::Options options;
    options.title = question.title;
    options.icon =
        question.namesFolder ? structureGlyphs::folderDelete : structureGlyphs::deleteForever;
    options.body = body;
    options.actions = { cancel, confirm };
    options.maxWidth = kQuestionMaxWidth;
    auto *dialog = new ViewerModalDialog(options, parent);
    dialog->setObjectName(question.key);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    return dialog;
}

} // namespace korvane
