/*
 * Builds a column of buttons and a scrolling list of layer swatches from one set of inputs, and
 * ties each control to a callback from those inputs. An absent callback either disables its
 * control or leaves it out. The display menu is made in two steps: a free function lists its
 * entries with their actions, then the rail turns them into menu rows and finds the chosen action
 * again by its key.
 */
#include "shell/chrome/viewer_layer_rail.h"

#include "canvas/sketch_colors.h"
#include "look/viewer_downward_menu.h"
#include "look/viewer_tarnel_surface.h"
#include "shell/chrome/glyph_tool_button.h"
#include "shell/chrome/surface_backdrop.h"
#include "shell/swatch/viewer_layer_swatch.h"
#include "shell/tree/project_tree_glyphs.h"

#include <QFrame>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

// Layers are matched to the fixed colour below by this id alone, so it must equal the id the
// review layer carries in the document.
const QString kReviewLayerId = u"korvane-review-missing"_s;
const QColor kReviewIndigo(0xFF5D5FEF);

QToolButton *railButton(char16_t glyph, const QString &tooltip, const QString &key)
{
    return makeGlyphToolButton(glyph, tooltip, key, QSize(40, 40), 20);
}

QFrame *divider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedWidth(28);
    return line;
}

// Works for any list whose elements have a `layerId`, and goes through the whole list at each
// call.
template <typename Elements>
int countOn(const Elements &elements, const QString &layerId)
{
    return int(std::count_if(elements.begin(), elements.end(),
        [&](const auto &element) { return element.layerId == layerId; }));
}

} // namespace

QColor viewerLayerSwatchColor(const SketchLayer &layer)
{
    QColor color = layer.id == kReviewLayerId ? kReviewIndigo : sketchLayerColorValue(layer);
    // The layer's opacity replaces the colour's alpha, for the fixed indigo too: an opacity of 0.5
    // gives a half transparent swatch colour.
    color.setAlphaF(layer.opacity);
    return color;
}

// An element whose layer id matches no layer of the document appears in no swatch's count.
int viewerLayerElementCount(const MeasurementDocument &document, const QString &layerId)
{
    return countOn(document.lines, layerId) + countOn(document.areas, layerId)
        + countOn(document.textNotes, layerId) + countOn(document.markers, layerId);
}

