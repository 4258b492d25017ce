/*
 * Fills the editor side panel with one of three contents, chosen once in the constructor: a note
 * that editing is unavailable, an invitation to start, or the editing view with inspector and
 * history. The build functions add their widgets to the panel's column, whose layout gives them
 * the panel as parent. The save badge, the undo and redo buttons and the history read the editor
 * while the panel is built, so they show the state of that moment.
 */
#include "workspace/editor/editor_panel.h"

#include "editing/edit_controller.h"
#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_style.h"
#include "look/viewer_theme_scope.h"
#include "workspace/editor/editor_glyphs.h"
#include "workspace/editor/editor_labels.h"
#include "workspace/editor/editor_tool_button.h"
#include "workspace/editor/selection_inspector.h"
#include "workspace/editor/workspace_text_formats.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

// The icon is rendered to a pixmap straight away, so its colour stays the one passed in here.
QLabel *glyphLabel(char16_t glyph, const QColor &color, int size)
{
    auto *label = new QLabel;
    label->setPixmap(editorGlyphIcon(glyph, color, size).pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}

QFrame *divider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    return line;
}

void buildUnavailable(QVBoxLayout *column, const ColorScheme &scheme)
{
    QLabel *note = editorTextLabel(u"Urejanje je na voljo za fotografije v projektu .korvane."_s,
        13, QFont::Normal, scheme.onSurfaceVariant);
    note->setAlignment(Qt::AlignCenter);
    note->setObjectName(u"editor-panel-unavailable"_s);
    // Equal stretches above and below keep the note in the vertical middle.
    column->addStretch(1);
    column->addWidget(note);
    column->addStretch(1);
}

void buildInvitation(
    QVBoxLayout *column, const EditorPanelInputs &inputs, const ColorScheme &scheme)
{
    // An editor can still hold unsaved edits after edit mode is switched off; the note then says
    // so instead of inviting the user. Without an editor nothing counts as unsaved.
    const bool unsaved = inputs.editor && inputs.editor->isDirty();
    column->addStretch(1);
    column->addWidget(glyphLabel(editorGlyphs::editNote, scheme.primary, 48), 0, Qt::AlignHCenter);
    QLabel *note =
        editorTextLabel(unsaved ? u"Projekt ima neshranjene spremembe."_s
                                : u"Vključi urejanje za dodajanje in spreminjanje elementov."_s,
            13, QFont::Normal, scheme.onSurfaceVariant);
    note->setAlignment(Qt::AlignCenter);
    note->setObjectName(u"editor-panel-invitation"_s);
    column->addWidget(note);
    auto *start = new QPushButton(u"Uredi"_s);
    start->setObjectName(u"editor-panel-start"_s);
    setViewerButtonKind(start, ViewerButtonKind::filled);
    start->setIcon(editorGlyphIcon(editorGlyphs::edit, scheme.onPrimary, 18));
    // Copied, because the click comes long after this function has returned and the inputs are
    // only borrowed for the build.
    const auto toggle = inputs.toggleEditMode;
    // With the button as context object the connection ends when the button is destroyed.
    QObject::connect(start, &QPushButton::clicked, start, [toggle] {
        if (toggle) {
            toggle();
        }
    });
    column->addWidget(start, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

// Returns a parentless widget, either the placeholder text or the list, which the caller must
// place in a layout. The entries keep the order in which changes() gives them.
QWidget *historyList(ViewerEditController &editor, const ColorScheme &scheme)
{
    const QList<ViewerEditChange> changes = editor.changes();
    if (changes.isEmpty()) {
        QLabel *empty = editorTextLabel(u"Spremembe v tej seji bodo prikazane tukaj.\nCloud objave "
                                        u"ostanejo tudi kot nespremenljive revizije."_s,
            12, QFont::Normal, scheme.onSurfaceVariant);
        empty->setAlignment(Qt::AlignCenter);
        empty->setObjectName(u"editor-history-empty"_s);
        return empty;
    }
    auto *list = new QListWidget;
    list->setObjectName(u"editor-history"_s);
    list->setFrameShape(QFrame::NoFrame);
    // The list is only for reading: its rows cannot be selected and it takes no keyboard focus.
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);
    list->viewport()->setAutoFillBackground(false);
    for (const ViewerEditChange &change : changes) {
        // Two lines for each change: the label, then the time and the revision, so revision 3 ends
        // in "· r3".
        auto *item = new QListWidgetItem(change.label + u"\n"_s + formatDateTime(change.changedAt)
            + u" · r"_s + QString::number(change.revision));
        list->addItem(item);
    }
    return list;
}

void buildEditing(QVBoxLayout *column, ViewerEditController &editor, const ColorScheme &scheme)
{
    auto *header = new QHBoxLayout;
    header->addWidget(glyphLabel(editorGlyphs::edit, scheme.primary, 20));
    header->addWidget(editorTextLabel(u"Urejanje"_s, 16, QFont::Bold, scheme.onSurface), 1);
    auto *badge = new EditorSaveStateBadge(editor.isDirty());
    badge->setObjectName(u"editor-save-state"_s);
    header->addWidget(badge);
    column->addLayout(header);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The inspector follows the viewport's width, which matters because the horizontal scroll bar
    // is switched off and content that is too wide could not be reached by one.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *inspector = new SelectionInspector(editor);
    scroll->setWidget(inspector);
    scroll->viewport()->setAutoFillBackground(false);
    // Must come after setWidget(), which switches the widget's background filling on.
    inspector->setAutoFillBackground(false);
    // Five parts of the free height to the inspector and four to the history, but never so
    // little that the field just drawn (a new line's length) hides below the fold.
    scroll->setMinimumHeight(inspector->leadHeight());
    column->addWidget(scroll, 5);
    column->addWidget(divider());

    column->addWidget(editorTextLabel(u"Zgodovina sprememb"_s, 13, QFont::Bold, scheme.onSurface));
    // The callbacks below keep this bare pointer, so the editor must outlive the buttons.
    ViewerEditController *controller = &editor;
    auto *buttons = new QHBoxLayout;
    auto *undo = new EditorToolButton(
        u"Razveljavi"_s, editorGlyphs::undo, false, [controller] { controller->undo(); });
    undo->setObjectName(u"editor-history-undo"_s);
    // Set once from the editor's present history; a click does not update it here.
    undo->setEnabled(editor.canUndo());
    auto *redo = new EditorToolButton(
        u"Ponovi"_s, editorGlyphs::redo, false, [controller] { controller->redo(); });
    redo->setObjectName(u"editor-history-redo"_s);
    redo->setEnabled(editor.canRedo());
    buttons->addWidget(undo);
    buttons->addWidget(redo);
    buttons->addStretch(1);
    column->addLayout(buttons);
    // The stretch of 4 works against the scroll area's 5: of 900 px to share, the history gets 400
    // unless the inspector's minimum height claims more.
    column->addWidget(historyList(editor, scheme), 4);
}

} // namespace

