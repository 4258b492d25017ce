/*
 * Builds the dialog in which the user picks an export mode and the photos to export, and the one
 * that reports the finished export. The panel keeps the choice in `m_mode` and `m_selected`;
 * chips, checkboxes and buttons change these and then call `refresh()`, which writes the state
 * back to the widgets and calls `onChanged`. The dialog uses that callback to enable its confirm
 * button. Both create functions return a dialog that is not yet shown and report through a
 * callback when it finishes.
 */
#include "workspace/export/project_export_dialog.h"

#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_modal_dialog.h"
#include "look/viewer_style.h"
#include "look/viewer_theme_scope.h"
#include "workspace/export/export_glyphs.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvane {

namespace {

// Also the limit at which `buildChips` wraps its rows. The dialog's `maxWidth` of 768 leaves 48
// beyond it, so change the two together.
constexpr int kBodyWidth = 720;
constexpr int kBodyHeight = 590;
constexpr int kChipGap = 8;

struct ModeChoice
{
    // Becomes the chip's object name through `fromLatin1`, so keep it ASCII; the label is read as
    // UTF-8 and may hold any letter.
    const char *key;
    char16_t icon;
    const char *label;
    ViewerProjectExportMode mode;
};

// The chips appear in this order. A mode without an entry here gets no chip, so the user could not
// choose it.
const ModeChoice kModes[] = {
    { "export-mode-pngs", exportGlyphs::image, "Fotografije PNG z meritvami",
        ViewerProjectExportMode::annotatedPngs },
    { "export-mode-pdfs", exportGlyphs::pictureAsPdf, "Posamezne datoteke PDF",
        ViewerProjectExportMode::individualPdfs },
    { "export-mode-jpgs", exportGlyphs::photo, "Fotografije JPG z meritvami",
        ViewerProjectExportMode::annotatedJpgs },
    { "export-mode-report", exportGlyphs::summarize, "Skupno projektno poročilo PDF",
        ViewerProjectExportMode::projectReport },
    { "export-mode-folder-reports", exportGlyphs::folderCopy, "Poročilo PDF za vsako mapo",
        ViewerProjectExportMode::folderReports },
};

// The glyph is a character of the icon font drawn as label text, so the label must keep that font.
// A single `char16_t` limits it to code points up to U+FFFF.
QLabel *iconLabel(char16_t glyph, qreal size, const QColor &color)
{
    auto *label = new QLabel(QString(QChar(glyph)));
    label->setFont(materialIconFont(size));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// A glyph of the icon font as a button icon.
QIcon glyphIcon(char16_t glyph, const QColor &color)
{
    QPixmap pixmap(QSize(40, 40));
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintMaterialIcon(painter, QRectF(0, 0, 40, 40), glyph, 36, color);
    // Painting has to end before the pixmap is copied into the icon, as a pixmap should not be
    // shared while a painter is active on it.
    painter.end();
    return QIcon(pixmap);
}

QLabel *textLabel(const QString &text, bool bold = false, const QColor &color = {})
{
    auto *label = new QLabel(text);
    // By default QLabel guesses the format, and a photo, room or directory name that looks like
    // HTML would be shown as rich text.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setBold(bold);
    label->setFont(font);
    // A default-made QColor is invalid and stands for "keep the label's own colour".
    if (color.isValid()) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
    }
    return label;
}

} // namespace

ProjectExportModeChip::ProjectExportModeChip(char16_t icon, const QString &label, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
{
    setText(label);
    setCheckable(true);
    // The chips do not exclude each other by themselves; the panel's `refresh()` checks the one
    // that matches `m_mode`.
    setAutoExclusive(false);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(label);
}

QSize ProjectExportModeChip::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Left inset 12, icon 18, gap 8, text, right inset 14. A text 150 wide gives 202 x 34.
    // `paintEvent` starts the text at 38 = 12 + 18 + 8 and leaves it 202 - 50 = 152, so the
    // numbers in both methods must stay in step.
    return QSize(12 + 18 + 8 + metrics.horizontalAdvance(text()) + 14, 34);
}