ViewerLayerRail::ViewerLayerRail(ViewerLayerRailInputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    // The inputs have been moved into `m_inputs`, so everything from here on must read the member
    // and not the parameter.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *surface = new ViewerTarnelSurface;
    surface->setObjectName(u"viewer-layer-rail"_s);
    TarnelSurfaceLook look;
    look.elevation = ViewerTarnelElevation::basePlate;
    look.radius = 18;
    surface->setLook(look);

    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    auto *info = railButton(
        treeGlyphs::infoOutline, u"Informacije o fotografiji"_s, u"right-panel-tab-info"_s);
    // This button keeps its place and is disabled without its callback, while the review, add and
    // details buttons are left out.
    info->setEnabled(bool(m_inputs.onShowPhotoInfo));
    if (m_inputs.onShowPhotoInfo) {
        connect(info, &QToolButton::clicked, info, m_inputs.onShowPhotoInfo);
    }
    layout->addWidget(info, 0, Qt::AlignHCenter);
    if (m_inputs.onToggleReview) {
        auto *review = railButton(
            treeGlyphs::comment, u"Manjkajoče mere in komentarji"_s, u"viewer-review-toggle"_s);
        review->setCheckable(true);
        review->setChecked(m_inputs.reviewOpen);
        connect(review, &QToolButton::clicked, review,
            [review, open = m_inputs.reviewOpen, toggle = m_inputs.onToggleReview] {
                // The click has already flipped the button, so the state the page gave is put back
                // before the page is told.
                review->setChecked(open);
                toggle();
            });
        layout->addWidget(review, 0, Qt::AlignHCenter);
    }
    auto *display = railButton(treeGlyphs::layers, u"Prikaz slojev"_s, u"layer-display-menu"_s);
    connect(display, &QToolButton::clicked, this, [this] { openDisplayMenu(); });
    // Kept so that `openDisplayMenu` can place the menu at this button, also when it is called
    // from outside.
    m_menuButton = display;
    layout->addWidget(display, 0, Qt::AlignHCenter);
    if (m_inputs.canEdit && m_inputs.onAddLayer) {
        auto *add = railButton(treeGlyphs::add, u"Dodaj sloj"_s, u"editor-add-layer"_s);
        connect(add, &QToolButton::clicked, add, m_inputs.onAddLayer);
        layout->addWidget(add, 0, Qt::AlignHCenter);
    }
    if (m_inputs.onShowMeasurementDetails) {
        auto *details = railButton(
            treeGlyphs::ruler, u"Podrobnosti izbrane meritve"_s, u"measurement-info-button"_s);
        connect(details, &QToolButton::clicked, details, m_inputs.onShowMeasurementDetails);
        layout->addWidget(details, 0, Qt::AlignHCenter);
    }
    layout->addWidget(divider(), 0, Qt::AlignHCenter);

    auto *list = new QWidget;
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(4);
    const MeasurementDocument &document = m_inputs.document;
    for (const SketchLayer &layer : document.layers) {
        // The list of swatches is empty just before the first layer, so dividers stand between
        // swatches and not above the first.
        if (!m_swatches.isEmpty()) {
            listLayout->addWidget(divider(), 0, Qt::AlignHCenter);
        }
        // The visibility is fixed when the rail is built, and a click asks for its opposite: a
        // visible layer calls `set(id, false)`. The swatch does not change it, so a second click
        // on the same rail asks for the same again.
        const bool visible = m_inputs.visibleLayerIds.contains(layer.id);
        ViewerLayerSwatchConfig config;
        config.layerId = layer.id;
        config.name = layer.name;
        config.color = viewerLayerSwatchColor(layer);
        config.elementCount = viewerLayerElementCount(document, layer.id);
        // An absent isolated id equals no layer id, so no swatch is then marked as isolated.
        config.isolated = m_inputs.isolatedLayerId == layer.id;
        config.visible = visible;
        if (m_inputs.onSetLayerVisible) {
            config.onToggle = [set = m_inputs.onSetLayerVisible, id = layer.id, visible] {
                set(id, !visible);
            };
        }
        if (m_inputs.onToggleLayerIsolation) {
            config.onDoubleTap = [toggle = m_inputs.onToggleLayerIsolation, id = layer.id] {
                toggle(id);
            };
        }
        if (m_inputs.canEdit && m_inputs.onEditLayer) {
            // The whole layer is copied into the action, so the page gets the layer as it was when
            // the rail was built.
            config.onEditLayer = [edit = m_inputs.onEditLayer, layer] { edit(layer); };
        }
        if (m_inputs.onLayerMenu) {
            config.onMenu = [menu = m_inputs.onLayerMenu, layer](QPoint pos) { menu(layer, pos); };
        }
        auto *swatch = new ViewerLayerSwatch(config);
        swatch->setObjectName(u"layer-double-click-"_s + layer.id);
        m_swatches.append(swatch);
        listLayout->addWidget(swatch, 0, Qt::AlignHCenter);
    }
    // The resizable scroll area stretches the list to the viewport's height; this takes up the
    // spare room and keeps a few swatches at the top.
    listLayout->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // `setWidget` turns on the list's background filling, so the line that turns it off must stay
    // after it.
    scroll->setWidget(list);
    list->setAutoFillBackground(false); // the rail's surface shows through
    layout->addWidget(scroll, 1);
    // The swatches glow through effects of their own, so they stand over the surface.
    outer->addWidget(overSurface(surface, column, QMargins(4, 8, 4, 8)));
    // The padding takes 4 on each side, which leaves 52 for the column and its buttons of 40.
    setFixedWidth(60);
}

// All four entries are returned in menu order, whether or not they have an action. Their keys must
// differ, since a choice is matched by key.
QList<ViewerLayerDisplayEntry> viewerLayerDisplayEntries(const ViewerLayerRailInputs &inputs)
{
    return {
        { u"show-all-layers"_s, u"Prikaži vse sloje"_s, treeGlyphs::layers,
            inputs.onShowAllLayers },
        { u"restore-layer-visibility"_s, u"Obnovi prikaz"_s, treeGlyphs::unarchive,
            inputs.onRestoreLayerVisibility },
        { u"hide-selected-lines"_s, u"Skrij izbrane črte"_s, treeGlyphs::layersClear,
            inputs.onHideSelectedLines },
        { u"show-all-lines"_s, u"Prikaži vse črte"_s, treeGlyphs::ruler, inputs.onShowAllLines },
    };
}

void ViewerLayerRail::openDisplayMenu()
{
    const QList<ViewerLayerDisplayEntry> entries = viewerLayerDisplayEntries(m_inputs);
    QList<ViewerMenuEntry> items;
    for (const ViewerLayerDisplayEntry &entry : entries) {
        ViewerMenuEntry item;
        item.value = entry.key;
        item.text = entry.text;
        item.icon = entry.icon;
        item.enabled = bool(entry.action);
        items.append(item);
    }
    ViewerDownwardMenuOptions options;
    // The button's rectangle in the window's coordinates, not the rail's.
    options.anchorRect =
        QRectF(m_menuButton->mapTo(window(), QPointF(0, 0)), QSizeF(m_menuButton->size()));
    // The callback holds its own copy of the entries and uses nothing of the rail, so the actions
    // stay available until the menu answers.
    showViewerDownwardMenu(this, items, options, [entries](std::optional<QVariant> value) {
        if (!value) {
            return;
        }
        for (const ViewerLayerDisplayEntry &entry : entries) {
            // The action is tested as well as the key, because calling an empty function throws.
            if (entry.key == value->toString() && entry.action) {
                entry.action();
            }
        }
    });
}

} // namespace korvane
