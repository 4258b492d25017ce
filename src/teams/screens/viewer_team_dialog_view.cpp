/*
 * Draws the team dialog from its controller's state and turns the ways of closing it into one
 * result. The controller's `changed` signal runs render(), which replaces the whole content
 * widget, so nothing may be kept in the old one except the typing place, which is carried over by
 * object name. The body and the two footer buttons outlive these rebuilds. User closing passes
 * through finish() and its canClose check, while closeRequested goes straight to finishWith(),
 * where the first result wins. showViewerTeamDialog() hands that result out as a future.
 */
#include "teams/screens/viewer_team_dialog_view.h"

#include "look/viewer_tarnel_surface.h"
#include "shell/viewer_loading_bar.h"
#include "teams/screens/calendar_date_picker.h"
#include "teams/screens/viewer_team_dialog_controller.h"
#include "teams/screens/viewer_team_dialog_pages_p.h"
#include "teams/screens/viewer_team_dialog_widgets_p.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

using Page = ViewerTeamDialogPage;

// There is no default case, so the compiler can warn about a page missing here; such a page would
// leave the layout empty.
void addPage(ViewerTeamPageContext context, QVBoxLayout &page)
{
    switch (context.controller.frame().page) {
    case Page::overview:
        addViewerTeamOverview(context, page);
        break;
    case Page::targetInvitation:
        addViewerTeamTargetInvitation(context, page);
        break;
    case Page::create:
        addViewerTeamCreate(context, page);
        break;
    case Page::admin:
        addViewerTeamAdmin(context, page);
        break;
    case Page::matrix:
        addViewerTeamMatrix(context, page);
        break;
    case Page::invite:
        addViewerTeamInvite(context, page);
        break;
    case Page::inviteReview:
        addViewerTeamInviteReview(context, page);
        break;
    case Page::inviteResults:
        addViewerTeamInviteResults(context, page);
        break;
    case Page::invitation:
        addViewerTeamInvitationDetail(context, page);
        break;
    case Page::accepted:
        addViewerTeamAccepted(context, page);
        break;
    case Page::member:
        addViewerTeamMember(context, page);
        break;
    case Page::history:
        addViewerTeamHistory(context, page);
        break;
    }
}

// Where typing was, so that a rebuilt page keeps it.
struct TypingPlace
{
    // Object name of the focused widget, the one thing the old and the rebuilt page share.
    QString key;
    // Stays 0 for widgets that are neither a line edit nor a plain text edit.
    int cursor = 0;
};

// Gives nothing when there is no content yet, no focused child, or a focused child without a name,
// as it could not be found again after the rebuild. Only the cursor position is kept, not a
// selection.
std::optional<TypingPlace> typingPlace(QWidget *content)
{
    QWidget *focus = content ? content->focusWidget() : nullptr;
    if (!focus || focus->objectName().isEmpty() || !content->isAncestorOf(focus)) {
        return std::nullopt;
    }
    if (auto *line = qobject_cast<QLineEdit *>(focus)) {
        return TypingPlace{ line->objectName(), line->cursorPosition() };
    }
    if (auto *text = qobject_cast<QPlainTextEdit *>(focus)) {
        return TypingPlace{ text->objectName(), text->textCursor().position() };
    }
    return TypingPlace{ focus->objectName(), 0 };
}

void restoreTyping(QWidget *content, const TypingPlace &place)
{
    // Finds one widget by name, so names need to be unique within a page. A field that is gone or
    // disabled in the new page is left alone.
    auto *widget = content->findChild<QWidget *>(place.key);
    if (!widget || !widget->isEnabled()) {
        return;
    }
    widget->setFocus();
    if (auto *line = qobject_cast<QLineEdit *>(widget)) {
        line->setCursorPosition(place.cursor);
    } else if (auto *text = qobject_cast<QPlainTextEdit *>(widget)) {
        QTextCursor cursor = text->textCursor();
        // QTextCursor does not move to a position past the end, so the saved one is capped: 12
        // saved with 5 characters left gives 5. QLineEdit caps its position by itself.
        cursor.setPosition(std::min<int>(place.cursor, text->toPlainText().size()));
        text->setTextCursor(cursor);
    }
}

} // namespace

