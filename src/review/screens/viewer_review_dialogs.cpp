#include "review/screens/viewer_review_dialogs.h"

#include "base/shared_future.h"
#include "base/when_finished.h"
#include "look/viewer_style.h"
#include "review/screens/viewer_review_controller.h"
#include "review/screens/viewer_review_screen_parts.h"
#include "review/screens/viewer_review_style_controls.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

constexpr char16_t kTextDialogGlyph = 0xe0b9; // comment
constexpr int kFieldLineHeight = 22;

QFuture<void> done()
{
    SharedPromise<void> finished;
    finished.resolve();
    return finished.future();
}

// Runs `write` with the text the dialog gave while the ticket is current, and ends the draft
// however the dialog and the write end.
template <typename Write>
QFuture<void> afterText(ViewerReviewController &controller, const WorkspaceReviewTicket &ticket,
    QFuture<std::optional<QString>> asked, Write write)
{
    SharedPromise<void> finished;
    QPointer<ViewerReviewController> guard(&controller);
    whenFinished(&controller, asked,
        [guard, ticket, write, finished](QFuture<std::optional<QString>> answered) {
            std::optional<QString> text;
            try {
                text = answered.result();
            } catch (...) {
            }
            if (!guard) {
                finished.resolve();
                return;
            }
            if (!text || !guard->isCurrent(ticket)) {
                guard->endDraft(ticket);
                finished.resolve();
                return;
            }
            whenFinished(guard.data(), write(*text), [guard, ticket, finished](QFuture<bool>) {
                if (guard) {
                    guard->endDraft(ticket);
                }
                finished.resolve();
            });
        });
    return finished.future();
}

} // namespace

struct ViewerReviewTextDialog::Parts
{
    QPlainTextEdit *field = nullptr;
    QLabel *counter = nullptr;
    QPushButton *save = nullptr;
    QPushButton *cancel = nullptr;
    ViewerReviewStyleControls *style = nullptr;
};

namespace {

ViewerModalDialog::Options textDialogOptions(ViewerReviewTextDialog::Parts &parts,
    const QString &title, const QString &initialText, ViewerReviewController *styleController)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *label = new QLabel(u"Komentar"_s);
    column->addWidget(label);
    parts.field = new QPlainTextEdit;
    parts.field->setObjectName(u"viewer-review-comment-text"_s);
    parts.field->setAccessibleName(u"Komentar"_s);
    parts.field->setTabChangesFocus(true);
    parts.field->setPlainText(initialText.left(ViewerReviewTextDialog::maxLength));
    parts.field->setMinimumHeight(2 * kFieldLineHeight + 12);
    parts.field->setMaximumHeight(3 * kFieldLineHeight + 12);
    label->setBuddy(parts.field);
    column->addWidget(parts.field);
    parts.counter = new QLabel;
    parts.counter->setObjectName(u"viewer-review-comment-counter"_s);
    parts.counter->setAlignment(Qt::AlignRight);
    parts.counter->setProperty("secondaryText", true);
    column->addWidget(parts.counter);
    if (styleController) {
        parts.style = new ViewerReviewStyleControls(
            *styleController, ViewerReviewStyleControls::Label::trailing);
        column->addWidget(parts.style);
    }
    parts.cancel = new QPushButton(u"Prekliči"_s);
    parts.cancel->setObjectName(u"viewer-review-comment-cancel"_s);
    setViewerButtonKind(parts.cancel, ViewerButtonKind::text);
    parts.save = new QPushButton(u"Shrani"_s);
    parts.save->setObjectName(u"viewer-review-comment-save"_s);
    setViewerButtonKind(parts.save, ViewerButtonKind::filled);
    ViewerModalDialog::Options options;
    options.title = title;
    options.icon = kTextDialogGlyph;
    options.body = body;
    options.actions = { parts.cancel, parts.save };
    options.maxWidth = ViewerReviewTextDialog::maxDialogWidth;
    options.scrollable = true;
    options.showClose = true;
    return options;
}

} // namespace

ViewerReviewTextDialog::ViewerReviewTextDialog(const QString &title, const QString &initialText,
    ViewerReviewController *styleController, QWidget *parent)
    : ViewerReviewTextDialog(std::make_unique<Parts>(), title, initialText, styleController, parent)
{
}

