/*
 * Builds the scrolling column of controls in the perspective dialog and keeps it in step with
 * PerspectiveEditorState. The constructor creates the rows once; after that, refresh only changes
 * texts, looks, enabled flags, values and visibility. User input is passed to a method of the
 * state, and the state's changed signal leads back to refresh, so the state's fields decide what
 * the panel shows. Rows are reached by their Row value through m_rows, and the visibility table in
 * refreshRows has to follow the same order. Checkboxes are written with their signals blocked,
 * which keeps a refresh from being taken for user input.
 */
#include "editing/perspective_editor/perspective_side_panel.h"

#include "editing/perspective_editor/perspective_button.h"
#include "editing/perspective_editor/perspective_editor_look.h"
#include "editing/perspective_editor/perspective_editor_state.h"
#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_dropdown_button_form_field.h"
#include "look/viewer_theme_scope.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace korvane {

namespace {

namespace glyphs = perspectiveLook::glyphs;

constexpr int kPanelPadding = 16;
constexpr int kRowSpacing = 14;

// The colour is taken by value, so the shared accent constant is not changed. Alpha runs from 0 to
// 1.
QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(alpha);
    return color;
}

// The chosen one of two options: accent text on a faint accent, with an accent border.
PerspectiveButtonLook choiceLook(bool selected, const ColorScheme &scheme, qreal radius = 10)
{
    PerspectiveButtonLook look;
    look.radius = radius;
    look.pointSize = 10; // two options share a row of the 270-wide panel
    // A selected option uses the accent at three strengths: full for the text, 0.55 for the border
    // and 0.09 for the fill. An unselected one sets no fill and keeps the default of
    // PerspectiveButtonLook.
    if (selected) {
        look.text = perspectiveLook::accent;
        look.border = withAlpha(perspectiveLook::accent, 0.55);
        look.fill = withAlpha(perspectiveLook::accent, 0.09);
    } else {
        look.text = scheme.onSurface;
        look.border = scheme.outline;
    }
    return look;
}

// Plain buttons borrow the look of an unselected option, so a change to that look in choiceLook
// reaches them too.
PerspectiveButtonLook outlinedLook(const ColorScheme &scheme)
{
    return choiceLook(false, scheme);
}

// The status text on a light tint of the accent.
class StatusBox : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(perspectiveLook::accent, 0.07));
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
        // A widget can have only one active painter, and QLabel opens its own to draw the text.
        // This one must end first, and the tint must come before the base call or it would cover
        // the text.
        painter.end();
        QLabel::paintEvent(event);
    }
};

// An accent glyph beside a short text, for the adopted suggestion.
class GlyphLabel : public QWidget
{
public:
    GlyphLabel(char16_t glyph, const QString &text, QWidget *parent)
        : QWidget(parent)
        , m_glyph(glyph)
    {
        auto *row = new QHBoxLayout(this);
        // The left margin of 26 leaves room for the 18-wide glyph drawn in paintEvent and a gap of
        // 8 before the text.
        row->setContentsMargins(26, 0, 0, 0);
        auto *label = new QLabel(text, this);
        QFont font = label->font();
        font.setPointSizeF(12);
        font.setWeight(QFont::DemiBold);
        label->setFont(font);
        row->addWidget(label);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Centres the glyph vertically: in a widget 30 high its top is at (30 - 18) / 2 = 6.
        paintMaterialIcon(painter, QRectF(0, (height() - 18) / 2.0, 18, 18), m_glyph, 18,
            perspectiveLook::accent);
    }

private:
    char16_t m_glyph;
};

// Puts two widgets side by side with the same stretch. Both are moved under the new pair widget,
// so callers may create them without a parent and Qt's parent chain then deletes them.
QWidget *pairRow(QWidget *parent, QWidget *first, QWidget *second, int spacing)
{
    auto *pair = new QWidget(parent);
    auto *row = new QHBoxLayout(pair);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    first->setParent(pair);
    second->setParent(pair);
    row->addWidget(first, 1);
    row->addWidget(second, 1);
    return pair;
}

} // namespace

