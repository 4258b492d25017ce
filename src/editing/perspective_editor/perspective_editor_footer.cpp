/*
 * Builds the dialog's bottom row and keeps its texts and enabled states in step with the dialog
 * state. A click on apply goes to the state alone; the widgets follow when its changed signal runs
 * refresh(). The cancel button is not connected here, only handed out through cancelButton().
 */
#include "editing/perspective_editor/perspective_editor_footer.h"

#include "editing/perspective_editor/perspective_button.h"
#include "editing/perspective_editor/perspective_editor_look.h"
#include "editing/perspective_editor/perspective_editor_state.h"
#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"

#include <QHBoxLayout>
#include <QLabel>

namespace korvane {

namespace {

constexpr int kApplyMarkSide = 16;

} // namespace

QString perspectivePhotoSizeText(int width, int height)
{
    // Plain %1 markers, not %L1, keep the digits ungrouped: 12000 stays "12000" in any locale.
    return QStringLiteral("%1 × %2 px").arg(width).arg(height);
}

PerspectiveEditorFooter::PerspectiveEditorFooter(PerspectiveEditorState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_size(new QLabel(this))
    , m_cancel(new PerspectiveButton(QStringLiteral("Prekliči"), std::nullopt, this))
    , m_apply(new PerspectiveButton(QString(), perspectiveLook::glyphs::check, this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    QFont font = m_size->font();
    font.setPointSizeF(12);
    m_size->setFont(font);
    // The theme is read once, here; refresh() does not touch the colours.
    const ColorScheme &scheme = themeOf(parent).colorScheme;
    QPalette palette = m_size->palette();
    palette.setColor(QPalette::WindowText, scheme.onSurfaceVariant);
    m_size->setPalette(palette);

    PerspectiveButtonLook textLook;
    textLook.text = scheme.primary;
    m_cancel->setLook(textLook);
    PerspectiveButtonLook filled;
    filled.fill = perspectiveLook::accent;
    filled.text = Qt::white;
    filled.bold = true;
    m_apply->setLook(filled);
    m_apply->setObjectName(QStringLiteral("apply-perspective-correction"));
    // The shell part may be empty, and calling an empty std::function throws.
    if (state.shell().busyIndicator) {
        m_apply->setBusyMark(state.shell().busyIndicator(kApplyMarkSide, Qt::white));
    }

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The stretch gives the label the spare width and so pushes both buttons to the right edge.
    row->addWidget(m_size, 1);
    row->addWidget(m_cancel);
    row->addSpacing(8);
    row->addWidget(m_apply);
    connect(m_apply, &QAbstractButton::clicked, this, [this] { m_state.apply(); });
    connect(&state, &PerspectiveEditorState::changed, this, [this] { refresh(); });
    // Needed once by hand: the apply button was made without a text and no signal has come yet.
    refresh();
}

void PerspectiveEditorFooter::refresh()
{
    const PerspectiveEditorFields &fields = m_state.fields();
    m_size->setText(fields.applying
            ? QStringLiteral("Obdelujem izvorno ločljivost …")
            : perspectivePhotoSizeText(m_state.inputs().imageWidth, m_state.inputs().imageHeight));
    // Cancelling is locked only during the full render, while any busy state locks apply below.
    m_cancel->setEnabled(!fields.applying);
    m_apply->setText(fields.action == ViewerPerspectiveAction::alignKorvanes
            ? QStringLiteral("Prilagodi kote")
            : QStringLiteral("Uporabi"));
    // The text changes with the action, so the accessible name has to follow it.
    m_apply->setAccessibleName(m_apply->text());
    m_apply->setBusy(fields.applying);
    m_apply->setEnabled(!fields.isBusy());
}

} // namespace korvane