ViewerReviewTextDialog::ViewerReviewTextDialog(std::unique_ptr<Parts> parts, const QString &title,
    const QString &initialText, ViewerReviewController *styleController, QWidget *parent)
    : ViewerModalDialog(textDialogOptions(*parts, title, initialText, styleController), parent)
    , m(std::move(parts))
{
    setObjectName(u"viewer-review-text-dialog"_s);
    connect(m->field, &QPlainTextEdit::textChanged, this, [this] {
        // The field holds at most maxLength characters, as its counter says.
        if (m->field->toPlainText().size() > maxLength) {
            const QSignalBlocker quiet(m->field);
            m->field->setPlainText(m->field->toPlainText().left(maxLength));
            m->field->moveCursor(QTextCursor::End);
        }
        render();
    });
    reviewClickOnEnter(m->cancel);
    reviewClickOnEnter(m->save);
    connect(m->cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m->save, &QPushButton::clicked, this, [this] {
        if (!trimmedText().isEmpty()) {
            accept();
        }
    });
    if (styleController) {
        connect(styleController, &ViewerReviewController::changed, this, [this] {
            if (m->style) {
                m->style->render();
            }
        });
    }
    m->field->setFocus();
    m->field->moveCursor(QTextCursor::End);
    render();
}

ViewerReviewTextDialog::~ViewerReviewTextDialog() = default;

QPlainTextEdit *ViewerReviewTextDialog::field() const
{
    return m->field;
}
QPushButton *ViewerReviewTextDialog::saveButton() const
{
    return m->save;
}
QPushButton *ViewerReviewTextDialog::cancelButton() const
{
    return m->cancel;
}
ViewerReviewStyleControls *ViewerReviewTextDialog::styleControls() const
{
    return m->style;
}

QString ViewerReviewTextDialog::trimmedText() const
{
    return m->field->toPlainText().trimmed();
}

void ViewerReviewTextDialog::render()
{
    m->counter->setText(
        QString::number(m->field->toPlainText().size()) + u"/"_s + QString::number(maxLength));
    m->save->setEnabled(!trimmedText().isEmpty());
}

QFuture<std::optional<QString>> viewerReviewTextDialog(QWidget *parent, const QString &title,
    const QString &initialText, ViewerReviewController *styleController)
{
    auto *dialog = new ViewerReviewTextDialog(title, initialText, styleController, parent);
    SharedPromise<std::optional<QString>> answered;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, answered](int result) {
        answered.resolve(result == QDialog::Accepted ? std::optional<QString>(dialog->trimmedText())
                                                     : std::nullopt);
    });
    dialog->open();
    dialog->field()->setFocus();
    return answered.future();
}

QFuture<void> showViewerReviewCommentDialog(
    QWidget *parent, ViewerReviewController &controller, const QString &layerId)
{
    const std::optional<WorkspaceReviewTicket> ticket = controller.freeze();
    if (!ticket) {
        return done();
    }
    controller.beginDraft(*ticket);
    return afterText(controller, *ticket, viewerReviewTextDialog(parent, u"Dodaj komentar"_s),
        [&controller, ticket = *ticket, layerId](
            const QString &text) { return controller.addComment(ticket, layerId, text); });
}

QFuture<void> showViewerImageCommentDialog(QWidget *parent, ViewerReviewController &controller,
    const ReviewCommentPresentation &placement, const std::optional<ReviewComment> &comment)
{
    const std::optional<WorkspaceReviewTicket> ticket = controller.freeze();
    if (!ticket || !controller.canEditPresentation()) {
        return done();
    }
    controller.beginDraft(*ticket);
    controller.setPlacingComment(false);
    const QFuture<std::optional<QString>> asked = comment
        ? viewerReviewTextDialog(parent, u"Uredi komentar"_s, comment->body(), &controller)
        : viewerReviewTextDialog(parent, u"Komentar na sliki"_s, QString(), &controller);
    return afterText(controller, *ticket, asked,
        [&controller, ticket = *ticket, placement, comment](const QString &text) {
            // The style as the dialog left it.
            const ReviewCommentPresentation presentation(placement.anchor(), placement.label(),
                controller.commentFontSize(), controller.commentColor());
            return comment
                ? controller.updateComment(ticket, *comment, text, presentation)
                : controller.addComment(ticket, controller.commentLayerId(), text, presentation);
        });
}

QFuture<void> showViewerReviewLineDialog(ViewerReviewController &controller,
    const WorkspaceReviewTicket &ticket, const ReviewLineGeometry &line)
{
    if (!controller.isCurrent(ticket)) {
        return done();
    }
    SharedPromise<void> finished;
    whenFinished(&controller, controller.addLine(ticket, line),
        [finished](QFuture<bool>) { finished.resolve(); });
    return finished.future();
}

} // namespace korvane
