/*
 * Draws the side panel for reviewing a photo: requests for missing measures, comments and notes by
 * layer, and the controls for writing and placing comments. The constructor builds the lasting
 * widgets once and wires them; render() then brings them in line with the controller and rebuilds
 * both lists from scratch. Handlers do not update the panel's widgets themselves: they ask the
 * controller, whose changed() leads back to render(). Requests and comments come from the
 * controller's snapshot, while layers, text notes and markers come from the document handed over
 * at construction. Handlers test the controller pointer before use, and render() tests it on
 * behalf of its helpers.
 */
#include "review/screens/viewer_review_panel.h"

#include "look/glyph_icon.h"
#include "look/theme_data.h"
#include "look/viewer_dropdown_button_form_field.h"
#include "look/viewer_style.h"
#include "look/viewer_theme_scope.h"
#include "review/review_scope.h"
#include "review/screens/review_glyphs.h"
#include "review/screens/viewer_notification_switch.h"
#include "review/screens/viewer_review_controller.h"
#include "review/screens/viewer_review_dialogs.h"
#include "review/screens/viewer_review_screen_parts.h"
#include "review/screens/viewer_review_style_controls.h"
#include "workspace/composition/workspace_tonal_button.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

constexpr int kPanelIconSize = 20;

// Stands in for the review layer's own name wherever layers are listed, whatever the document
// calls that layer.
const QString kMissingLayerName = u"Manjkajoče mere"_s;

// The button has no parent yet; the layout it is added to gives it one. It shows only an icon, so
// the tip doubles as the name for screen readers. Enter is handled here, which is why the close
// and withdraw buttons are not in the constructor's loop.
QToolButton *smallIconButton(char16_t glyph, const QString &tip, const QColor &color)
{
    auto *button = new QToolButton;
    button->setIcon(glyphIcon(glyph, color, 16));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setCursor(Qt::PointingHandCursor);
    reviewClickOnEnter(button);
    return button;
}

// One row of a list: an icon, a title, a secondary line and an optional button at the end.
QWidget *listRow(const QString &key, char16_t glyph, const QString &title, const QString &subtitle,
    const QColor &iconColor, QWidget *trailing = nullptr)
{
    // Returned without a parent, for the caller to put in a layout.
    auto *row = new QWidget;
    row->setObjectName(key);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(10);
    auto *icon = new QLabel;
    icon->setPixmap(
        glyphIcon(glyph, iconColor, kPanelIconSize).pixmap(kPanelIconSize, kPanelIconSize));
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    QLabel *titleLabel = reviewWrappedLabel(title);
    // Titles are text typed by users. A QLabel guesses the format by default, so a note such as
    // "<b>5</b>" would lose its tags and turn bold; plain text shows it as written.
    titleLabel->setTextFormat(Qt::PlainText);
    texts->addWidget(titleLabel);
    QLabel *line = reviewWrappedLabel(subtitle);
    line->setTextFormat(Qt::PlainText);
    line->setProperty("secondaryText", true);
    texts->addWidget(line);
    layout->addLayout(texts, 1);
    if (trailing) {
        // Adding it makes the button a child of the row, so clearing the list deletes both
        // together.
        layout->addWidget(trailing, 0, Qt::AlignTop);
    }
    return row;
}

// Empties the holder but keeps its layout for refilling, so the holder must have one. Deleting a
// layout item does not delete its widget; the widget is hidden at once, so that old and new rows
// are not seen together, and deleted later.
void clearLayout(QWidget *holder)
{
    QLayout *layout = holder->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater(); // a row's own button may be the one being pressed
        }
        delete item;
    }
}

// Falls back to the bare id when the layer is not among the choices, as for a comment on a layer
// that the document does not contain.
QString layerName(const QList<ViewerReviewLayerChoice> &choices, const QString &id)
{
    for (const ViewerReviewLayerChoice &choice : choices) {
        if (choice.id == id) {
            return choice.name;
        }
    }
    return id;
}

QFrame *divider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    return line;
}

} // namespace

// Keeps the document's order and makes sure the review layer is offered: layers a and b give a, b
// and the review layer, while a document that already has it gets no second entry. The result
// therefore has at least one entry, even for a document without layers.
QList<ViewerReviewLayerChoice> viewerReviewLayerChoices(const MeasurementDocument &document)
{
    const QString reviewLayer = QString::fromLatin1(kReviewLayerId);
    QList<ViewerReviewLayerChoice> choices;
    bool hasReviewLayer = false;
    for (const SketchLayer &layer : document.layers) {
        const bool review = layer.id == reviewLayer;
        hasReviewLayer = hasReviewLayer || review;
        choices.append({ layer.id, review ? kMissingLayerName : layer.name });
    }
    if (!hasReviewLayer) {
        choices.append({ reviewLayer, kMissingLayerName });
    }
    return choices;
}

