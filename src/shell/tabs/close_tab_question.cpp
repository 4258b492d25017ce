/*
 * Builds and shows the confirmation asked before a tab with unsent edits closes. The question
 * picks one set of texts, the dialog is put together from them, and its two buttons are wired to
 * reject and accept. The asking function then turns the dialog's result into a single bool for the
 * caller. Nothing here closes a tab or saves a draft; that is left to the callback.
 */
#include "shell/tabs/close_tab_question.h"

#include "look/viewer_modal_dialog.h"
#include "look/viewer_style.h"

#include <QLabel>
#include <QPushButton>

namespace korvane {

namespace {

// Material Icons glyphs of the two questions.
constexpr char16_t kTuneGlyph = 0xe429;
constexpr char16_t kWarningGlyph = 0xe002;

constexpr qreal kMaxWidth = 620;

// Keeps title, body, action label and icon of one question together, so they cannot be mixed
// between the two.
struct QuestionTexts
{
    QString title;
    QString body;
    QString closeAction;
    char16_t icon;
};

QuestionTexts textsOf(CloseTabQuestion question)
{
    switch (question) {
    case CloseTabQuestion::keepDraft:
        return { QStringLiteral("Spremembe so v lokalnem osnutku"),
            QStringLiteral("Cloud še ni potrdil vseh sprememb. Osnutek ostane na tej napravi in se "
                           "obnovi, ko s tem računom ponovno odpreš projekt."),
            QStringLiteral("Shrani osnutek in zapri"), kTuneGlyph };
    // Leaves the switch for the return below, which also gives the function a result for a value
    // outside the enumerators. Without a default label, compilers can warn when a new question is
    // not handled.
    case CloseTabQuestion::loseEdits:
        break;
    }
    return { QStringLiteral("Spremembe ne bodo shranjene"),
        QStringLiteral("Za to datoteko ni mogoče shraniti lokalnega osnutka. Če zavihek zapreš, "
                       "se spremembe izgubijo."),
        QStringLiteral("Zapri brez shranjevanja"), kWarningGlyph };
}

} // namespace

// The caller gets the dialog unshown and without delete-on-close; askCloseTabQuestion adds both.
ViewerModalDialog *createCloseTabDialog(CloseTabQuestion question, QWidget *parent)
{
    const QuestionTexts texts = textsOf(question);
    auto *body = new QLabel(texts.body);
    body->setWordWrap(true);
    auto *cancel = new QPushButton(QStringLiteral("Prekliči"));
    setViewerButtonKind(cancel, ViewerButtonKind::text);
    auto *close = new QPushButton(texts.closeAction);
    setViewerButtonKind(close, ViewerButtonKind::filled);

    ViewerModalDialog::Options options;
    options.title = texts.title;
    options.icon = texts.icon;
    options.body = body;
    options.actions = { cancel, close };
    options.maxWidth = kMaxWidth;
    options.scrollable = true;
    options.showClose = true;
    auto *dialog = new ViewerModalDialog(options, parent);
    // A separate object name for each question lets the open dialog be told apart without reading
    // its texts.
    dialog->setObjectName(question == CloseTabQuestion::keepDraft
            ? QStringLiteral("close-tab-keep-draft")
            : QStringLiteral("close-tab-lose-edits"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    // Enter must not pick the destructive answer by default.
    cancel->setAutoDefault(false);
    // Both buttons need this: in a QDialog a push button is auto-default unless told otherwise,
    // and Enter could then press it.
    close->setAutoDefault(false);
    return dialog;
}

void askCloseTabQuestion(
    CloseTabQuestion question, QWidget *parent, std::function<void(bool close)> answered)
{
    ViewerModalDialog *dialog = createCloseTabDialog(question, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The lambda owns the callback, so the caller's copy need not outlive this call. Every result
    // other than Accepted counts as staying: Escape gives Rejected and so answers false.
    QObject::connect(dialog, &QDialog::finished, dialog,
        [answered = std::move(answered)](int result) { answered(result == QDialog::Accepted); });
    // Returns at once, so code after the call runs before the user has answered.
    dialog->open();
}

} // namespace korvane
