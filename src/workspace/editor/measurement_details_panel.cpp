/*
 * Shows the details of one measured line as label and value rows, and can open them in a modal
 * dialog. measurementDetailRows turns the line into plain text pairs, which the panel wraps in
 * DetailRow widgets, so the wording can change without touching the layout. The texts are made
 * during construction, so a panel has to be built anew to show a later change of the line. The
 * panel does not close itself but calls the onClose it was given; the dialog passes one that
 * rejects the dialog.
 */
#include "workspace/editor/measurement_details_panel.h"

#include "look/theme_data.h"
#include "look/viewer_modal_dialog.h"
#include "look/viewer_theme_scope.h"
#include "workspace/editor/editor_glyphs.h"
#include "workspace/editor/editor_labels.h"
#include "workspace/editor/editor_tool_button.h"
#include "workspace/editor/laser_reference.h"
#include "workspace/editor/workspace_text_formats.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

QString sourceText(const std::optional<MeasurementSource> &source)
{
    if (!source) {
        return u"Čaka na meritev"_s;
    }
    // Without a default case a compiler can warn when an enumerator is added; the empty text after
    // the switch covers a value outside the enumeration.
    switch (*source) {
    case MeasurementSource::manual:
        return u"Ročno"_s;
    case MeasurementSource::bluetooth:
        return u"Bluetooth"_s;
    case MeasurementSource::ar:
        return u"AR"_s;
    }
    return {};
}

} // namespace

QList<DetailRowText> measurementDetailRows(
    const MeasurementLine &line, bool showUnits, const SketchLayer &layer, const Instant &updatedAt)
{
    // The unit goes with a present value only, so a line without one reads "Čaka na meritev"
    // whether units are shown or not.
    const QString millimetres = line.valueMm
        ? formatPlainNumber(*line.valueMm) + (showUnits ? u" mm"_s : QString())
        : u"Čaka na meritev"_s;
    return {
        { u"Sloj"_s, layer.name },
        { u"Milimetri"_s, millimetres },
        { u"Vir"_s, sourceText(line.source) },
        { u"Zanesljivost"_s, line.isApproximate ? u"Približno (cca.)"_s : u"Natančno"_s },
        { u"Posodobljeno"_s, formatShortTimestamp(updatedAt) },
        { u"Zaklenjeno"_s, line.isLocked ? u"Da"_s : u"Ne"_s },
    };
}

SketchLayer measurementDetailsLayer(
    const MeasurementDocument &document, const MeasurementLine &line)
{
    // The layer is copied out, so the result does not depend on the document staying alive, and
    // the fallback can be a local object.
    if (const SketchLayer *layer = document.layerById(line.layerId)) {
        return *layer;
    }
    SketchLayer unknown;
    unknown.id = u"unknown"_s;
    unknown.name = u"Neznan sloj"_s;
    unknown.color = SketchLineColor::teal;
    unknown.isVisible = true;
    unknown.isLocked = false;
    unknown.opacity = 1;
    return unknown;
}

DetailRow::DetailRow(const QString &label, const QString &value, QWidget *parent)
    : QWidget(parent)
{
    const ColorScheme &scheme = themeOf(this).colorScheme;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 5);
    column->setSpacing(1);
    column->addWidget(editorTextLabel(label, 12, QFont::Normal, scheme.onSurfaceVariant));
    QLabel *shown = editorTextLabel(value, 12, QFont::DemiBold, scheme.onSurface);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    shown->setObjectName(u"detail-value"_s);
    column->addWidget(shown);
}

MeasurementDetailsPanel::MeasurementDetailsPanel(const MeasurementLine &line, bool showUnits,
    const SketchLayer &layer, const Instant &updatedAt, std::function<void()> onClose,
    QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"measurement-details-panel"_s);
    const ColorScheme &scheme = themeOf(this).colorScheme;
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, scheme.surface);
    setPalette(palette);

    auto *header = new QHBoxLayout;
    auto *icon = new QLabel;
    icon->setPixmap(editorGlyphIcon(editorGlyphs::ruler, scheme.primary, 20).pixmap(20, 20));
    header->addWidget(icon);
    header->addWidget(
        editorTextLabel(u"Podrobnosti meritve"_s, 15, QFont::Bold, scheme.onSurface), 1);
    // The callback is captured by copy because the button outlives this constructor, and tested
    // because calling an empty std::function throws.
    auto *close = new EditorToolButton(u"Počisti izbor"_s, editorGlyphs::close, false, [onClose] {
        if (onClose) {
            onClose();
        }
    });
    close->setObjectName(u"close-measurement-details"_s);
    header->addWidget(close);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QLabel *value = editorTextLabel(
        line.formattedValueWithUnits(showUnits), 24, QFont::ExtraBold, scheme.primary);
    value->setObjectName(u"measurement-detail-value"_s);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(value);
    // The source is optional, and an empty one compares unequal, so a line still waiting for its
    // value gets no laser reference.
    if (line.source == MeasurementSource::bluetooth) {
        column->addSpacing(10);
        column->addWidget(new LaserReferenceIndicator(line.laserReference));
    }
    column->addSpacing(8);
    for (const DetailRowText &row : measurementDetailRows(line, showUnits, layer, updatedAt)) {
        auto *shown = new DetailRow(row.label, row.value);
        // The object name contains the visible label, as in "measurement-detail-Sloj", so
        // rewording a label also changes the name by which the row is found.
        shown->setObjectName(u"measurement-detail-"_s + row.label);
        column->addWidget(shown);
    }
    column->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget turns the content's background filling on, so this has to come after
    // it for the panel's surface colour to show through.
    content->setAutoFillBackground(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addLayout(header);
    layout->addWidget(scroll, 1);
}

QWidget *showMeasurementDetailsDialog(QWidget *context, const MeasurementLine &line, bool showUnits,
    const SketchLayer &layer, const Instant &updatedAt)
{
    auto *body = new QWidget;
    // The fixed height bounds the panel, so rows that do not fit scroll instead of making the
    // dialog taller.
    body->setFixedHeight(310);
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    ViewerModalDialog::Options options;
    options.title = u"Podrobnosti meritve"_s;
    options.icon = editorGlyphs::ruler;
    options.body = body;
    options.maxWidth = 500;
    auto *dialog = new ViewerModalDialog(options, context);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The panel is added after the dialog exists because its close callback needs the dialog
    // pointer. The body is already in the options by then, but its layout still accepts children.
    bodyLayout->addWidget(new MeasurementDetailsPanel(
        line, showUnits, layer, updatedAt, [dialog] { dialog->reject(); }));
    // open() returns at once, and WA_DeleteOnClose destroys the dialog on closing, so the returned
    // pointer must not be used after that.
    dialog->open();
    return dialog;
}

} // namespace korvane