void ProjectExportModeChip::paintEvent(QPaintEvent *)
{
    const ColorScheme &scheme = themeOf(this).colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1 px pen within the outermost pixels, which keeps the
    // outline sharp and uncut.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool selected = isChecked();
    painter.setPen(QPen(selected ? scheme.primary : scheme.outlineVariant, 1));
    painter.setBrush(selected ? scheme.secondaryContainer : scheme.surface);
    painter.drawRoundedRect(box, 8, 8);
    if (hasFocus()) {
        painter.setPen(QPen(scheme.primary, 2));
        painter.setBrush(Qt::NoBrush);
        // One pixel further in, the 2 px ring covers 0.5 to 2.5 from the widget's edge, so it is
        // not clipped. The radius shrinks by the same 1 to stay parallel to the outline.
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 7, 7);
    }
    const QColor content = selected ? scheme.onSecondaryContainer : scheme.onSurfaceVariant;
    paintMaterialIcon(painter, QRectF(12, (height() - 18) / 2.0, 18, 18), m_icon, 18, content);
    painter.setPen(content);
    painter.setFont(font());
    painter.drawText(
        QRectF(38, 0, width() - 38 - 12, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// The image format decides just the mode chosen at first. The build methods fill `m_chips` and
// `m_boxes`, and `m_count` is made here, so `refresh()` has to come last.
ProjectExportSelectionPanel::ProjectExportSelectionPanel(QList<ViewerCapture> captures,
    ViewerImageExportFormat imageExportFormat, std::optional<QString> currentCaptureId,
    QWidget *parent)
    : QWidget(parent)
    , m_captures(std::move(captures))
    , m_currentCaptureId(std::move(currentCaptureId))
    , m_mode(imageExportFormat == ViewerImageExportFormat::jpg
              ? ViewerProjectExportMode::annotatedJpgs
              : ViewerProjectExportMode::annotatedPngs)
{
    setObjectName(QStringLiteral("project-export-panel"));
    setFixedSize(kBodyWidth, kBodyHeight);
    // Each photo starts out selected, so confirming at once exports them all.
    for (const ViewerCapture &capture : m_captures) {
        m_selected.insert(capture.capture.id);
    }
    const ColorScheme &scheme = themeOf(this).colorScheme;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    auto *intro = textLabel(QStringLiteral(
        "Izberi vrsto izvoza in fotografije. V izvoz bodo vključeni vidni sloji z meritvami."));
    intro->setWordWrap(true);
    layout->addWidget(intro);
    layout->addWidget(buildChips());

    auto *heading = new QHBoxLayout;
    m_count = textLabel(QString(), true);
    heading->addWidget(m_count, 1);
    auto *all = new QPushButton(QStringLiteral("Izberi vse"));
    all->setObjectName(QStringLiteral("project-export-select-all"));
    setViewerButtonKind(all, ViewerButtonKind::text);
    connect(all, &QPushButton::clicked, this, [this] { selectAll(); });
    auto *none = new QPushButton(QStringLiteral("Počisti"));
    none->setObjectName(QStringLiteral("project-export-clear-all"));
    setViewerButtonKind(none, ViewerButtonKind::text);
    connect(none, &QPushButton::clicked, this, [this] { clearAll(); });
    heading->addWidget(all);
    heading->addWidget(none);
    layout->addLayout(heading);
    layout->addWidget(buildList(), 1);

    auto *note = new QHBoxLayout;
    note->setSpacing(8);
    note->addWidget(iconLabel(exportGlyphs::shield, 18, scheme.primary));
    note->addWidget(
        textLabel(QStringLiteral("Izvoz ohrani prikaz trenutno vidnih slojev in meritev."), false,
            scheme.onSurfaceVariant),
        1);
    layout->addLayout(note);

    // `onChanged` is still empty at this point, so this call reports nothing; whoever sets the
    // callback has to run it once for the first state.
    refresh();
}

QWidget *ProjectExportSelectionPanel::buildChips()
{
    // The body has a fixed width, so the chips wrap once here, each row from the start.
    auto *rows = new QWidget;
    auto *column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kChipGap);
    QHBoxLayout *row = nullptr;
    int used = 0;
    for (const ModeChoice &choice : kModes) {
        auto *chip = new ProjectExportModeChip(choice.icon, QString::fromUtf8(choice.label));
        chip->setObjectName(QString::fromLatin1(choice.key));
        const ViewerProjectExportMode mode = choice.mode;
        // `clicked` comes from the user alone, so the `setChecked` calls in `refresh()` do not
        // lead back into `setMode`.
        connect(chip, &QAbstractButton::clicked, this, [this, mode] { setMode(mode); });
        const int width = chip->sizeHint().width();
        // With chips 230, 240 and 250 wide, the second ends at 230 + 8 + 240 = 478 and fits. The
        // third would end at 478 + 8 + 250 = 736, past 720, so it opens a new row and `used`
        // restarts at 250.
        if (!row || used + kChipGap + width > kBodyWidth) {
            if (row) {
                // The stretch takes up the rest of a finished row, so its chips stay at the left
                // and are not spread out.
                row->addStretch(1);
            }
            row = new QHBoxLayout;
            row->setSpacing(kChipGap);
            column->addLayout(row);
            used = 0;
        } else {
            used += kChipGap;
        }
        row->addWidget(chip);
        used += width;
        m_chips.append({ mode, chip });
    }
    // `row` is set here because `kModes` is not empty; with an empty table this would be a null
    // pointer.
    row->addStretch(1);
    return rows;
}

QWidget *ProjectExportSelectionPanel::buildList()
{
    const ColorScheme &scheme = themeOf(this).colorScheme;
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("project-export-list"));
    // The object name in the selector confines the border to this frame. A bare rule would be
    // inherited by the widgets inside it.
    frame->setStyleSheet(
        QStringLiteral("#project-export-list { border: 1px solid %1; border-radius: 12px; }")
            .arg(scheme.outlineVariant.name(QColor::HexArgb)));
    auto *frameLayout = new QVBoxLayout(frame);
    // Leaves room for the 1 px border, which the scroll area would otherwise cover.
    frameLayout->setContentsMargins(1, 1, 1, 1);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Makes the rows as wide as the viewport, so the texts' stretch pushes the eye icon to the
    // right edge.
    scroll->setWidgetResizable(true);
    auto *rows = new QWidget;
    auto *rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    for (qsizetype index = 0; index < m_captures.size(); ++index) {
        const KorvaneCapture &capture = m_captures.at(index).capture;
        if (index > 0) {
            auto *divider = new QFrame;
            divider->setFixedHeight(1);
            divider->setStyleSheet(
                QStringLiteral("background: %1;").arg(scheme.outlineVariant.name(QColor::HexArgb)));
            rowsLayout->addWidget(divider);
        }
        auto *row = new QWidget;
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(12, 8, 16, 8);
        rowLayout->setSpacing(12);
        auto *box = new QCheckBox;
        box->setObjectName(QStringLiteral("project-export-capture-") + capture.id);
        // `refresh()` reads this property to find out which photo the box stands for.
        box->setProperty("captureId", capture.id);
        box->setAccessibleName(capture.displayPhotoName());
        const QString id = capture.id;
        // `toggled` also fires when code changes the box, which is why `refresh()` blocks the
        // box's signals.
        connect(
            box, &QCheckBox::toggled, this, [this, id](bool on) { setCaptureSelected(id, on); });
        rowLayout->addWidget(box);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(textLabel(capture.displayPhotoName()));
        texts->addWidget(textLabel(capture.roomName + QStringLiteral(" · ")
                + QString::number(capture.document.lines.size()) + QStringLiteral(" meritev"),
            false, scheme.onSurfaceVariant));
        rowLayout->addLayout(texts, 1);
        // An empty optional equals no id, so without a current photo no row gets the eye.
        if (m_currentCaptureId == capture.id) {
            auto *eye = iconLabel(exportGlyphs::visibility, 20, scheme.primary);
            eye->setToolTip(QStringLiteral("Trenutno odprta fotografija"));
            eye->setObjectName(QStringLiteral("project-export-current"));
            rowLayout->addWidget(eye);
        }
        rowsLayout->addWidget(row);
        m_boxes.append(box);
        row->setProperty("captureId", capture.id);
    }
    // Takes the spare height, so a short list stays at the top with its rows undivided by gaps.
    rowsLayout->addStretch(1);
    scroll->setWidget(rows);
    frameLayout->addWidget(scroll);
    return frame;
}

