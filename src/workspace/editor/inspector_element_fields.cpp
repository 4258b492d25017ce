/*
 * Builds the inspector's editing fields for the selected line, area, text note or marker. Each
 * builder copies the selected element, fills the fields from that copy, and gives them callbacks
 * that send a change to the edit controller. The caller must make sure an element of the matching
 * kind is selected, since the builders read it without a check. The callbacks keep a plain pointer
 * to the controller, so it has to outlive the fields.
 */
#include "editing/edit_controller.h"
#include "workspace/editor/inspector_fields_p.h"
#include "workspace/editor/line_field_values.h"
#include "workspace/editor/viewer_enum_label.h"

#include <QLabel>

namespace korvane::inspector {

using namespace Qt::StringLiterals;

namespace {

// Each item carries the enum as an int, so a callback has to cast the chosen value back to the
// same enum.
template <typename Enum>
QList<ViewerDropdownItem> enumItems(const QList<Enum> &values)
{
    QList<ViewerDropdownItem> items;
    for (const Enum value : values) {
        items.append({ int(value), viewerEnumLabel(value), true, std::nullopt });
    }
    return items;
}

// 17 significant digits tell any two different lengths apart, so a changed length gives a changed
// key: 1250 becomes "1250", 0.1 becomes "0.10000000000000001", and a missing length "null".
QString valueKey(const std::optional<double> &valueMm)
{
    return valueMm ? QString::number(*valueMm, 'g', 17) : u"null"_s;
}

} // namespace

QList<ViewerDropdownItem> strokeWidthItems(double current)
{
    QList<ViewerDropdownItem> widths;
    for (const double width : strokeWidthChoices(current)) {
        widths.append({ width, strokeWidthLabel(width), true, std::nullopt });
    }
    return widths;
}

QList<ViewerDropdownItem> markerSymbolItems(SketchMarkerSymbol current)
{
    // The photo link is listed only as the marker's own symbol, and never chosen here.
    QList<ViewerDropdownItem> symbols;
    for (const SketchMarkerSymbol symbol : viewerMarkerSymbolOrder()) {
        // A marker that already is a photo link gets the link as a disabled item, so its present
        // symbol is in the list; for other markers the link is left out.
        const bool link = symbol == SketchMarkerSymbol::photoLink;
        if (!link || current == SketchMarkerSymbol::photoLink) {
            symbols.append({ int(symbol), viewerEnumLabel(symbol), !link, std::nullopt });
        }
    }
    return symbols;
}

void addLineFields(ViewerEditController &editor, QVBoxLayout *into)
{
    const MeasurementLine line = *editor.selectedLine();
    ViewerEditController *controller = &editor;
    // A line without a unit counts as millimetres here, and this unit is also sent along with a
    // newly typed length.
    const MeasurementUnit unit = line.displayUnit.value_or(MeasurementUnit::millimeter);

    QLineEdit *length = lineField(
        u"Dolžina v milimetrih"_s, lengthFieldText(line.valueMm), 32,
        [controller, unit](const QString &text) {
            // An entry that is neither a clear nor a value sends nothing, so the line keeps its
            // length. A value goes out together with the unit the line had when the field was
            // built.
            const LengthEntry entry = parseLengthEntry(text);
            if (entry.kind == LengthEntry::Kind::clear) {
                controller->updateSelectedLine({ .clearMeasurement = true });
            } else if (entry.kind == LengthEntry::Kind::value) {
                controller->updateSelectedLine({ .valueMm = entry.valueMm, .displayUnit = unit });
            }
        },
        into);
    length->setPlaceholderText(u"Prazno = čaka na meritev"_s);
    length->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The name holds the id and the length, so it changes with the value; looking the field up by
    // name takes both.
    length->setObjectName(u"editor-line-value-"_s + line.id + u"-"_s + valueKey(line.valueMm));

    const bool measured = line.valueMm.has_value();
    const std::optional<double> current = line.valueMm;
    // Without a length the callback stays empty. With one, the stored millimetres are sent back
    // unchanged with the new unit: 1250 shown in metres is still stored as 1250.
    auto *unitField = dropdown(u"Prikazna enota"_s, int(unit),
        enumItems<MeasurementUnit>(
            { MeasurementUnit::millimeter, MeasurementUnit::centimeter, MeasurementUnit::meter }),
        measured ? ViewerDropdownButtonFormField::ChangeCallback(
            [controller, current](const QVariant &chosen) {
                controller->updateSelectedLine(
                    { .valueMm = current, .displayUnit = MeasurementUnit(chosen.toInt()) });
            })
                 : ViewerDropdownButtonFormField::ChangeCallback());
    unitField->setObjectName(u"editor-line-unit"_s);
    into->addWidget(unitField);

    auto *pattern = dropdown(u"Vzorec črte"_s, int(line.pattern),
        enumItems<SketchLinePattern>({ SketchLinePattern::solid, SketchLinePattern::dashed }),
        [controller](const QVariant &chosen) {
            controller->updateSelectedLine({ .pattern = SketchLinePattern(chosen.toInt()) });
        });
    pattern->setObjectName(u"editor-line-pattern"_s);
    into->addWidget(pattern);

    auto *color = dropdown(u"Barva črte"_s, int(line.color), enumItems(viewerLineColorOrder()),
        [controller](const QVariant &chosen) {
            controller->updateSelectedLine({ .color = SketchLineColor(chosen.toInt()) });
        });
    color->setObjectName(u"editor-line-color"_s);
    into->addWidget(color);

    auto *width = dropdown(u"Debelina črte"_s, line.strokeWidth, strokeWidthItems(line.strokeWidth),
        [controller](const QVariant &chosen) {
            controller->updateSelectedLine({ .strokeWidth = chosen.toDouble() });
        });
    width->setObjectName(u"editor-line-width"_s);
    into->addWidget(width);

    // Can be switched only while the line has a length; the lock below does not depend on one.
    addSwitch(
        u"Približna meritev (Cca.)"_s, line.isApproximate, measured,
        [controller](bool on) { controller->updateSelectedLine({ .isApproximate = on }); }, into,
        u"editor-line-approximate"_s);
    addSwitch(
        u"Zakleni črto"_s, line.isLocked, true,
        [controller](bool on) { controller->updateSelectedLine({ .isLocked = on }); }, into,
        u"editor-line-locked"_s);
}

void addAreaFields(ViewerEditController &editor, QVBoxLayout *into)
{
    const SketchArea area = *editor.selectedArea();
    ViewerEditController *controller = &editor;
    QLineEdit *name = lineField(
        u"Ime površine"_s, area.label, int(ViewerEditController::kMaxAreaLabelLength),
        [controller](const QString &text) { controller->updateSelectedArea(text); }, into);
    name->setObjectName(u"editor-area-"_s + area.id + u"-"_s + area.label);
    // Follows the text as it is typed, not the submitted label. The counter and the field's limit
    // both count UTF-16 units, so most emoji count as 2.
    auto *counter = new QLabel(QString::number(area.label.size()) + u"/"_s
        + QString::number(ViewerEditController::kMaxAreaLabelLength));
    counter->setAlignment(Qt::AlignRight);
    QObject::connect(name, &QLineEdit::textChanged, counter, [counter](const QString &text) {
        counter->setText(QString::number(text.size()) + u"/"_s
            + QString::number(ViewerEditController::kMaxAreaLabelLength));
    });
    into->addWidget(counter);
}

void addTextFields(ViewerEditController &editor, QVBoxLayout *into)
{
    const SketchTextNote note = *editor.selectedText();
    ViewerEditController *controller = &editor;
    QPlainTextEdit *text = multiLineField(
        u"Besedilo"_s, note.text, int(ViewerEditController::kMaxTextNoteLength),
        [controller](const QString &submitted) { controller->updateSelectedText(submitted); },
        into);
    text->setObjectName(u"editor-text-"_s + note.id + u"-"_s + note.text);
}

void addMarkerFields(ViewerEditController &editor, QVBoxLayout *into)
{
    // A marker change sends all four values, so each callback below replaces one and repeats the
    // other three from this copy. The copy dates from the build, so the fields must be built anew
    // after an accepted change: with an old copy, renaming the marker and then choosing a new kind
    // would send the former name back.
    const SketchMarker marker = *editor.selectedMarker();
    ViewerEditController *controller = &editor;
    QLineEdit *label = lineField(
        u"Ime oznake"_s, marker.label, int(ViewerEditController::kMaxMarkerLabelLength),
        [controller, marker](const QString &text) {
            controller->updateSelectedMarker(marker.kind, text, marker.note, marker.symbol);
        },
        into);
    label->setObjectName(u"editor-marker-label-"_s + marker.id + u"-"_s + marker.label);
    QPlainTextEdit *note = multiLineField(
        u"Opomba"_s, marker.note, int(ViewerEditController::kMaxMarkerNoteLength),
        [controller, marker](const QString &text) {
            controller->updateSelectedMarker(marker.kind, marker.label, text, marker.symbol);
        },
        into);
    note->setObjectName(u"editor-marker-note-"_s + marker.id + u"-"_s + marker.note);

    auto *kind = dropdown(u"Vrsta oznake"_s, int(marker.kind),
        enumItems<SketchMarkerKind>(
            { SketchMarkerKind::point, SketchMarkerKind::warning, SketchMarkerKind::detail }),
        [controller, marker](const QVariant &chosen) {
            controller->updateSelectedMarker(
                SketchMarkerKind(chosen.toInt()), marker.label, marker.note, marker.symbol);
        });
    kind->setObjectName(u"editor-marker-kind"_s);
    into->addWidget(kind);

    auto *symbol = dropdown(u"Ikona oznake"_s, int(marker.symbol), markerSymbolItems(marker.symbol),
        [controller, marker](const QVariant &chosen) {
            const auto symbol = SketchMarkerSymbol(chosen.toInt());
            // A second guard besides the disabled item: the photo link is never sent as a new
            // symbol, and choosing the present symbol again causes no edit.
            if (symbol == SketchMarkerSymbol::photoLink || symbol == marker.symbol) {
                return;
            }
            controller->updateSelectedMarker(marker.kind, marker.label, marker.note, symbol);
        });
    symbol->setObjectName(u"editor-marker-symbol"_s);
    into->addWidget(symbol);
}

} // namespace korvane::inspector
