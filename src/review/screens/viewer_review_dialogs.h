#pragma once

#include "look/viewer_modal_dialog.h"
#include "workspace/composition/workspace_review_controller.h"

#include <QFuture>
#include <QString>

#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace korvane {

class ViewerReviewController;
class ViewerReviewStyleControls;

// The text of a review comment: a "Komentar" field of at most 2,000 characters with its
// counter, focused at once, and for image comments the style controls of `styleController`.
// "Shrani" is enabled only for text that is not blank after trimming and gives it trimmed;
// "Prekliči", Escape and the close button give nothing.
class ViewerReviewTextDialog : public ViewerModalDialog
{
public:
    static constexpr int maxLength = 2000;
    static constexpr qreal maxDialogWidth = 520;

    ViewerReviewTextDialog(const QString &title, const QString &initialText,
        ViewerReviewController *styleController, QWidget *parent = nullptr);

    ~ViewerReviewTextDialog() override;

    QPlainTextEdit *field() const;
    QPushButton *saveButton() const;
    QPushButton *cancelButton() const;
    ViewerReviewStyleControls *styleControls() const;
    QString trimmedText() const;

    struct Parts;

private:
    ViewerReviewTextDialog(std::unique_ptr<Parts> parts, const QString &title,
        const QString &initialText, ViewerReviewController *styleController, QWidget *parent);
    void render();

    std::unique_ptr<Parts> m;
};

// Opens the text dialog over `parent` and ends with the trimmed text once it has closed, or
// with nothing when it was cancelled.
QFuture<std::optional<QString>> viewerReviewTextDialog(QWidget *parent, const QString &title,
    const QString &initialText = {}, ViewerReviewController *styleController = nullptr);

// Asks for a comment ("Dodaj komentar") and adds it to `layerId` while the ticket taken at the
// start stays current; a draft of the review meanwhile. Ends once the dialog closed and the
// write ended.
QFuture<void> showViewerReviewCommentDialog(
    QWidget *parent, ViewerReviewController &controller, const QString &layerId);

// Asks for the text of an image comment at `placement` ("Komentar na sliki"), or of `comment`
// ("Uredi komentar", starting from its body), with the style controls, and adds or updates it
// with the style chosen when the dialog closed. Leaves the placing mode at once.
QFuture<void> showViewerImageCommentDialog(QWidget *parent, ViewerReviewController &controller,
    const ReviewCommentPresentation &placement,
    const std::optional<ReviewComment> &comment = std::nullopt);

// Adds the drawn line as a missing-measurement request with an empty note while `ticket` is
// current; no dialog is shown.
QFuture<void> showViewerReviewLineDialog(ViewerReviewController &controller,
    const WorkspaceReviewTicket &ticket, const ReviewLineGeometry &line);

} // namespace korvane