void ProjectExportSelectionPanel::setMode(ViewerProjectExportMode mode)
{
    m_mode = mode;
    refresh();
}

void ProjectExportSelectionPanel::setCaptureSelected(const QString &captureId, bool selected)
{
    if (selected) {
        m_selected.insert(captureId);
    } else {
        m_selected.remove(captureId);
    }
    refresh();
}

// Changes the set first and the boxes through a single `refresh()`, so `onChanged` runs once and
// not once per photo.
void ProjectExportSelectionPanel::selectAll()
{
    for (const ViewerCapture &capture : std::as_const(m_captures)) {
        m_selected.insert(capture.capture.id);
    }
    refresh();
}

void ProjectExportSelectionPanel::clearAll()
{
    m_selected.clear();
    refresh();
}

// The one way from state to widgets. Each method that changes the mode or the selection must end
// with it, or the chips, boxes, count and confirm button fall out of step.
void ProjectExportSelectionPanel::refresh()
{
    for (const auto &[mode, chip] : std::as_const(m_chips)) {
        // A click on the chosen chip has already unchecked it by the time `setMode` runs. Setting
        // each chip again here restores it, so one mode stays chosen.
        chip->setChecked(mode == m_mode);
    }
    for (QCheckBox *box : std::as_const(m_boxes)) {
        // Without the blocker, `setChecked` would emit `toggled`, which calls `setCaptureSelected`
        // and enters `refresh()` again in the middle of this loop.
        const QSignalBlocker quiet(box);
        box->setChecked(m_selected.contains(box->property("captureId").toString()));
    }
    // Two of five photos selected reads "Fotografije (2/5)".
    m_count->setText(
        QStringLiteral("Fotografije (%1/%2)").arg(m_selected.size()).arg(m_captures.size()));
    if (onChanged) {
        onChanged();
    }
}

