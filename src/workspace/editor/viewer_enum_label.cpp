/*
 * Turns enumeration values into Slovenian display text through one overload per enumeration, and
 * supplies the colour and symbol lists that pickers walk. Being plain functions, these overloads
 * win over the header's template for their own types, so the template only serves the remaining
 * enumerations. A value that matches no case in a switch comes back as an empty string. Both lists
 * are built on first use and shared by reference afterwards.
 */
#include "workspace/editor/viewer_enum_label.h"

#include <QList>

namespace korvane {

using namespace Qt::StringLiterals;

QString viewerEnumLabel(MeasurementUnit value)
{
    switch (value) {
    case MeasurementUnit::millimeter:
        return u"Milimetri · mm"_s;
    case MeasurementUnit::centimeter:
        return u"Centimetri · cm"_s;
    case MeasurementUnit::meter:
        return u"Metri · m"_s;
    }
    return {};
}

// The switch has no default branch, so a compiler with switch warnings on can point out an action
// that was added without a label.
QString viewerEnumLabel(MeasurementAuditAction value)
{
    switch (value) {
    case MeasurementAuditAction::assigned:
        return u"Meritev vnesena"_s;
    case MeasurementAuditAction::changed:
        return u"Meritev spremenjena"_s;
    case MeasurementAuditAction::restored:
        return u"Meritev obnovljena"_s;
    }
    return {};
}

// With a single comparison there is no empty result here: whatever is not dashed reads as a solid
// line.
QString viewerEnumLabel(SketchLinePattern value)
{
    return value == SketchLinePattern::dashed ? u"Črtkana črta"_s : u"Polna črta"_s;
}

QString viewerEnumLabel(SketchMarkerKind value)
{
    switch (value) {
    case SketchMarkerKind::point:
        return u"Točka"_s;
    case SketchMarkerKind::warning:
        return u"Opozorilo"_s;
    case SketchMarkerKind::detail:
        return u"Podrobnost"_s;
    }
    return {};
}

QString viewerEnumLabel(SketchMarkerSymbol value)
{
    switch (value) {
    case SketchMarkerSymbol::pin:
        return u"Označevalec"_s;
    case SketchMarkerSymbol::note:
        return u"Opomba"_s;
    case SketchMarkerSymbol::electricalOutlet:
        return u"Električna vtičnica"_s;
    case SketchMarkerSymbol::lightSwitch:
        return u"Stikalo"_s;
    case SketchMarkerSymbol::ceilingLight:
        return u"Stropna luč"_s;
    case SketchMarkerSymbol::waterConnection:
        return u"Vodni priključek"_s;
    case SketchMarkerSymbol::valve:
        return u"Ventil"_s;
    case SketchMarkerSymbol::electricalPanel:
        return u"Električna omarica"_s;
    case SketchMarkerSymbol::dataOutlet:
        return u"Podatkovna vtičnica"_s;
    case SketchMarkerSymbol::thermostat:
        return u"Termostat"_s;
    case SketchMarkerSymbol::radiator:
        return u"Radiator"_s;
    case SketchMarkerSymbol::floorDrain:
        return u"Talni odtok"_s;
    case SketchMarkerSymbol::ventilation:
        return u"Prezračevanje"_s;
    case SketchMarkerSymbol::smokeDetector:
        return u"Javljalnik dima"_s;
    case SketchMarkerSymbol::diameter:
        return u"Premer"_s;
    case SketchMarkerSymbol::damage:
        return u"Poškodba"_s;
    case SketchMarkerSymbol::door:
        return u"Vrata"_s;
    case SketchMarkerSymbol::window:
        return u"Okno"_s;
    case SketchMarkerSymbol::photoLink:
        return u"Povezana fotografija"_s;
    }
    return {};
}

QString viewerEnumLabel(SketchLineColor value)
{
    switch (value) {
    case SketchLineColor::teal:
        return u"Turkizna"_s;
    case SketchLineColor::cyan:
        return u"Sinje modra"_s;
    case SketchLineColor::green:
        return u"Zelena"_s;
    case SketchLineColor::amber:
        return u"Jantarna"_s;
    case SketchLineColor::orange:
        return u"Oranžna"_s;
    case SketchLineColor::red:
        return u"Rdeča"_s;
    case SketchLineColor::pink:
        return u"Rožnata"_s;
    case SketchLineColor::purple:
        return u"Vijolična"_s;
    case SketchLineColor::blue:
        return u"Modra"_s;
    case SketchLineColor::white:
        return u"Bela"_s;
    case SketchLineColor::gray:
        return u"Siva"_s;
    }
    return {};
}

// The order is written out by hand, so a new colour needs an entry here as well as a label above;
// without the entry it would have a label but be missing from this list. The static is initialised
// once, even with concurrent first calls, and callers may keep the reference while the program
// runs.
const QList<SketchLineColor> &viewerLineColorOrder()
{
    static const QList<SketchLineColor> order{ SketchLineColor::teal, SketchLineColor::cyan,
        SketchLineColor::green, SketchLineColor::amber, SketchLineColor::orange,
        SketchLineColor::red, SketchLineColor::pink, SketchLineColor::purple, SketchLineColor::blue,
        SketchLineColor::white, SketchLineColor::gray };
    return order;
}

const QList<SketchMarkerSymbol> &viewerMarkerSymbolOrder()
{
    // The lambda is called on the spot, so the static list can stay const although it is filled in
    // a loop.
    static const QList<SketchMarkerSymbol> order = [] {
        QList<SketchMarkerSymbol> symbols;
        // Counts through the underlying integers from pin to photoLink inclusive, because a scoped
        // enumeration has no increment. This relies on the symbols having consecutive values with
        // pin lowest and photoLink highest: a symbol declared after photoLink would be left out,
        // and a gap would produce a value with an empty label.
        for (int value = int(SketchMarkerSymbol::pin); value <= int(SketchMarkerSymbol::photoLink);
             ++value) {
            symbols.append(SketchMarkerSymbol(value));
        }
        return symbols;
    }();
    return order;
}

} // namespace korvane