// The state is fixed for this badge at construction, and the tooltip puts into words what the
// drawing shows.
EditorSaveStateBadge::EditorSaveStateBadge(bool dirty, QWidget *parent)
    : QWidget(parent)
    , m_dirty(dirty)
{
    setFixedSize(sizeHint());
    setToolTip(dirty ? u"Neshranjene spremembe"_s : u"Vse spremembe so shranjene"_s);
}

// Draws a pill with a centred 14 px mark: a filled dot in the error colour when dirty, else a
// check icon. The dot is inset by 1.5 px on each side and so measures 11 px across.
void EditorSaveStateBadge::paintEvent(QPaintEvent *)
{
    const ColorScheme &scheme = themeOf(this).colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(scheme.surfaceContainerHigh);
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    const QRectF dot(QPointF((width() - 14) / 2.0, (height() - 14) / 2.0), QSizeF(14, 14));
    if (m_dirty) {
        painter.setBrush(scheme.error);
        painter.drawEllipse(dot.adjusted(1.5, 1.5, -1.5, -1.5));
    } else {
        paintMaterialIcon(painter, dot, editorGlyphs::checkCircle, 14, scheme.primary);
    }
}

// The order of the tests matters. A missing project capture wins over everything else, and the
// last branch is reached only with an editor present, which makes dereferencing it valid. An
// editor outside edit mode still leads to the invitation.
EditorPanel::EditorPanel(const EditorPanelInputs &inputs, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"editor-panel"_s);
    const ColorScheme &scheme = themeOf(this).colorScheme;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    if (!inputs.hasProjectCapture) {
        buildUnavailable(column, scheme);
    } else if (!inputs.editor || !inputs.editMode) {
        buildInvitation(column, inputs, scheme);
    } else {
        buildEditing(column, *inputs.editor, scheme);
    }
}

} // namespace korvane