// `done` receives the selection after a confirm and an empty optional after a cancel. It runs from
// the dialog's `finished` signal.
ViewerModalDialog *createProjectExportDialog(const QList<ViewerCapture> &captures,
    ViewerImageExportFormat imageExportFormat, const std::optional<QString> &currentCaptureId,
    const std::optional<QString> &folderName, QWidget *parent,
    std::function<void(std::optional<ProjectExportSelection>)> done)
{
    auto *panel = new ProjectExportSelectionPanel(captures, imageExportFormat, currentCaptureId);
    auto *cancel = new QPushButton(QStringLiteral("Prekliči"));
    setViewerButtonKind(cancel, ViewerButtonKind::text);
    auto *confirm = new QPushButton(QStringLiteral("Izberi mapo in izvozi"));
    confirm->setObjectName(QStringLiteral("project-export-confirm"));
    confirm->setIcon(glyphIcon(exportGlyphs::folderOpen, Qt::white));
    setViewerButtonKind(confirm, ViewerButtonKind::filled);
    ViewerModalDialog::Options options;
    options.title = folderName ? QStringLiteral("Izvoz mape »") + *folderName + QStringLiteral("«")
                               : QStringLiteral("Izvoz fotografij in projektnega poročila");
    options.icon = exportGlyphs::libraryAddCheck;
    options.body = panel;
    options.actions = { cancel, confirm };
    options.maxWidth = 768;
    options.scrollable = true; // short windows scroll the fixed body
    auto *dialog = new ViewerModalDialog(options, parent);
    dialog->setObjectName(QStringLiteral("project-export-dialog"));
    // The dialog deletes itself when closed, so a caller must not use the returned pointer after
    // that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    panel->onChanged = [panel, confirm] {
        confirm->setEnabled(!panel->selectedCaptureIds().isEmpty());
    };
    // The panel's constructor refreshed before the callback existed, so the button gets its first
    // state here: enabled, unless there are no captures at all.
    panel->onChanged();
    // Shared by the confirm and `finished` handlers, which both run after this function has
    // returned. It stays empty unless the confirm handler fills it.
    auto result = std::make_shared<std::optional<ProjectExportSelection>>();
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog, panel, result] {
        if (panel->selectedCaptureIds().isEmpty()) {
            return;
        }
        *result = panel->selection();
        // The selection has to be stored before this call, because `accept()` emits `finished`,
        // whose handler passes the result on.
        dialog->accept();
    });
    // `finished` follows both `accept()` and `reject()`, so a single handler serves both ways out.
    // `done` may be empty.
    QObject::connect(dialog, &QDialog::finished, dialog, [result, done = std::move(done)](int) {
        if (done) {
            done(*result);
        }
    });
    return dialog;
}