ViewerTeamDialogView::ViewerTeamDialogView(ViewerTeamDialog dialog, QWidget *parent)
    : ViewerModalDialog(Options{}, parent)
    , m_body(new QWidget)
    , m_bodyLayout(new QVBoxLayout(m_body))
    , m_back(teamButton(
          QStringLiteral("Nazaj"), {}, true, std::nullopt, QStringLiteral("team-dialog-back")))
    , m_done(teamButton(
          QStringLiteral("Končano"), {}, true, std::nullopt, QStringLiteral("team-dialog-done")))
{
    // Without a caller's picker the view owns one through m_calendar and the dialog only points to
    // it. This must come before the dialog is moved into the controller.
    if (!dialog.datePicker) {
        m_calendar = std::make_unique<CalendarDatePicker>();
        dialog.datePicker = m_calendar.get();
    }
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_controller = new ViewerTeamDialogController(std::move(dialog), this);
    connect(m_back, &QPushButton::clicked, this, [this] { m_controller->back(); });
    connect(m_done, &QPushButton::clicked, this, [this] { finish(); });
    connect(m_controller, &ViewerTeamDialogController::changed, this, [this] { render(); });
    connect(m_controller, &ViewerTeamDialogController::closeRequested, this,
        [this](bool result) { finishWith(result); });
    // The first content is built without waiting for a signal. m_renderedPage is still -1, so this
    // run counts as a page change and sets the frame options.
    render();
}

// Covers a view deleted without finishWith(). After a normal closing this is a second close() on
// the same controller.
ViewerTeamDialogView::~ViewerTeamDialogView()
{
    m_controller->close();
}

ViewerModalDialog::Options ViewerTeamDialogView::frameOptions()
{
    const ViewerTeamDialogController &controller = *m_controller;
    Options options;
    options.title = controller.title();
    if (!controller.frame().blocked) {
        options.subtitle = QStringLiteral("Izbrani projekti · dostop za ogled");
    }
    options.icon = teamGlyphs::groups;
    options.body = m_body;
    options.actions =
        controller.showsBack() ? QList<QWidget *>{ m_back, m_done } : QList<QWidget *>{ m_done };
    options.maxWidth = controller.maxWidth();
    options.scrollable = true;
    // This value is not among those render() compares before setting options again, so render()
    // also updates the close button directly.
    options.closeEnabled = controller.frame().canClose(controller.isTargeted());
    options.onClose = [this] { finish(); };
    options.barrierDismissible = false;
    return options;
}