// The state is held by reference and must outlive the panel. m_column starts without a parent and
// is owned by the scroll area once setWidget is called.
PerspectiveSidePanel::PerspectiveSidePanel(PerspectiveEditorState &state, QWidget *parent)
    : QScrollArea(parent)
    , m_state(state)
    , m_column(new QWidget)
{
    setObjectName(QStringLiteral("perspective-side-panel"));
    setFrameShape(QFrame::NoFrame);
    // The column follows the width of the viewport, so the wrapped notes break to fit it and no
    // horizontal scroll bar is needed.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(kPanelPadding, kPanelPadding, kPanelPadding, kPanelPadding);
    column->setSpacing(kRowSpacing);
    // addRow appends at the bottom, so the order of these build calls is the order of the rows on
    // screen.
    buildEdgeRow();
    buildModeRow();
    buildInstructionRows();
    buildSuggestionAndStatusRows();
    buildActionRows();
    buildClosingRows();
    // Takes up spare height at the end, so the rows stay together at the top when the panel is
    // taller than its contents.
    column->addStretch(1);
    setWidget(m_column);
    // With the panel as context object, the connection ends when the panel is destroyed, and the
    // lambda cannot run on a dead panel.
    connect(&state, &PerspectiveEditorState::changed, this, [this] { refresh(); });
    // Must follow the build calls, because refresh uses the widgets and rows they create. It also
    // gives the first text to buttons and notes that were built empty.
    refresh();
}

// Creates one holder widget for a row and records it in m_rows. Hiding the holder hides everything
// in it, and the column's layout then closes the gap.
QWidget *PerspectiveSidePanel::addRow(Row row)
{
    auto *holder = new QWidget(m_column);
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_column->layout()->addWidget(holder);
    m_rows[row] = holder;
    return holder;
}

QLabel *PerspectiveSidePanel::heading(const QString &text, QWidget *parent) const
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSizeF(10);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    label->setFont(font);
    return label;
}

QLabel *PerspectiveSidePanel::note(QWidget *parent, qreal pointSize) const
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    // Plain text keeps Qt from guessing at rich text, so characters such as < appear as written.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(pointSize);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, themeOf(this).colorScheme.onSurfaceVariant);
    label->setPalette(palette);
    return label;
}

void PerspectiveSidePanel::buildEdgeRow()
{
    QWidget *row = addRow(edgeRow);
    row->layout()->addWidget(heading(QStringLiteral("ROB NA FOTOGRAFIJI"), row));
    m_widthChip = new PerspectiveButton(QStringLiteral("Širina"), std::nullopt);
    m_heightChip = new PerspectiveButton(QStringLiteral("Višina"), std::nullopt);
    row->layout()->addWidget(pairRow(row, m_widthChip, m_heightChip, 8));
    // Built without a text; refresh picks one of three, depending on how far the two clicks have
    // got.
    m_guideButton = new PerspectiveButton(QString(), glyphs::polyline, row);
    row->layout()->addWidget(m_guideButton);
    m_scopeNote = note(row);
    row->layout()->addWidget(m_scopeNote);
    connect(m_widthChip, &QAbstractButton::clicked, this,
        [this] { m_state.chooseAxis(PhotoEdgeAxis::horizontal); });
    connect(m_heightChip, &QAbstractButton::clicked, this,
        [this] { m_state.chooseAxis(PhotoEdgeAxis::vertical); });
    connect(m_guideButton, &QAbstractButton::clicked, this, [this] { m_state.startNewGuide(); });
}

void PerspectiveSidePanel::buildModeRow()
{
    QWidget *row = addRow(modeRow);
    row->layout()->addWidget(heading(QStringLiteral("NAČIN"), row));
    m_autoSegment = new PerspectiveButton(QStringLiteral("Samodejno"), glyphs::autoAwesome);
    m_manualSegment = new PerspectiveButton(QStringLiteral("Ročno"), glyphs::touchApp);
    row->layout()->addWidget(pairRow(row, m_autoSegment, m_manualSegment, 0));
    // Pressing the chosen segment again does nothing.
    connect(m_autoSegment, &QAbstractButton::clicked, this, [this] {
        // In this row the manual flag tells which segment is chosen. A repeated analysis is left
        // to m_rerunButton, whose handler has no such check.
        if (m_state.fields().manual) {
            m_state.runAuto();
        }
    });
    connect(m_manualSegment, &QAbstractButton::clicked, this, [this] {
        if (!m_state.fields().manual) {
            m_state.chooseManual();
        }
    });
}