// Replaces a layer that is not on offer: with choices a and b, the id b stays b, but c becomes a.
// The panel uses the result for the dropdown, the comment list and new comments, so that they
// agree on the layer.
QString viewerReviewEffectiveLayer(
    const QList<ViewerReviewLayerChoice> &choices, const QString &commentLayerId)
{
    for (const ViewerReviewLayerChoice &choice : choices) {
        if (choice.id == commentLayerId) {
            return commentLayerId;
        }
    }
    // first() must not be called on an empty list, so without choices the id goes back unchanged.
    return choices.isEmpty() ? commentLayerId : choices.first().id;
}

// The order matters at the end: render() touches nearly every widget made here, so both the
// connection to changed() and the first call come after the last of them.
ViewerReviewPanel::ViewerReviewPanel(ViewerReviewController &controller,
    MeasurementDocument document, std::function<void()> onClose, QWidget *parent)
    : QWidget(parent)
    , m_controller(&controller)
    , m_document(std::move(document))
    , m_onClose(std::move(onClose))
    , m(std::make_unique<Parts>())
{
    setObjectName(u"viewer-review-panel"_s);
    const ColorScheme &scheme = themeOf(this).colorScheme;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The column wraps to the side panel's width; it only ever scrolls down.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto *content = new QWidget;
    scroll->setWidget(content);
    // The side panel's plate shows through, as under the editor panel.
    scroll->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget() turns this property on for its widget, so clearing it works only
    // after that call.
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(8);

    // 1. The header.
    auto *header = new QHBoxLayout;
    auto *title = new QLabel(u"Pregled fotografije"_s);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    header->addWidget(title, 1);
    m->close = smallIconButton(reviewGlyphs::close, u"Zapri pregled"_s, scheme.onSurfaceVariant);
    m->close->setObjectName(u"viewer-review-panel-close"_s);
    // The panel does not hide itself; closing is left to the callback, and without one the click
    // does nothing.
    connect(m->close, &QToolButton::clicked, this, [this] {
        if (m_onClose) {
            m_onClose();
        }
    });
    header->addWidget(m->close);
    column->addLayout(header);
    // 2. Progress and 3. the drawing hint.
    m->progress = reviewProgressBar();
    column->addWidget(m->progress);
    QLabel *hint = reviewWrappedLabel(
        u"Za manjkajočo mero klikni fotografijo z desno tipko, izberi »Dodaj manjkajočo mero« in klikni drugo točko meritve. Risanje prekličeš s tipko Escape."_s);
    hint->setProperty("secondaryText", true);
    column->addWidget(hint);
    // 4. The requests and 5. a divider.
    m->requests = new QWidget;
    // The layout set on the next line is the one that clearLayout() and renderRequests() fetch
    // through layout(); without it both would meet a null pointer. The comments holder further
    // down follows the same rule.
    m->requests->setObjectName(u"viewer-review-requests"_s);
    (new QVBoxLayout(m->requests))->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m->requests);
    column->addWidget(divider());
    // 6. Comments shown.
    auto *visibleRow = new QHBoxLayout;
    QLabel *visibleLabel = reviewWrappedLabel(u"Prikaži komentarje in opombe"_s);
    visibleRow->addWidget(visibleLabel, 1);
    m->commentsVisible = new ViewerNotificationSwitch;
    m->commentsVisible->setObjectName(u"viewer-review-comments-visible"_s);
    m->commentsVisible->setAccessibleName(visibleLabel->text());
    visibleRow->addWidget(m->commentsVisible);
    column->addLayout(visibleRow);
    connect(m->commentsVisible, &ViewerNotificationSwitch::flipRequested, this, [this](bool on) {
        if (m_controller) {
            // The arguments are, in order, all layers, the layer and visibility. This switch
            // decides only the last, so the other two are passed without a value.
            m_controller->setCommentDisplay(std::nullopt, std::nullopt, on);
        }
    });
    // 7. The layer choice, made anew when the effective layer changes.
    m->layerSlot = new QVBoxLayout;
    // Holds the dropdown's place in the column. A replacement added to the column itself would
    // land at its end, below the refresh button.
    column->addLayout(m->layerSlot);
    // 8. All layers.
    m->allLayers = new QCheckBox(u"Vsi komentarji in opombe"_s);
    m->allLayers->setObjectName(u"viewer-review-all-layers"_s);
    column->addWidget(m->allLayers);
    // toggled() fires for changes made by code as well as by the user. Comparing with the
    // controller's value means that only a real difference is sent on.
    connect(m->allLayers, &QCheckBox::toggled, this, [this](bool all) {
        if (m_controller && all != m_controller->showAllLayers()) {
            m_controller->setCommentDisplay(all, std::nullopt, std::nullopt);
        }
    });
    // 9. The comment buttons.
    auto *buttons = new QHBoxLayout;
    m->addComment = new QPushButton;
    m->addComment->setObjectName(u"viewer-review-add-comment"_s);
    m->addComment->setToolTip(u"Dodaj komentar v pregled"_s);
    m->addComment->setAccessibleName(u"Dodaj komentar v pregled"_s);
    setViewerButtonKind(m->addComment, ViewerButtonKind::outlined);
    buttons->addWidget(m->addComment);
    // The layer is worked out at the click, not when the panel is built, so the dialog opens with
    // the layer that the dropdown stands on at that moment.
    connect(m->addComment, &QPushButton::clicked, this, [this] {
        if (m_controller) {
            const QString layer = viewerReviewEffectiveLayer(
                viewerReviewLayerChoices(m_document), m_controller->commentLayerId());
            showViewerReviewCommentDialog(window(), *m_controller, layer);
        }
    });
    m->placeComment = new WorkspaceTonalButton(reviewGlyphs::image, QString());
    m->placeComment->setObjectName(u"viewer-review-place-comment"_s);
    buttons->addWidget(m->placeComment);
    buttons->addStretch(1);
    // One button both starts and cancels placing; render() swaps its icon and tip to tell which of
    // the two comes next.
    connect(m->placeComment, &QPushButton::clicked, this, [this] {
        if (m_controller) {
            m_controller->setPlacingComment(!m_controller->placingComment());
        }
    });
    column->addLayout(buttons);
    // 10. The placing hint, 11. to 13. the style of image comments.
    m->placingHint = reviewWrappedLabel(u"Klikni točko na fotografiji, nato mesto oblačka."_s);
    column->addWidget(m->placingHint);
    m->style = new ViewerReviewStyleControls(controller, ViewerReviewStyleControls::Label::inline_);
    column->addWidget(m->style);
    // 14. The list of the layer, 15. the message, 16. refresh.
    m->comments = new QWidget;
    m->comments->setObjectName(u"viewer-review-comments"_s);
    (new QVBoxLayout(m->comments))->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m->comments);
    m->message = reviewWrappedLabel(QString());
    m->message->setObjectName(u"viewer-review-message"_s);
    // The message comes from the controller, so it is shown literally and not searched for markup.
    m->message->setTextFormat(Qt::PlainText);
    column->addWidget(m->message);
    m->refresh = new QPushButton(u"Osveži pregled"_s);
    m->refresh->setObjectName(u"viewer-review-refresh"_s);
    setViewerButtonKind(m->refresh, ViewerButtonKind::text);
    connect(m->refresh, &QPushButton::clicked, this, [this] {
        if (m_controller) {
            m_controller->refresh();
        }
    });
    column->addWidget(m->refresh, 0, Qt::AlignLeft);
    column->addStretch(1);

    // The list type is spelled out because the pointers are of different classes, from which a
    // bare braced list could not deduce one. Qt's buttons answer to Space by themselves; the loop
    // adds Enter.
    for (QAbstractButton *button : std::initializer_list<QAbstractButton *>{
             m->commentsVisible, m->allLayers, m->addComment, m->placeComment, m->refresh }) {
        reviewClickOnEnter(button);
    }
    connect(&controller, &ViewerReviewController::changed, this, [this] { render(); });
    render();
}