void ViewerTeamDialogView::render()
{
    const ViewerTeamDialogController &controller = *m_controller;
    const ViewerTeamDialogFrame &frame = controller.frame();
    // Read before the old content is hidden, since hiding a focused widget moves the focus away.
    const std::optional<TypingPlace> typing = typingPlace(m_content);
    if (m_content) {
        m_bodyLayout->removeWidget(m_content);
        m_content->hide();
        // Deleted later because render() can run inside a click or edit signal of a widget in this
        // content, which must survive until its handler returns. Until then it is out of the
        // layout and hidden, so it does not show beside the new content.
        m_content->deleteLater();
    }
    m_content = new QWidget(m_body);
    auto *layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    if (frame.busy) {
        layout->addWidget(new ViewerLoadingBar(std::nullopt, ViewerLoadingBar::defaultBarHeight,
            QStringLiteral("Preverjanje dostopov")));
    }
    // A blocked dialog gets this text alone: no notice, confirmation or page is built.
    if (frame.blocked) {
        layout->addWidget(
            teamText(QStringLiteral("Zapri to okno in ponovno odpri ekipo z želenim računom.")));
    } else {
        if (frame.noticeText) {
            layout->addWidget(teamNotice(*frame.noticeText, frame.noticeIsError));
        }
        if (frame.confirmation) {
            QLabel *question = teamText(*frame.confirmation);
            question->setObjectName(QStringLiteral("team-confirmation"));
            layout->addWidget(question);
            layout->addWidget(teamRow(
                { teamButton(
                      QStringLiteral("Nazaj"), [this] { m_controller->answerConfirmation(false); },
                      !frame.busy, std::nullopt, QStringLiteral("team-confirmation-back")),
                    teamButton(
                        QStringLiteral("Potrdi preklic"),
                        [this] { m_controller->answerConfirmation(true); }, !frame.busy,
                        std::nullopt, QStringLiteral("team-confirmation-confirm")) }));
        }
        // A pending confirmation takes the page's place, except on the matrix page, which stays
        // visible below the question.
        if (!frame.confirmation || frame.page == Page::matrix) {
            auto *page = new QWidget;
            page->setObjectName(QStringLiteral("team-page"));
            auto *pageLayout = new QVBoxLayout(page);
            pageLayout->setContentsMargins(0, 0, 0, 0);
            pageLayout->setSpacing(8);
            addPage({ *m_controller, *m_controller->dialog().datePicker, size() }, *pageLayout);
            layout->addWidget(page);
        }
    }
    layout->addStretch();
    m_bodyLayout->addWidget(m_content);
    m_content->show(); // at once, not when the layout gets to it
    // Comes after the page is filled and shown, because the field is looked up in the new content
    // and a hidden widget cannot take the focus at once.
    if (typing) {
        restoreTyping(m_content, *typing);
    }

    // The footer buttons are not rebuilt with the content, so their state is set on every render.
    m_back->setEnabled(!frame.busy);
    m_done->setEnabled(frame.canClose(controller.isTargeted()));
    const bool pageChanged = m_renderedPage != int(frame.page);
    // The options are set again only when the page or one of these values differs from the last
    // applied; a render that changes just the page's content leaves the frame's parts in place.
    if (pageChanged || m_appliedTitle != controller.title()
        || m_appliedWidth != controller.maxWidth() || m_appliedBack != controller.showsBack()
        || m_appliedBlocked != frame.blocked) {
        m_appliedTitle = controller.title();
        m_appliedWidth = controller.maxWidth();
        m_appliedBack = controller.showsBack();
        m_appliedBlocked = frame.blocked;
        if (!controller.showsBack()) {
            // Left out of the frame, "Nazaj" stays with the dialog for a later page.
            m_back->setParent(this);
            m_back->hide();
        }
        setOptions(frameOptions());
        // Qt hides a widget when it gets a new parent, so the button has to be shown again once
        // the options have placed it.
        m_back->setVisible(controller.showsBack());
    }
    if (closeButton()) {
        closeButton()->setEnabled(frame.canClose(controller.isTargeted()));
    }
    // The frame's height follows the page it now holds, once its new parts are laid out.
    this->frame()->setGeometry(frameRect());
    // Repeated from the event loop, when pending layout work can have changed the size the page
    // asks for. With `this` as context the call is dropped if the view is gone by then.
    QTimer::singleShot(0, this, [this] { this->frame()->setGeometry(frameRect()); });
    if (pageChanged) {
        m_renderedPage = int(frame.page);
        // A new page starts at the top.
        QTimer::singleShot(0, this, [this] {
            if (auto *scroll = findChild<QScrollArea *>()) {
                scroll->verticalScrollBar()->setValue(0);
            }
        });
    }
}

void ViewerTeamDialogView::finish()
{
    const ViewerTeamDialogFrame &frame = m_controller->frame();
    if (!frame.canClose(m_controller->isTargeted())) {
        return;
    }
    finishWith(frame.closeResult(m_controller->isTargeted()));
}

// Sets m_result before close() and done(): a repeated call then returns early, and handlers of
// `finished` can already read result(). It does not check canClose, so a caller that needs the
// check goes through finish().
void ViewerTeamDialogView::finishWith(bool result)
{
    if (m_result) {
        return;
    }
    m_result = result;
    m_controller->close();
    done(result ? QDialog::Accepted : QDialog::Rejected);
}

// QDialog calls this for Escape and for a window close request. Without a call to the base
// version, the dialog stays open while canClose refuses.
void ViewerTeamDialogView::reject()
{
    finish();
}

// Returns at once; the future finishes when the dialog does. The connection holds the promise, so
// if the view is destroyed without `finished`, for instance with its parent, the promise goes too
// and the future ends cancelled, without a result.
QFuture<bool> showViewerTeamDialog(QWidget *parent, ViewerTeamDialog dialog)
{
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    auto *view = new ViewerTeamDialogView(std::move(dialog), parent);
    view->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(view, &QDialog::finished, view, [view, promise] {
        promise->addResult(view->result().value_or(false));
        promise->finish();
    });
    view->open();
    return promise->future();
}

} // namespace korvane
