/*
 * Builds a column of controls from the edit controller's state once, in the constructor. A
 * selection that resolves to an element gets a title with a delete button, a layer picker and the
 * fields of its kind; otherwise the column holds a hint and the active layer picker. The handlers
 * call back into the controller and leave the widgets alone. While building, the constructor
 * counts the leading layout items, and leadHeight later measures just those.
 */
#include "workspace/editor/selection_inspector.h"

#include "editing/edit_controller.h"
#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"
#include "workspace/editor/editor_glyphs.h"
#include "workspace/editor/editor_tool_button.h"
#include "workspace/editor/inspector_fields_p.h"

#include <QHBoxLayout>
#include <QLabel>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

QString kindTitle(SketchElementKind kind)
{
    switch (kind) {
    case SketchElementKind::line:
        return u"Merilna črta"_s;
    case SketchElementKind::area:
        return u"Površina"_s;
    case SketchElementKind::text:
        return u"Zapis"_s;
    case SketchElementKind::marker:
        return u"Oznaka"_s;
    }
    return {};
}

// The layer of the selected element, none when the selection resolves to no element.
std::optional<QString> selectedLayerId(const ViewerEditController &editor)
{
    if (const auto line = editor.selectedLine()) {
        return line->layerId;
    }
    if (const auto area = editor.selectedArea()) {
        return area->layerId;
    }
    if (const auto text = editor.selectedText()) {
        return text->layerId;
    }
    if (const auto marker = editor.selectedMarker()) {
        return marker->layerId;
    }
    return std::nullopt;
}

QLabel *wrappedText(const QString &text, const QColor &color)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

SelectionInspector::SelectionInspector(ViewerEditController &editor, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"editor-selection-inspector"_s);
    const ColorScheme &scheme = themeOf(this).colorScheme;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 12, 0); // room for the scroll bar beside the fields
    column->setSpacing(8);
    // The handlers copy this pointer and run long after the constructor, so the controller has to
    // outlive the inspector.
    ViewerEditController *controller = &editor;

    const std::optional<QString> layerId = selectedLayerId(editor);
    // A selection can be set while its element is not found, so both are tested. Past this block,
    // selection() and layerId can be dereferenced without further checks.
    if (!editor.selection() || !layerId) {
        column->addWidget(
            wrappedText(u"Izberi element na sliki ali uporabi zgornjo orodno vrstico."_s,
                scheme.onSurfaceVariant));
        auto *active = inspector::dropdown(u"Aktivni sloj"_s, editor.document().activeLayerId,
            inspector::editableLayerItems(editor), [controller](const QVariant &chosen) {
                controller->setActiveLayer(chosen.toString());
            });
        active->setObjectName(u"editor-active-layer"_s);
        column->addWidget(active);
        // Counted before the stretch is added, so the head is the hint and the picker, two items.
        m_leadItems = column->count();
        column->addStretch(1);
        return;
    }

    auto *title = new QHBoxLayout;
    auto *kind = new QLabel(kindTitle(editor.selection()->kind));
    QFont titleFont = kind->font();
    titleFont.setPixelSize(16);
    titleFont.setWeight(QFont::Bold);
    kind->setFont(titleFont);
    kind->setObjectName(u"editor-selection-kind"_s);
    title->addWidget(kind, 1);
    auto *remove = new EditorToolButton(u"Izbriši element"_s, editorGlyphs::deleteOutline, false,
        [controller] { inspector::apply([controller] { controller->removeSelected(); }); });
    remove->setObjectName(u"editor-remove-element"_s);
    title->addWidget(remove);
    column->addLayout(title);

    auto *layer = inspector::dropdown(u"Sloj"_s, *layerId, inspector::editableLayerItems(editor),
        [controller](const QVariant &chosen) { controller->setSelectedLayer(chosen.toString()); });
    // The name carries the layer id, so a lookup by name finds the picker only while the element
    // is on that layer.
    layer->setObjectName(u"editor-layer-"_s + *layerId);
    column->addWidget(layer);
    // The title row and the layer picker make two items so far, which gives a head of four.
    m_leadItems = column->count() + 2; // each kind's first field: its label and its field

    switch (editor.selection()->kind) {
    case SketchElementKind::line:
        inspector::addLineFields(editor, column);
        break;
    case SketchElementKind::area:
        inspector::addAreaFields(editor, column);
        break;
    case SketchElementKind::text:
        inspector::addTextFields(editor, column);
        break;
    case SketchElementKind::marker:
        inspector::addMarkerFields(editor, column);
        break;
    }
    // The stretch takes up spare height, so the fields stay together at the top.
    column->addStretch(1);
}

// Adds the top margin, the size hints of the head's items and the gaps between them. Four items
// with hints of 30, 50, 16 and 40 px give 136, plus three gaps of 8, so 160. The lower clamp keeps
// the gap count from going negative with no items, and the upper one keeps itemAt within the
// layout.
int SelectionInspector::leadHeight() const
{
    const QLayout *column = layout();
    const int items = qMin(m_leadItems, column->count());
    int height = column->contentsMargins().top() + column->spacing() * qMax(0, items - 1);
    for (int i = 0; i < items; ++i) {
        height += column->itemAt(i)->sizeHint().height();
    }
    return height;
}

} // namespace korvane