void PerspectiveSidePanel::buildInstructionRows()
{
    QWidget *instructions = addRow(instructionRow);
    m_instruction = note(instructions, 11.5);
    instructions->layout()->addWidget(m_instruction);
    QLabel *keys = note(instructions);
    keys->setText(QStringLiteral(
        "Za natančen premik izberi točko in uporabi puščice. Shift = 10 slikovnih pik."));
    instructions->layout()->addWidget(keys);

    QWidget *analysis = addRow(analysisRow);
    // The dropdown carries the mode as an int. The change handler casts it back to
    // PhotoPerspectiveAutoMode, and refresh passes the current mode in the same form, so the three
    // places must agree.
    auto item = [](PhotoPerspectiveAutoMode mode, const QString &text) {
        ViewerDropdownItem entry;
        entry.value = int(mode);
        entry.text = text;
        return entry;
    };
    const QList<ViewerDropdownItem> items{
        item(PhotoPerspectiveAutoMode::automatic, QStringLiteral("Prostor")),
        item(PhotoPerspectiveAutoMode::verticals, QStringLiteral("Navpičnice")),
        item(PhotoPerspectiveAutoMode::surface, QStringLiteral("Ravna površina")),
    };
    ViewerInputDecoration decoration;
    decoration.labelText = QStringLiteral("Poravnava");
    m_modeField = new ViewerDropdownButtonFormField(
        decoration, int(m_state.fields().autoMode), items,
        [this](const QVariant &value) {
            m_state.chooseAutoMode(PhotoPerspectiveAutoMode(value.toInt()));
        },
        {}, analysis);
    analysis->layout()->addWidget(m_modeField);
    m_rerunButton =
        new PerspectiveButton(QStringLiteral("Ponovi analizo"), glyphs::refresh, analysis);
    analysis->layout()->addWidget(m_rerunButton);
    connect(m_rerunButton, &QAbstractButton::clicked, this, [this] { m_state.runAuto(); });
}

void PerspectiveSidePanel::buildSuggestionAndStatusRows()
{
    // Text and glyph are fixed; only the row's visibility changes. The wording about strong edge
    // support fits because analyzePlane stores a suggestion only when its confidence is high.
    QWidget *suggestion = addRow(suggestionRow);
    suggestion->layout()->addWidget(
        new GlyphLabel(glyphs::autoAwesome, QStringLiteral("Močna podpora robov"), suggestion));

    QWidget *status = addRow(statusRow);
    m_status = new StatusBox(status);
    m_status->setObjectName(QStringLiteral("perspective-status"));
    m_status->setWordWrap(true);
    m_status->setTextFormat(Qt::PlainText);
    // The tint fills the whole label, so these margins are what keeps the text away from its
    // rounded edge.
    m_status->setContentsMargins(12, 10, 12, 10);
    status->layout()->addWidget(m_status);
}

void PerspectiveSidePanel::buildActionRows()
{
    QWidget *action = addRow(actionRow);
    action->layout()->addWidget(heading(QStringLiteral("UPORABI ZA"), action));
    m_photoOption = new PerspectiveButton(QStringLiteral("Fotografijo"), glyphs::photo);
    m_linesOption = new PerspectiveButton(QStringLiteral("Kotirne črte"), glyphs::straighten);
    action->layout()->addWidget(pairRow(action, m_photoOption, m_linesOption, 6));
    connect(m_photoOption, &QAbstractButton::clicked, this,
        [this] { m_state.setAction(ViewerPerspectiveAction::correctPhoto); });
    connect(m_linesOption, &QAbstractButton::clicked, this,
        [this] { m_state.setAction(ViewerPerspectiveAction::alignKorvanes); });

    QWidget *explanation = addRow(explanationRow);
    m_explanation = note(explanation, 11.5);
    explanation->layout()->addWidget(m_explanation);

    // This text does not change either, so no member is kept for it. refreshRows shows the row by
    // hasOffsetKorvanes, whichever action is chosen.
    QWidget *offsetNote = addRow(offsetNoteRow);
    QLabel *offset = note(offsetNote);
    offset->setText(
        QStringLiteral("Poševne kote ohranijo vrednosti; pomožne pravokotne črte se odstranijo."));
    offsetNote->layout()->addWidget(offset);
}

