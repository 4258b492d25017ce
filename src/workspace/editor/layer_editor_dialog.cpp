/*
 * Builds the form for a layer's name, colour and opacity and turns the pressed button into a
 * result code. The buttons and an empty body are made first, because the base dialog needs them as
 * options; the constructor then fills that body. Opacity lives in the slider as a whole step, and
 * the free functions convert between step, fraction and percent text. The dialog changes no layer
 * itself: the caller reads name(), color() and opacity() once it has finished.
 */
#include "workspace/editor/layer_editor_dialog.h"

#include "base/text.h"
#include "look/viewer_dropdown_button_form_field.h"
#include "look/viewer_style.h"
#include "model/sketch_layer.h"
#include "workspace/editor/editor_glyphs.h"
#include "workspace/editor/viewer_enum_label.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

// The three constants belong together: 0.15 + 17 * 0.05 = 1.0, so the last step is full opacity.
constexpr double kMinOpacity = 0.15;
constexpr double kOpacityStep = 0.05;
constexpr int kSteps = 17;

QPushButton *actionButton(const QString &text, ViewerButtonKind kind)
{
    auto *button = new QPushButton(text);
    setViewerButtonKind(button, kind);
    // Push buttons in a QDialog are auto-default, so Enter in the name field could otherwise press
    // one of them.
    button->setAutoDefault(false);
    return button;
}

} // namespace

int layerOpacityStep(double opacity)
{
    // Rounds to the nearest step before clamping: 0.5 gives 0.35 / 0.05 = 7, and 0.1 gives -1,
    // which becomes 0. Truncating instead could lose a step to floating-point error.
    return std::clamp(int(std::lround((opacity - kMinOpacity) / kOpacityStep)), 0, kSteps);
}

double layerOpacityOfStep(int step)
{
    // Step 6 gives 0.15 + 0.30 = 0.45. Rounding to two decimals drops the small binary remainders
    // of the sum, and a step outside the range is clamped first.
    return std::round((kMinOpacity + std::clamp(step, 0, kSteps) * kOpacityStep) * 100) / 100;
}

QString layerOpacityLabel(double opacity)
{
    return QString::number(std::lround(opacity * 100)) + u"%"_s;
}

// Delegates to the private constructor, since the options must be complete before the base class
// exists. The lambda therefore touches only the arguments and no member. Inside it, `remove` is
// the button and hides the enum value of that name.
LayerEditorDialog::LayerEditorDialog(
    const std::optional<SketchLayer> &layer, bool canDelete, QWidget *parent)
    : LayerEditorDialog(
        [&] {
            Options options;
            options.title = layer ? u"Uredi sloj"_s : u"Dodaj sloj"_s;
            options.icon = editorGlyphs::edit;
            options.maxWidth = 440;
            options.body = new QWidget;
            QPushButton *remove = nullptr;
            if (layer && canDelete) {
                remove = actionButton(u"Izbriši"_s, ViewerButtonKind::text);
                remove->setObjectName(u"layer-editor-delete"_s);
                options.actions.append(remove);
            }
            auto *cancel = actionButton(u"Prekliči"_s, ViewerButtonKind::text);
            cancel->setObjectName(u"layer-editor-cancel"_s);
            auto *saveButton = actionButton(u"Shrani"_s, ViewerButtonKind::filled);
            saveButton->setObjectName(u"layer-editor-save"_s);
            options.actions << cancel << saveButton;
            return options;
        }(),
        parent)
{
    setObjectName(u"layer-editor-dialog"_s);
    auto *form = new QVBoxLayout(options().body);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(8);
    form->addWidget(new QLabel(u"Ime"_s));
    m_name = new QLineEdit(layer ? layer->name : QString());
    m_name->setObjectName(u"layer-editor-name"_s);
    m_name->setMaxLength(40);
    form->addWidget(m_name);

    QList<ViewerDropdownItem> colors;
    for (const SketchLineColor color : viewerLineColorOrder()) {
        // The colour travels as an int, which color() casts back.
        colors.append({ int(color), viewerEnumLabel(color), true, std::nullopt });
    }
    // A new layer starts as blue. The change callback is empty because the value is read from the
    // field when needed.
    m_color = new ViewerDropdownButtonFormField(ViewerInputDecoration{ u"Barva"_s, {}, {} },
        int(layer ? layer->color : SketchLineColor::blue), colors, [](const QVariant &) {});
    m_color->setObjectName(u"layer-editor-color"_s);
    form->addWidget(m_color);

    const double startOpacity = layer ? layer->opacity : 1.0;
    auto *opacityLabel = new QLabel(u"Prosojnost · "_s + layerOpacityLabel(startOpacity));
    form->addWidget(opacityLabel);
    m_opacity = new QSlider(Qt::Horizontal);
    m_opacity->setObjectName(u"layer-editor-opacity"_s);
    m_opacity->setRange(0, kSteps);
    m_opacity->setValue(layerOpacityStep(startOpacity));
    connect(m_opacity, &QSlider::valueChanged, opacityLabel, [opacityLabel](int step) {
        opacityLabel->setText(u"Prosojnost · "_s + layerOpacityLabel(layerOpacityOfStep(step)));
    });
    form->addWidget(m_opacity);

    for (QWidget *action : options().actions) {
        // The cast relies on the options holding only buttons made by actionButton().
        auto *button = static_cast<QPushButton *>(action);
        const QString key = button->objectName();
        connect(button, &QPushButton::clicked, this, [this, key] {
            // The object names set above choose the result, so renaming a button there without
            // changing this would turn it into a dismissal, as for cancel.
            done(key == u"layer-editor-save"_s        ? save
                    : key == u"layer-editor-delete"_s ? remove
                                                      : dismissed);
        });
    }
    // Deferred to the event loop so that focus is set after the caller has opened the dialog; with
    // the field as context, the call is dropped if the field is gone by then.
    QTimer::singleShot(0, m_name, [name = m_name] { name->setFocus(); });
}

LayerEditorDialog::LayerEditorDialog(Options options, QWidget *parent)
    : ViewerModalDialog(std::move(options), parent)
{
}

QString LayerEditorDialog::name() const
{
    return trimmedText(m_name->text());
}

SketchLineColor LayerEditorDialog::color() const
{
    return SketchLineColor(m_color->value().toInt());
}

double LayerEditorDialog::opacity() const
{
    return layerOpacityOfStep(m_opacity->value());
}

} // namespace korvane
