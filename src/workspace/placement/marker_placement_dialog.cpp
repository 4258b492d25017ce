/*
 * Builds the form that asks for a new marker's label, note, kind and symbol, and reads it back as
 * one value. The public constructor first has placementDialogOptions make the frame, passes it
 * through the private constructor to the base class, and then fills the body it finds in
 * options(). The fields hold the state themselves, so placement() reads the widgets at the time of
 * the call. The kind and symbol travel through the dropdowns as integers and are cast back there.
 */
#include "workspace/placement/marker_placement_dialog.h"

#include "look/viewer_dropdown_button_form_field.h"
#include "look/viewer_style.h"
#include "workspace/editor/editor_glyphs.h"
#include "workspace/editor/viewer_enum_label.h"
#include "workspace/placement/placement_dialog_parts.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

constexpr int kDialogWidth = 440;
constexpr int kBodyWidth = 360;
constexpr int kNoteLines = 3;

QList<ViewerDropdownItem> kindItems()
{
    QList<ViewerDropdownItem> items;
    for (const SketchMarkerKind kind :
        { SketchMarkerKind::point, SketchMarkerKind::warning, SketchMarkerKind::detail }) {
        items.append({ int(kind), viewerEnumLabel(kind), true, std::nullopt });
    }
    return items;
}

QList<ViewerDropdownItem> symbolItems()
{
    QList<ViewerDropdownItem> items;
    for (const SketchMarkerSymbol symbol : viewerMarkerSymbolOrder()) {
        // Leaving the photo link out here is what keeps it from being offered; the remaining
        // symbols follow the order of viewerMarkerSymbolOrder.
        if (symbol != SketchMarkerSymbol::photoLink) {
            items.append({ int(symbol), viewerEnumLabel(symbol), true, std::nullopt });
        }
    }
    return items;
}

} // namespace

MarkerPlacementDialog::MarkerPlacementDialog(QWidget *parent)
    : MarkerPlacementDialog(placementDialogOptions(u"Dodaj oznako"_s, editorGlyphs::addLocation,
                                kDialogWidth, u"marker-placement"_s),
        parent)
{
    setObjectName(u"marker-placement-dialog"_s);
    QWidget *body = options().body;
    body->setFixedWidth(kBodyWidth);
    auto *form = new QVBoxLayout(body);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(8);

    form->addWidget(new QLabel(u"Oznaka"_s));
    m_label = new QLineEdit;
    m_label->setObjectName(u"marker-placement-label"_s);
    m_label->setMaxLength(labelLimit);
    form->addWidget(m_label);

    form->addWidget(new QLabel(u"Opomba"_s));
    m_note = new QPlainTextEdit;
    m_note->setObjectName(u"marker-placement-note"_s);
    m_note->setTabChangesFocus(true);
    // QPlainTextEdit has no maximum length of its own as QLineEdit does, so the limit is enforced
    // on each text change.
    limitPlainText(m_note, noteLimit);
    const QFontMetrics metrics(m_note->font());
    // Sizes the field from its font so that the three lines fit: with a line spacing of 16 and a
    // document margin of 4 this gives 48 + 8 + 4 = 60 pixels.
    m_note->setFixedHeight(
        metrics.lineSpacing() * kNoteLines + 2 * int(m_note->document()->documentMargin()) + 4);
    form->addWidget(m_note);

    // A choice of none leaves the value: the callbacks keep nothing of their own.
    m_kind = new ViewerDropdownButtonFormField(ViewerInputDecoration{ u"Vrsta"_s, {}, {} },
        int(SketchMarkerKind::point), kindItems(), [](const QVariant &) {});
    m_kind->setObjectName(u"marker-placement-kind"_s);
    form->addWidget(m_kind);
    m_symbol = new ViewerDropdownButtonFormField(ViewerInputDecoration{ u"Ikona"_s, {}, {} },
        int(SketchMarkerSymbol::pin), symbolItems(), [](const QVariant &) {});
    m_symbol->setObjectName(u"marker-placement-symbol"_s);
    form->addWidget(m_symbol);

    // Finds the buttons by object name among the dialog's children, so it can run only once the
    // base class has been built with the actions.
    connectPlacementActions(*this);
    // The focus is set from the event loop, after this constructor has finished. With the field as
    // context object, the call is dropped if the field is destroyed first.
    QTimer::singleShot(0, m_label, [label = m_label] { label->setFocus(); });
}

MarkerPlacementDialog::MarkerPlacementDialog(Options options, QWidget *parent)
    : ViewerModalDialog(std::move(options), parent)
{
}

// The integers are the enum values stored by kindItems and symbolItems, so the casts here must
// match the types used there.
MarkerPlacement MarkerPlacementDialog::placement() const
{
    return { m_label->text(), m_note->toPlainText(), SketchMarkerKind(m_kind->value().toInt()),
        SketchMarkerSymbol(m_symbol->value().toInt()) };
}

} // namespace korvane