void PerspectiveSidePanel::buildClosingRows()
{
    QWidget *alignCheck = addRow(alignCheckRow);
    // Replaces the spacing of 8 from addRow, so the subtitle sits directly under its checkbox. The
    // left margin of 26 below indents it to read as part of the same option.
    alignCheck->layout()->setSpacing(0);
    m_alignCheck = new QCheckBox(QStringLiteral("Pred popravkom usmeri tudi kote"), alignCheck);
    alignCheck->layout()->addWidget(m_alignCheck);
    m_alignSubtitle = note(alignCheck);
    m_alignSubtitle->setContentsMargins(26, 0, 0, 0);
    alignCheck->layout()->addWidget(m_alignSubtitle);
    // toggled fires for setChecked in code as well as for a click, which is why refresh blocks the
    // checkbox's signals while it writes the value.
    connect(m_alignCheck, &QCheckBox::toggled, this,
        [this](bool on) { m_state.setAlignBeforeCorrection(on); });

    QWidget *limitNote = addRow(limitNoteRow);
    m_limitNote = note(limitNote);
    limitNote->layout()->addWidget(m_limitNote);

    QWidget *grid = addRow(gridRow);
    m_gridCheck = new QCheckBox(QStringLiteral("Referenčna mreža"), grid);
    grid->layout()->addWidget(m_gridCheck);
    connect(m_gridCheck, &QCheckBox::toggled, this, [this](bool on) { m_state.setShowGrid(on); });

    QWidget *reset = addRow(resetRow);
    m_resetButton = new PerspectiveButton(QString(), glyphs::restart, reset);
    reset->layout()->addWidget(m_resetButton);
    connect(m_resetButton, &QAbstractButton::clicked, this, [this] { m_state.reset(); });
}

bool PerspectiveSidePanel::isRowShown(Row row) const
{
    // isHidden reflects the row's own flag set by refreshRows. isVisible would also be false for a
    // shown row as long as a parent window is not on screen.
    return !m_rows[row]->isHidden();
}

QStringList PerspectiveSidePanel::shownTexts() const
{
    QStringList texts;
    for (QWidget *holder : m_rows) {
        if (holder->isHidden()) {
            continue;
        }
        // findChildren searches at all depths, so it also reaches the buttons inside a pairRow.
        // The hidden check looks at each child's own flag, and the row itself was checked before.
        for (QWidget *child : holder->findChildren<QWidget *>()) {
            if (child->isHidden()) {
                continue;
            }
            // Checkboxes count as buttons here, since QCheckBox derives from QAbstractButton.
            // Widgets with an empty text add nothing to the list.
            if (auto *label = qobject_cast<QLabel *>(child); label && !label->text().isEmpty()) {
                texts << label->text();
            } else if (auto *button = qobject_cast<QAbstractButton *>(child);
                       button && !button->text().isEmpty()) {
                texts << button->text();
            }
        }
    }
    return texts;
}