ViewerReviewPanel::~ViewerReviewPanel() = default;

// Later shows redraw as well, so icons made under another theme do not linger after the panel was
// hidden or moved to another parent.
void ViewerReviewPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    render(); // drawn in the theme of where it is shown
}

// Can run at any time after construction and any number of times. The choices and the effective
// layer are computed once and passed to both helpers, so the dropdown and the list cannot disagree
// within one pass.
void ViewerReviewPanel::render()
{
    if (!m_controller) {
        return;
    }
    ViewerReviewController &controller = *m_controller;
    const ColorScheme &scheme = themeOf(this).colorScheme;
    // The icons follow the theme the panel is shown in.
    m->close->setIcon(glyphIcon(reviewGlyphs::close, scheme.onSurfaceVariant, 16));
    m->addComment->setIcon(glyphIcon(reviewGlyphs::addComment, scheme.primary));
    m->refresh->setIcon(glyphIcon(reviewGlyphs::refresh, scheme.primary));
    const bool busy = controller.isLoading() || controller.isWriting();
    m->progress->setVisible(busy);
    renderRequests();
    m->commentsVisible->setChecked(controller.commentsVisible());
    const QList<ViewerReviewLayerChoice> choices = viewerReviewLayerChoices(m_document);
    const QString layer = viewerReviewEffectiveLayer(choices, controller.commentLayerId());
    renderLayerChoice(choices, layer);
    {
        // setChecked() would emit toggled() and could call back into the controller in the middle
        // of drawing. The braces end the blocking right after the call, so that the user's own
        // clicks are heard again.
        const QSignalBlocker quiet(m->allLayers);
        m->allLayers->setChecked(controller.showAllLayers());
    }
    // The two buttons hang on different permissions: a plain comment needs the right to write,
    // placing one on the image needs the right to edit the presentation.
    m->addComment->setEnabled(controller.canWrite());
    m->placeComment->setEnabled(controller.canEditPresentation());
    const bool placing = controller.placingComment();
    const QString placeTip =
        placing ? u"Prekliči komentar na sliki"_s : u"Dodaj komentar na sliko"_s;
    m->placeComment->setGlyph(placing ? reviewGlyphs::close : reviewGlyphs::image);
    m->placeComment->setToolTip(placeTip);
    m->placeComment->setAccessibleName(placeTip);
    m->placingHint->setVisible(placing);
    m->style->render();
    m->comments->setVisible(controller.commentsVisible());
    renderComments(choices, layer);
    m->message->setText(controller.message().value_or(QString()));
    m->message->setVisible(controller.message().has_value());
    m->refresh->setEnabled(!busy);
}