QString projectExportResultTitle(ViewerProjectExportMode mode)
{
    switch (mode) {
    case ViewerProjectExportMode::projectReport:
        return QStringLiteral("Projektno poročilo je pripravljeno");
    case ViewerProjectExportMode::folderReports:
        return QStringLiteral("Poročila map so pripravljena");
    // Covers the PNG, JPG and single PDF modes, and would also cover a mode added later, without a
    // compiler warning about the missing case.
    default:
        return QStringLiteral("Izvoz je zaključen");
    }
}

ViewerModalDialog *createProjectExportResultDialog(
    const ViewerProjectExportResult &result, QWidget *parent, std::function<void()> closed)
{
    auto *body = new QWidget;
    // As in the selection dialog, `maxWidth` is 48 more than the body: 628 against 580.
    body->setFixedWidth(580);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(
        textLabel(QStringLiteral("Izvoz je ustvaril %1 datotek.").arg(result.files.size())));
    auto *path = textLabel(result.directory);
    path->setObjectName(QStringLiteral("project-export-result-path"));
    path->setWordWrap(true);
    // Lets the user mark and copy the path with the mouse or the keyboard.
    path->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    path->setContentsMargins(12, 12, 12, 12);
    path->setAutoFillBackground(false);
    // The theme is looked up through `parent`, as the body does not belong to a dialog yet. The
    // selector needs the object name set above.
    path->setStyleSheet(
        QStringLiteral("#project-export-result-path { background: %1; border-radius: 10px; }")
            .arg(themeOf(parent).colorScheme.surfaceContainerLow.name()));
    layout->addWidget(path);
    auto *finished = new QPushButton(QStringLiteral("Končano"));
    setViewerButtonKind(finished, ViewerButtonKind::filled);
    ViewerModalDialog::Options options;
    options.title = projectExportResultTitle(result.mode);
    options.icon = exportGlyphs::taskAlt;
    options.body = body;
    options.actions = { finished };
    options.maxWidth = 628;
    auto *dialog = new ViewerModalDialog(options, parent);
    dialog->setObjectName(QStringLiteral("project-export-result-dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(finished, &QPushButton::clicked, dialog, &QDialog::accept);
    // Tied to `finished` and not to the button, so `closed` also runs when the dialog is rejected,
    // for instance with Escape.
    QObject::connect(dialog, &QDialog::finished, dialog, [closed = std::move(closed)](int) {
        if (closed) {
            closed();
        }
    });
    return dialog;
}

} // namespace korvane