// Sets the whole panel from the current fields each time instead of tracking what changed, so
// calling it again without a change gives the same result. A new control that depends on the state
// needs its update here.
void PerspectiveSidePanel::refresh()
{
    const PerspectiveEditorFields &fields = m_state.fields();
    const ColorScheme &scheme = themeOf(this).colorScheme;
    const bool aligning = fields.action == ViewerPerspectiveAction::alignKorvanes;
    const bool busy = fields.isBusy();
    refreshRows();

    m_widthChip->setLook(choiceLook(fields.axis == PhotoEdgeAxis::horizontal, scheme, 8));
    m_heightChip->setLook(choiceLook(fields.axis == PhotoEdgeAxis::vertical, scheme, 8));
    m_guideButton->setLook(outlinedLook(scheme));
    // Once a guide is placed, the button offers to mark another edge. While placing, a pending
    // point means the first click is done and the end is asked for; otherwise the start is.
    m_guideButton->setText(!fields.placingGuide ? QStringLiteral("Označi drug rob")
            : fields.pendingGuidePoint          ? QStringLiteral("Klikni konec roba")
                                                : QStringLiteral("Klikni začetek roba"));
    m_scopeNote->setText(m_state.inputs().selectedLineId
            ? QStringLiteral("Obseg: izbrana kota.")
            : QStringLiteral("Obseg: vidne odklenjene kote ustrezne smeri."));
    // These controls are locked during analysis, preview and the full render. apply depends on
    // this, because its render takes no ticket. The casts give the braced list a single element
    // type, and the grid checkbox is left out and stays usable.
    for (QWidget *control :
        { static_cast<QWidget *>(m_widthChip), static_cast<QWidget *>(m_heightChip),
            static_cast<QWidget *>(m_guideButton), static_cast<QWidget *>(m_autoSegment),
            static_cast<QWidget *>(m_manualSegment), static_cast<QWidget *>(m_modeField),
            static_cast<QWidget *>(m_rerunButton), static_cast<QWidget *>(m_photoOption),
            static_cast<QWidget *>(m_linesOption), static_cast<QWidget *>(m_alignCheck) }) {
        control->setEnabled(!busy);
    }

    // Both segments take their look from the same flag, so exactly one of them appears chosen.
    m_autoSegment->setLook(choiceLook(!fields.manual, scheme));
    m_manualSegment->setLook(choiceLook(fields.manual, scheme));
    m_instruction->setText(aligning
            ? QStringLiteral("Z dvema klikoma označi smer roba stene ali odprtine. Točki lahko "
                             "nato povlečeš; samodejna analiza išče samo bližnji rob.")
            : QStringLiteral("Povleci štiri vogale na robove iste ravne površine."));
    m_modeField->setInitialValue(int(fields.autoMode));
    m_rerunButton->setLook(outlinedLook(scheme));
    // Without a message the text becomes empty, and refreshRows hides the row, so no blank tinted
    // box remains.
    m_status->setText(fields.statusMessage.value_or(QString()));

    m_photoOption->setLook(choiceLook(!aligning, scheme));
    m_linesOption->setLook(choiceLook(aligning, scheme));
    m_explanation->setText(aligning
            ? QStringLiteral("Fotografija ostane enaka. Kote se obrnejo vzporedno z označenim "
                             "robom. Njihovi položaji, razmiki in izmerjene vrednosti se ohranijo.")
            : QStringLiteral("Izbrana površina se poravna v pravokotnik. Izvirnik se ohrani; "
                             "meritve in opombe se premaknejo s fotografijo. Površine po popravku "
                             "ponovno umeri."));
    {
        // Without the blocker, setChecked could emit toggled and call setAlignBeforeCorrection in
        // the middle of a refresh. The surrounding braces end the block right after the write.
        const QSignalBlocker blocker(m_alignCheck);
        m_alignCheck->setChecked(fields.alignBeforeCorrection);
    }
    m_alignSubtitle->setText(fields.guides.empty() ? QStringLiteral("Po izbrani ravnini.")
                                                   : QStringLiteral("Po označenih robovih."));
    m_limitNote->setText(aligning
            ? QStringLiteral("En rob določa eno smer. Za robove, ki se v perspektivi stekajo, "
                             "prilagodi posamezne kote po njihovem bližnjem robu.")
            : QStringLiteral(
                "Poravnava ne določa dejanskih mer in ne popravlja ukrivljenosti objektiva."));
    {
        const QSignalBlocker blocker(m_gridCheck);
        m_gridCheck->setChecked(fields.showGrid);
    }
    m_resetButton->setLook(outlinedLook(scheme));
    m_resetButton->setText(
        aligning ? QStringLiteral("Ponastavi robove") : QStringLiteral("Ponastavi vogale"));
    // Reset stays available during analysis and preview, and is locked only while the full render
    // runs, whose result would not be dropped by a new generation.
    m_resetButton->setEnabled(!fields.applying);
}

void PerspectiveSidePanel::refreshRows()
{
    const PerspectiveEditorFields &fields = m_state.fields();
    const bool aligning = fields.action == ViewerPerspectiveAction::alignKorvanes;
    // The instruction and analysis rows exclude each other. Aligning always shows the
    // instructions, even after an edge search has set manual to false, because the two clicks
    // remain possible there.
    const bool instructions = fields.manual || aligning;
    // One entry per Row value, in the order of that enum. A row inserted in the enum without its
    // entry here would shift the later ones, and entries missing at the end become false and hide
    // their rows.
    const bool shown[rowCount] = {
        aligning,
        true,
        instructions,
        !instructions,
        fields.suggestion.has_value(),
        fields.statusMessage.has_value(),
        true,
        true,
        m_state.hasOffsetKorvanes(),
        !aligning && !m_state.inputs().document.lines.empty(),
        true,
        !aligning,
        true,
    };
    for (int row = 0; row < rowCount; ++row) {
        m_rows[row]->setVisible(shown[row]);
    }
}

} // namespace korvane