void ViewerReviewPanel::renderLayerChoice(
    const QList<ViewerReviewLayerChoice> &choices, const QString &layer)
{
    // The dropdown is remade only when the effective layer moves. Otherwise each changed() would
    // throw it away and take the focus or an open list from the user.
    if (m->layer && m->layerKey == layer) {
        return;
    }
    if (m->layer) {
        m->layer->hide();
        // The choice that led here may come from this very field, whose callback could still be
        // running, so it must not be deleted on the spot.
        m->layer->deleteLater();
    }
    QList<ViewerDropdownItem> items;
    for (const ViewerReviewLayerChoice &choice : choices) {
        items.append(
            { .value = choice.id, .text = choice.name, .enabled = true, .icon = std::nullopt });
    }
    m->layer = new ViewerDropdownButtonFormField(
        { .labelText = u"Sloj"_s, .hintText = {}, .errorText = {} }, layer, items,
        [this](const QVariant &chosen) {
            if (m_controller && chosen.isValid()) {
                // Picking a layer also passes false for all layers; otherwise the list would go on
                // showing each layer and the choice would have no visible effect.
                m_controller->setCommentDisplay(false, chosen.toString(), std::nullopt);
            }
        });
    m->layer->setObjectName(u"viewer-review-layer-"_s + layer);
    // Stored along with the new field, as the test at the top compares against it on the next
    // pass.
    m->layerKey = layer;
    m->layerSlot->addWidget(m->layer);
}

void ViewerReviewPanel::renderRequests()
{
    // Clearing comes before the early return, so that no rows of an earlier snapshot stay behind
    // in the hidden holder.
    clearLayout(m->requests);
    ViewerReviewController &controller = *m_controller;
    // Held by value, so the requests walked below stay in place even if the controller takes a new
    // snapshot meanwhile.
    const std::optional<ReviewSnapshot> snapshot = controller.snapshot();
    m->requests->setVisible(controller.missingVisible() && snapshot);
    if (!controller.missingVisible() || !snapshot) {
        return;
    }
    const QColor iconColor = themeOf(this).colorScheme.primary;
    for (const MissingMeasurementRequest &request : snapshot->requests()) {
        const bool open = request.status() == ReviewRequestStatus::open;
        // Open and adopted requests are listed; those with another status are left out.
        if (!open && request.status() != ReviewRequestStatus::adopted) {
            continue;
        }
        QToolButton *withdraw = nullptr;
        // Only the author gets the button, and only while the request is open: once adopted, it is
        // listed without one even for the author.
        if (open && request.authorId() == snapshot->actorId()) {
            withdraw = smallIconButton(reviewGlyphs::close, u"Umakni zahtevo"_s,
                themeOf(this).colorScheme.onSurfaceVariant);
            withdraw->setObjectName(u"viewer-review-withdraw-request-"_s + request.id());
            // Without the right to write the button is greyed out but keeps its place, and a later
            // render() brings it back.
            withdraw->setEnabled(controller.canWrite());
            // The request is captured by value, because the snapshot that the loop refers to is
            // gone by the time of the click.
            connect(withdraw, &QToolButton::clicked, this, [this, request] {
                if (m_controller) {
                    // The ticket is taken at the click, so it reflects the controller's state then
                    // and not when the row was drawn. If freeze() gives none, the click does
                    // nothing.
                    if (const auto ticket = m_controller->freeze()) {
                        m_controller->withdrawLine(*ticket, request);
                    }
                }
            });
        }
        // The note is optional; without one the general title keeps the row from having an empty
        // first line.
        const QString title = request.note().isEmpty() ? u"Manjkajoča mera"_s : request.note();
        const QString state = open ? u"Čaka na meritev"_s : u"Na terenu"_s;
        m->requests->layout()->addWidget(
            listRow(u"viewer-review-request-"_s + request.id(), reviewGlyphs::ruler, title,
                request.authorName() + u" · "_s + state, iconColor, withdraw));
    }
}

// Lists three sources in a fixed order: comments of the snapshot, then text notes, then markers of
// the document. The same layer filter applies to all three.
void ViewerReviewPanel::renderComments(
    const QList<ViewerReviewLayerChoice> &choices, const QString &layer)
{
    clearLayout(m->comments);
    ViewerReviewController &controller = *m_controller;
    if (!controller.commentsVisible()) {
        return;
    }
    const bool all = controller.showAllLayers();
    // With all layers off and layer a in effect, an entry on b is dropped; with all layers on,
    // both pass. It captures by reference, so it must not outlive this call.
    const auto onLayer = [&](const QString &id) { return all || id == layer; };
    const ColorScheme &scheme = themeOf(this).colorScheme;
    QLayout *list = m->comments->layout();
    // Counts rows over all three sources, since the text for an empty list is right only when none
    // of them gave a row.
    int rows = 0;
    // Without a snapshot only this part is skipped; the document's notes and markers are still
    // listed.
    if (const std::optional<ReviewSnapshot> snapshot = controller.snapshot()) {
        for (const ReviewComment &comment : snapshot->comments()) {
            if (comment.status() != ReviewCommentStatus::active || !onLayer(comment.layerId())) {
                continue;
            }
            QToolButton *withdraw = nullptr;
            // A comment can be withdrawn only by its author, compared with the account that the
            // snapshot names as the actor.
            if (comment.authorId() == snapshot->actorId()) {
                withdraw = smallIconButton(
                    reviewGlyphs::close, u"Umakni komentar"_s, scheme.onSurfaceVariant);
                withdraw->setObjectName(u"viewer-review-withdraw-comment-"_s + comment.id());
                withdraw->setEnabled(controller.canWrite());
                connect(withdraw, &QToolButton::clicked, this, [this, comment] {
                    if (m_controller) {
                        if (const auto ticket = m_controller->freeze()) {
                            m_controller->withdrawComment(*ticket, comment);
                        }
                    }
                });
            }
            // The second line names the layer as well as the author, which tells rows apart when
            // all layers are shown together.
            list->addWidget(listRow(u"viewer-review-comment-"_s + comment.id(),
                reviewGlyphs::addComment, comment.body(),
                comment.authorName() + u" · "_s + layerName(choices, comment.layerId()),
                scheme.primary, withdraw));
            ++rows;
        }
    }
    // Notes and markers belong to the document, not to the review, so their rows carry no author
    // and no withdraw button.
    for (const SketchTextNote &note : m_document.textNotes) {
        if (onLayer(note.layerId)) {
            list->addWidget(listRow(u"viewer-review-note-"_s + note.id, reviewGlyphs::notes,
                note.text, layerName(choices, note.layerId), scheme.onSurfaceVariant));
            ++rows;
        }
    }
    for (const SketchMarker &marker : m_document.markers) {
        // A marker counts as a remark only if its note has visible text: a note of two spaces is
        // skipped. Trimming serves the test alone; the row shows the note as stored.
        if (onLayer(marker.layerId) && !marker.note.trimmed().isEmpty()) {
            list->addWidget(listRow(u"viewer-review-marker-"_s + marker.id, reviewGlyphs::notes,
                marker.note, layerName(choices, marker.layerId), scheme.onSurfaceVariant));
            ++rows;
        }
    }
    if (rows == 0) {
        QLabel *empty = reviewWrappedLabel(u"V tem sloju še ni komentarjev ali opomb."_s);
        empty->setObjectName(u"viewer-review-empty"_s);
        // The text sits in the list like a row, so the next clearLayout() removes it without
        // special handling.
        list->addWidget(empty);
    }
}

} // namespace korvane
